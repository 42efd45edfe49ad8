// drivesim: builds and inspects the simulated bench that the tools run against when
// DRIVESIM_BENCH names its directory.
#include <CLI/CLI.hpp>

#include "sim/drivesim/commands.h"
#include "tamtools_version.h"

int main(int argc, char** argv) {
    CLI::App app{"drivesim: the simulated bench of flash drives (see sim/README.md)"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "drivesim " TAM_VERSION_TEXT, "Print the version and end");
    drivesim::AddBenchCommands(app);
    drivesim::AddImageCommands(app);
    drivesim::AddFaultCommands(app);
    drivesim::AddMpCommand(app);
    drivesim::AddMachineCommands(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // The option library has its own status for every kind of bad input; a caller of the
        // bench sees 1 for all of them, and 0 only for --help.
        return app.exit(e) == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        drivesim::Fail(e.what());
    }
    return 0;
}
