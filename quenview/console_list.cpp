#include "quenview/console_list.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "quenview/discovery/drive_table.h"
#include "quenview/discovery/list_entry.h"
#include "quenview/discovery/open_machine.h"
#include "quenview/usbtree/port_map.h"
#include "quenview/usbtree/topology_walk.h"

namespace quenview {

namespace {

constexpr char kUsage[] = "usage: quenview --list [--json] [--pcf FILE] [--bench DIR]\n";

struct ListOptions {
    bool json = false;
    std::optional<std::string> pcf;
    std::optional<std::string> bench;
};

std::optional<ListOptions> ParseOptions(const std::vector<std::string>& args, std::ostream& err) {
    ListOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--list") {
            continue;
        }
        if (a == "--json") {
            options.json = true;
        } else if ((a == "--pcf" || a == "--bench") && i + 1 < args.size()) {
            (a == "--pcf" ? options.pcf : options.bench) = args[++i];
        } else {
            err << "quenview: unexpected argument \"" << a << "\"\n" << kUsage;
            return std::nullopt;
        }
    }
    return options;
}

nlohmann::json DriveJson(const DriveTable& table, std::size_t slot) {
    const DriveRecord& r = table.records[slot];
    return {
        {"letter", r.letter},
        {"portIndex", r.portIndex},
        {"infoFound", r.infoFound},
        {"infoUnreadable", r.infoUnreadable},
        {"controllerCode", r.controllerCode},
        {"flashId", r.flashId},
        {"VendorName", VendorText(r)},
        {"ProductName", ProductText(r)},
        {"serialNumber", SerialText(r)},
        {"mpVersion", r.mpVersion},
        {"year", r.year},
        {"month", r.month},
        {"day", r.day},
        {"prescanOption", r.prescanOption},
        {"eccBits", r.eccBits},
        {"voltageLevel", r.voltageLevel},
        {"rwCycleCode", r.rwCycleCode},
        {"stressPercent", r.stressPercent},
        {"revertLevel", r.revertLevel},
        {"FlashTiming", r.FlashTiming},
        {"CopyBack", r.CopyBack},
        {"CacheProgram", r.CacheProgram},
        {"TwoPlane", r.TwoPlane},
        {"infoAddress", r.infoAddress},
        {"usbInstanceId", table.usbInstanceId[slot]},
        {"driverKey", table.driverKey[slot]},
    };
}

}  // namespace

int RunConsoleList(const std::vector<std::string>& args, platform::UsbMachine* machine, std::ostream& out,
                   std::ostream& err) {
    const auto options = ParseOptions(args, err);
    if (!options) {
        return 2;
    }
    std::unique_ptr<platform::UsbMachine> opened;
    if (machine == nullptr) {
        opened = OpenViewerMachine(options->bench ? std::optional<std::filesystem::path>(*options->bench)
                                                  : std::nullopt);
        if (!opened) {
            err << "quenview: this build has no simulated bench\n";
            return 1;
        }
        machine = opened.get();
    }

    DriveTable table(*machine);
    table.RescanDrives();

    bool portConfig = false;
    if (options->pcf) {
        // As loading the file in the port dialog and pressing OK: apply it to the tree as it is
        // now, collect the map with the ports' driver keys and tie the drives to them.
        usbtree::UsbTree tree = usbtree::BuildUsbTree(machine->Usb(), machine->Tree());
        usbtree::PortMap map{};
        usbtree::PortConfigState state;
        std::string error;
        if (!usbtree::LoadPortConfig(*options->pcf, tree, map, state, error)) {
            err << "quenview: " << error << '\n';
            return 1;
        }
        usbtree::CollectPortMap(tree, map);
        usbtree::AssignPorts(table, map);
        portConfig = true;
    }

    if (options->json) {
        nlohmann::json drives = nlohmann::json::array();
        for (std::size_t slot = 0; slot < table.driveCount; ++slot) {
            drives.push_back(DriveJson(table, slot));
        }
        out << drives.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return 0;
    }
    for (std::size_t slot = 0; slot < table.driveCount; ++slot) {
        if (const auto entry = ListEntry(table.records[slot], portConfig)) {
            out << *entry << '\n';
        }
    }
    return 0;
}

int RunConsoleList(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return RunConsoleList(args, nullptr, std::cout, std::cerr);
}

}  // namespace quenview
