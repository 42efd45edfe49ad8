#pragma once
// A port configuration file applied to the drives found, without the dialog: shared by the
// viewer's console list and the production line tool.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/usb_machine.h"
#include "quenview/discovery/drive_table.h"

namespace quenview::usbtree {

// As loading the file in the port dialog and pressing OK: applies it to the machine's tree as it
// is now, collects the map with the ports' driver keys (saving it to `saveAs` when given) and
// ties the table's drives to the mapped ports. False with the reason in `error`.
bool AssignPortsFromFile(platform::UsbMachine& machine, const std::filesystem::path& pcf, DriveTable& table,
                         std::string& error, const std::optional<std::string>& saveAs = std::nullopt);

}  // namespace quenview::usbtree
