// The drive commands' side of the bench machine: drives join and leave it.
#include "sim/machine/machine_hooks.h"

#include <algorithm>
#include <cctype>

#include "sim/machine/machine_edits.h"
#include "sim/machine/machine_model.h"

namespace sim::machine {

namespace {

char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

}  // namespace

bool OnDriveAdded(const std::filesystem::path& bench, char letter, const std::string& portPath,
                  const std::string& serial, std::string& error) {
    return ModifyMachine(bench, error, [&](Machine& m, std::string& e) {
        return AttachLetter(m, Upper(letter), portPath, serial, e);
    });
}

void OnDriveRemoved(const std::filesystem::path& bench, char letter) {
    std::string error;
    ModifyMachine(bench, error, [&](Machine& m, std::string&) {
        DetachLetter(m, Upper(letter));
        std::erase_if(m.unplugged, [&](const Unplugged& u) { return u.letter == Upper(letter); });
        return true;
    });
}

}  // namespace sim::machine
