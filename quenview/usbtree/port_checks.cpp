#include "quenview/usbtree/port_checks.h"

#include <set>
#include <string>

namespace quenview::usbtree {

namespace {

// An item's step among its siblings: a controller by its driver key, a hub or a port by the hub
// port it sits on, the root hub by its kind; an item without a record by its position.
std::string StepOf(const TreeItem& item, std::size_t position) {
    if (item.record) {
        const ItemRecord& record = *item.record;
        if (record.kind == ItemKind::HostController && record.driverKeyName) {
            return "hc:" + *record.driverKeyName;
        }
        if (record.connection) {
            return "port:" + std::to_string(record.connection->connectionIndex);
        }
        if (record.kind == ItemKind::RootHub) {
            return "root";
        }
    }
    return "item:" + std::to_string(position);
}

// Items is a vector of TreeItem, const or not.
template <typename Items, typename Visit>
void ForEachWithPath(Items& items, const std::string& parent, Visit&& visit) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string path = parent + "/" + StepOf(items[i], i);
        visit(items[i], path);
        ForEachWithPath(items[i].children, path, visit);
    }
}

}  // namespace

void CarryPortChecks(const UsbTree& from, UsbTree& to) {
    std::set<std::string> checked;
    ForEachWithPath(from.topLevel, std::string(), [&checked](const TreeItem& item, const std::string& path) {
        if (IsPort(item) && item.checked) {
            checked.insert(path);
        }
    });
    ForEachWithPath(to.topLevel, std::string(), [&checked](TreeItem& item, const std::string& path) {
        item.checked = IsPort(item) && checked.count(path) != 0;
    });
}

}  // namespace quenview::usbtree
