#pragma once
// The USB topology as a plain tree: host controllers, root hubs, external hubs and ports, each
// item with its text, its record and a check mark for the port map.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/usb_hub.h"

namespace quenview::usbtree {

enum class ItemKind : std::uint8_t { HostController = 0, RootHub = 1, ExternalHub = 2, Port = 3 };

struct ItemRecord {
    ItemKind kind = ItemKind::Port;
    // Host controller: its driver key name. Port: the attached device's driver key name, if any.
    std::optional<std::string> driverKeyName;
    // Hubs: node information and hub name.
    std::optional<platform::UsbNodeInformation> node;
    std::string hubName;
    // External hub: the port it hangs on. Port: its own connection information.
    std::optional<platform::UsbConnectionInfoEx> connection;
};

struct TreeItem {
    std::string text;
    std::optional<ItemRecord> record;  // none for an item without a record
    bool checked = false;
    std::vector<TreeItem> children;  // in sibling order
};

inline bool IsPort(const TreeItem& item) {
    return item.record && item.record->kind == ItemKind::Port;
}

struct UsbTree {
    std::vector<TreeItem> topLevel;
};

// Visits every item depth-first in post-order: an item's descendants first (in sibling order),
// then the item, then its next sibling. This is the order of the port map's ordinals.
template <typename Item, typename Visit>
void ForEachPostOrder(std::vector<Item>& items, Visit&& visit) {
    for (Item& item : items) {
        ForEachPostOrder(item.children, visit);
        visit(item);
    }
}

}  // namespace quenview::usbtree
