#include "quenview/usbtree/port_map.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <istream>
#include <ostream>

namespace quenview::usbtree {

namespace {

constexpr char kLinePattern[] = "PortIndex:%d MapPortIndex:%d";
constexpr char kLineMarker[] = "PortIndex:";
constexpr char kLineEnd[] = "\r\n";
constexpr char kExtension[] = ".pcf";
constexpr char kOpenErrorPattern[] = "Can't open  %s ";

// One map needs 16 short lines; longer lines and larger files are not port configurations, and
// reading them whole (/dev/zero, a pipe without line ends) would take memory without end.
constexpr std::size_t kMaxLineBytes = 4096;
constexpr std::size_t kMaxFileBytes = 1024 * 1024;

bool Is(const TreeItem& item, ItemKind kind) {
    return item.record && item.record->kind == kind;
}

void SetSubtree(TreeItem& item, bool checked) {
    ForEachPostOrder(item.children, [checked](TreeItem& child) { child.checked = checked; });
    item.checked = checked;
}

void SkipSpace(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) {
        text.remove_prefix(1);
    }
}

// Reads a decimal number (leading blanks, optional sign) at `text`; false when no digit is there.
bool ParseInt(std::string_view& text, long long& value) {
    SkipSpace(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digitsStart = i;
    long long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = std::min<long long>(v * 10 + (text[i] - '0'), 1LL << 40);  // no overflow on long lines
        ++i;
    }
    if (i == digitsStart) {
        return false;
    }
    value = negative ? -v : v;
    text.remove_prefix(i);
    return true;
}

bool Consume(std::string_view& text, std::string_view literal) {
    if (text.substr(0, literal.size()) != literal) {
        return false;
    }
    text.remove_prefix(literal.size());
    return true;
}

// Parses a line from its first character as "PortIndex:%d MapPortIndex:%d" (a blank in the
// pattern matches any run of blanks, as in formatted input); both numbers are required.
bool ParseLine(std::string_view line, long long& port, long long& mapIndex) {
    if (!Consume(line, "PortIndex:") || !ParseInt(line, port)) {
        return false;
    }
    SkipSpace(line);
    return Consume(line, "MapPortIndex:") && ParseInt(line, mapIndex);
}

}  // namespace

void ClearChecks(UsbTree& tree) {
    ForEachPostOrder(tree.topLevel, [](TreeItem& item) { item.checked = false; });
}

void ApplyPortMap(UsbTree& tree, const PortMap& map) {
    ClearChecks(tree);
    std::size_t handled = 0;
    std::uint8_t ordinal = 0;
    bool hubFlag = true;
    ForEachPostOrder(tree.topLevel, [&](TreeItem& item) {
        if (Is(item, ItemKind::RootHub) || Is(item, ItemKind::ExternalHub)) {
            if (hubFlag) {
                item.checked = true;
            }
        } else if (Is(item, ItemKind::HostController)) {
            if (hubFlag) {
                item.checked = true;
            }
            hubFlag = true;
        }
        ++ordinal;
        const PortMapEntry& entry = map[std::min(handled, kPortMapSize - 1)];
        if (entry.used != 0 && entry.MapPortIndex == ordinal) {
            item.checked = true;
            ++handled;
            return;
        }
        if (IsPort(item)) {
            hubFlag = false;
        }
    });
}

void RefreshDriverKeys(UsbTree& tree, PortMap& map) {
    for (PortMapEntry& entry : map) {
        entry.driverKey.clear();
    }
    // The entries are matched to the items in the same way as ApplyPortMap checks them.
    std::size_t handled = 0;
    std::uint8_t ordinal = 0;
    ForEachPostOrder(tree.topLevel, [&](TreeItem& item) {
        ++ordinal;
        if (handled == kPortMapSize) {
            return;
        }
        PortMapEntry& entry = map[handled];
        if (entry.used == 0 || entry.MapPortIndex != ordinal) {
            return;
        }
        if (IsPort(item)) {
            entry.driverKey = item.record->driverKeyName.value_or(std::string());
        }
        ++handled;
    });
}

void CollectPortMap(UsbTree& tree, PortMap& map, std::ostream* pcf) {
    for (PortMapEntry& entry : map) {
        entry.driverKey.clear();
    }
    std::size_t handled = 0;
    std::uint8_t ordinal = 0;
    ForEachPostOrder(tree.topLevel, [&](TreeItem& item) {
        if (handled == kPortMapSize) {
            return;
        }
        ++ordinal;
        if (!IsPort(item)) {
            return;
        }
        PortMapEntry& entry = map[handled];
        if (!item.checked) {
            entry.used = 0;
            return;
        }
        entry.used = 1;
        entry.PortIndex = static_cast<std::uint8_t>(handled);
        entry.MapPortIndex = ordinal;
        if (pcf != nullptr) {
            *pcf << PortConfigLine(entry);
        }
        entry.driverKey = item.record->driverKeyName.value_or(std::string());
        ++handled;
    });
    // Entries past the collected ports hold nothing any more: an old entry left in use would
    // still count as a mapped port after all its ports were unchecked.
    for (std::size_t i = handled; i < kPortMapSize; ++i) {
        map[i].used = 0;
    }
}

void ToggleItem(UsbTree& tree, TreeItem& item, PortMap& map) {
    const bool newState = !item.checked;
    SetSubtree(item, newState);
    CollectPortMap(tree, map);
    ApplyPortMap(tree, map);
    // The clicked box shows what the click made of it, not the state derived from the ports
    // walked before it; otherwise a hub after an unchecked port could never be unchecked again.
    item.checked = newState;
}

void ConfirmPortDialog(PortConfigState& state, bool enableChecked) {
    state.saveMode = 0;
    state.enabled = enableChecked ? 1 : 0;
    state.confirmedEnabled = state.enabled;
    state.closedByOk = 1;
}

void ClosePortDialog(PortConfigState& state) {
    if (state.closedByOk == 0) {
        state.enabled = state.confirmedEnabled;
    }
}

void AssignPorts(DriveTable& table, const PortMap& map) {
    for (DriveRecord& record : table.records) {
        record.portIndex = kNone;
    }
    for (std::size_t slot = 0; slot < table.driveCount; ++slot) {
        const std::string& key = table.driverKey[slot];
        if (key.empty()) {
            continue;  // a drive without a USB device is on no port
        }
        for (const PortMapEntry& entry : map) {
            if (entry.used != 0 && entry.driverKey == key) {
                table.records[slot].portIndex = entry.PortIndex;
            }
        }
    }
}

std::string PortConfigLine(const PortMapEntry& entry) {
    std::array<char, 64> line{};
    std::snprintf(line.data(), line.size(), kLinePattern, static_cast<int>(entry.PortIndex),
                  static_cast<int>(entry.MapPortIndex));
    return std::string(line.data()) + kLineEnd;
}

bool ReadBoundedLine(std::istream& in, std::string& line, std::size_t& budget) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    if (buffer == nullptr || budget == 0) {
        return false;
    }
    bool tooLong = false;
    bool any = false;
    while (budget > 0) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            break;
        }
        --budget;
        any = true;
        if (c == '\n') {
            break;
        }
        if (line.size() < kMaxLineBytes) {
            line.push_back(static_cast<char>(c));
        } else {
            tooLong = true;
        }
    }
    if (tooLong) {
        line.clear();  // skipped: whatever it holds is not one of our lines
    }
    return any;
}

void ReadPortConfig(std::istream& in, PortMap& map, PortConfigState& state) {
    for (PortMapEntry& entry : map) {
        entry.used = 0;
    }
    state.enabled = 0;
    std::string line;
    std::size_t budget = kMaxFileBytes;
    while (ReadBoundedLine(in, line, budget)) {
        if (line.find(kLineMarker) == std::string::npos) {
            continue;
        }
        long long port = 0;
        long long mapIndex = 0;
        if (!ParseLine(line, port, mapIndex) || port < 0 || port >= static_cast<long long>(kPortMapSize)) {
            continue;  // no usable numbers, or an entry outside the map: nothing changes
        }
        PortMapEntry& entry = map[static_cast<std::size_t>(port)];
        entry.used = 1;
        entry.PortIndex = static_cast<std::uint8_t>(port);
        entry.MapPortIndex = static_cast<std::uint8_t>(mapIndex & 0xFF);
        state.enabled = 1;
    }
}

std::filesystem::path PortConfigSavePath(const std::string& chosen) {
    const std::size_t separator = chosen.find_last_of("\\/");
    const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    std::string path = chosen;
    if (const std::size_t dot = path.find('.', nameStart); dot != std::string::npos) {
        path.resize(dot);
    }
    return path + kExtension;
}

LoadResult LoadPortConfig(const std::filesystem::path& file, UsbTree& tree, PortMap& map,
                          PortConfigState& state, std::string& error) {
    std::ifstream in(file, std::ios::in | std::ios::binary);
    const bool writable = std::fstream(file, std::ios::in | std::ios::out | std::ios::binary).is_open();
    if (!in.is_open() || !writable) {
        std::array<char, 1024> text{};
        std::snprintf(text.data(), text.size(), kOpenErrorPattern, file.string().c_str());
        error = text.data();
        return LoadResult::CannotOpen;
    }
    PortMap loaded = map;
    PortConfigState loadedState = state;
    ReadPortConfig(in, loaded, loadedState);
    if (loadedState.enabled == 0) {
        // A wrong file chosen by mistake must not throw away the map the user has.
        error = file.string() +
                " has no usable line; each line reads \"PortIndex:N MapPortIndex:M\" with N from 0 to 15";
        return LoadResult::NoUsableLine;
    }
    map = loaded;
    state = loadedState;
    // The keys of an earlier collection belong to other entries now; a drive must never be
    // labelled with a port number it does not sit on, even when no collection follows.
    RefreshDriverKeys(tree, map);
    ApplyPortMap(tree, map);
    return LoadResult::Loaded;
}

std::optional<std::filesystem::path> SavePortConfig(const std::string& chosen, UsbTree& tree, PortMap& map,
                                                    PortConfigState& state) {
    const std::filesystem::path path = PortConfigSavePath(chosen);
    state.saveMode = 1;
    std::ofstream out(path, std::ios::out | std::ios::trunc | std::ios::binary);
    CollectPortMap(tree, map, out.is_open() ? &out : nullptr);
    if (!out.is_open()) {
        return std::nullopt;
    }
    out.close();
    return out.fail() ? std::nullopt : std::optional(path);
}

}  // namespace quenview::usbtree
