#pragma once
// The port map: which checked tree ports are mapped ports 1..16, and the port configuration
// file (".pcf") that saves and loads it.
#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

#include "quenview/discovery/drive_table.h"
#include "quenview/usbtree/usb_tree.h"

namespace quenview::usbtree {

inline constexpr std::size_t kPortMapSize = 16;

struct PortMapEntry {
    std::int32_t used = 0;
    std::uint8_t PortIndex = 0;         // the entry's own index; shown as port PortIndex + 1
    std::uint8_t MapPortIndex = kNone;  // 1-based ordinal of the port's item in walk order
    std::string driverKey;              // of the device on that port when last collected
};

using PortMap = std::array<PortMapEntry, kPortMapSize>;

struct PortConfigState {
    std::int32_t enabled = 0;
    std::int32_t interactive = 0;
    std::int32_t saveMode = 0;
    std::int32_t closedByOk = 0;
    std::int32_t confirmedEnabled = 0;
};

// Clears every check mark of the tree.
void ClearChecks(UsbTree& tree);

// Clears every check mark and checks the mapped ports by ordinal, and the hubs and host
// controllers all of whose ports visited so far were checked.
void ApplyPortMap(UsbTree& tree, const PortMap& map);

// Gives every used entry the driver key of the port now at its ordinal (as ApplyPortMap reaches
// it); entries that reach no port get an empty key.
void RefreshDriverKeys(UsbTree& tree, PortMap& map);

// Rebuilds the map from the checked ports in walk order (at most 16); the entries after them are
// no longer used. When `pcf` is given, each mapped entry's line is written to it.
void CollectPortMap(UsbTree& tree, PortMap& map, std::ostream* pcf = nullptr);

// A click on an item's label or check box: the item and all its descendants take the opposite
// of the item's current state, then the map is collected and applied again. The clicked item
// keeps its new state, so a second click always undoes the first.
void ToggleItem(UsbTree& tree, TreeItem& item, PortMap& map);

// The port dialog's closing: OK (or its own timer) confirms the "Enable Port Config" box;
// closing otherwise sets `enabled` back to the value the last OK confirmed.
void ConfirmPortDialog(PortConfigState& state, bool enableChecked);
void ClosePortDialog(PortConfigState& state);

// Ties every drive to the mapped port whose driver key equals the drive's (the last matching
// entry wins); drives on no mapped port get kNone. Empty driver keys never match.
void AssignPorts(DriveTable& table, const PortMap& map);

// The ".pcf" lines: "PortIndex:%d MapPortIndex:%d" ended by CR LF.
std::string PortConfigLine(const PortMapEntry& entry);

// Reads the next line (without its line feed) into `line`, taking at most `budget` bytes of the
// stream in all; false when nothing is left. A line longer than 4 KiB comes back empty.
bool ReadBoundedLine(std::istream& in, std::string& line, std::size_t& budget);

// Reads a port configuration (at most 1 MiB of it): clears every used flag and `enabled`, then each line that
// contains "PortIndex:" and starts with the pattern sets its entry (port index 0..15 only) and `enabled`.
void ReadPortConfig(std::istream& in, PortMap& map, PortConfigState& state);

// The save path of a chosen file name: cut at the first "." after the last path separator,
// then ".pcf" appended.
std::filesystem::path PortConfigSavePath(const std::string& chosen);

enum class LoadResult : std::uint8_t {
    Loaded,
    CannotOpen,    // not opened for reading and writing; `error` holds the message-box text
    NoUsableLine,  // no line names an entry; `error` says what a line must read
};

// Loads a file as the Load button does: takes the entries' driver keys from the tree as it is
// now and applies the map to `tree`. A file that cannot be opened or names no entry changes
// nothing: map, state and tree stay as they were.
LoadResult LoadPortConfig(const std::filesystem::path& file, UsbTree& tree, PortMap& map,
                          PortConfigState& state, std::string& error);
// Saves as the Save button does: collects the map and writes it to the save path of `chosen`.
// Returns the path written, or nothing when the file could not be created (the map is still
// collected).
std::optional<std::filesystem::path> SavePortConfig(const std::string& chosen, UsbTree& tree, PortMap& map,
                                                    PortConfigState& state);

}  // namespace quenview::usbtree
