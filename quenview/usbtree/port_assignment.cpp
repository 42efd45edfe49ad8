#include "quenview/usbtree/port_assignment.h"

#include "quenview/usbtree/port_map.h"
#include "quenview/usbtree/topology_walk.h"

namespace quenview::usbtree {

bool AssignPortsFromFile(platform::UsbMachine& machine, const std::filesystem::path& pcf, DriveTable& table,
                         std::string& error, const std::optional<std::string>& saveAs) {
    UsbTree tree = BuildUsbTree(machine.Usb(), machine.Tree());
    PortMap map{};
    PortConfigState state;
    if (LoadPortConfig(pcf, tree, map, state, error) != LoadResult::Loaded) {
        return false;
    }
    if (saveAs) {
        if (!SavePortConfig(*saveAs, tree, map, state)) {
            error = "cannot write " + PortConfigSavePath(*saveAs).string() +
                    "; check that its folder exists and is writable";
            return false;
        }
    } else {
        CollectPortMap(tree, map);
    }
    AssignPorts(table, map);
    return true;
}

}  // namespace quenview::usbtree
