#include "quenview/console_list.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "quenview/command_line.h"
#include "quenview/discovery/device_text.h"
#include "quenview/discovery/drive_table.h"
#include "quenview/discovery/list_entry.h"
#include "quenview/discovery/open_machine.h"
#include "quenview/usbtree/port_assignment.h"

namespace quenview {

namespace {

nlohmann::json DriveJson(const DriveTable& table, std::size_t slot) {
    const DriveRecord& r = table.records[slot];
    return {
        {"letter", r.letter},
        {"portIndex", r.portIndex},
        {"infoFound", r.infoFound},
        {"infoUnreadable", r.infoUnreadable},
        {"controllerCode", r.controllerCode},
        {"flashId", r.flashId},
        {"VendorName", DeviceTextUtf8(VendorText(r))},
        {"ProductName", DeviceTextUtf8(ProductText(r))},
        {"serialNumber", DeviceTextUtf8(SerialText(r))},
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

int RunConsoleList(const ViewerOptions& options, platform::UsbMachine* machine, std::ostream& out,
                   std::ostream& err, const BenchMachineOpener& openBench) {
    std::unique_ptr<platform::UsbMachine> opened;
    if (machine == nullptr) {
        std::string error;
        opened = OpenViewerMachine(
            options.bench ? std::optional<std::filesystem::path>(*options.bench) : std::nullopt, openBench,
            error);
        if (!opened) {
            err << "quenview: " << error << '\n';
            return kExitFailed;
        }
        machine = opened.get();
    }

    DriveTable table(*machine);
    table.RescanDrives();
    for (const std::string& note : table.unopened) {
        err << "quenview: cannot open " << note << "; a drive there is not listed\n";
    }
    // The list is not the whole truth then: a script must not take it for all the drives.
    const int listed = table.unopened.empty() ? kExitOk : kExitFailed;

    bool portConfig = false;
    if (options.pcf) {
        std::string error;
        if (!usbtree::AssignPortsFromFile(*machine, *options.pcf, table, error, options.save)) {
            err << "quenview: " << error << '\n';
            return kExitFailed;
        }
        portConfig = true;
    }

    if (options.json) {
        nlohmann::json drives = nlohmann::json::array();
        for (std::size_t slot = 0; slot < table.driveCount; ++slot) {
            drives.push_back(DriveJson(table, slot));
        }
        out << drives.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return listed;
    }
    int hidden = 0;
    for (std::size_t slot = 0; slot < table.driveCount; ++slot) {
        if (const auto entry = ListEntry(table.records[slot], portConfig)) {
            out << *entry << '\n';
        } else {
            ++hidden;
        }
    }
    if (hidden != 0) {
        err << "quenview: Not on a mapped port, not listed: " << hidden << '\n';  // the window's status line
    }
    return listed;
}

int RunConsoleList(const std::vector<std::string>& args, platform::UsbMachine* machine, std::ostream& out,
                   std::ostream& err, const BenchMachineOpener& openBench) {
    int status = kExitOk;
    const auto options = ParseCommandLine(args, out, err, status);
    if (!options) {
        return status;
    }
    return RunConsoleList(*options, machine, out, err, openBench);
}

}  // namespace quenview
