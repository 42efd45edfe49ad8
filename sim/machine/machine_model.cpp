#include "sim/machine/machine_model.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>

#include "sim/parsed_text_memo.h"
#include "sim/text_file.h"

namespace sim::machine {

namespace {

using nlohmann::json;

constexpr int kMaxPorts = 255;
constexpr int kMaxLevels = 16;

const char* KindName(Device::Kind kind) {
    switch (kind) {
        case Device::Kind::Drive:
            return "drive";
        case Device::Kind::Hub:
            return "hub";
        case Device::Kind::Other:
            break;
    }
    return "device";
}

json PortsToJson(const std::vector<Port>& ports);

json DeviceToJson(const Device& d) {
    json j = {{"kind", KindName(d.kind)}, {"description", d.description}, {"status", d.status}};
    if (d.kind == Device::Kind::Drive) {
        std::string letters(d.letters.begin(), d.letters.end());
        j["letters"] = letters;
        j["serial"] = d.serial;
        j["levels"] = d.levels;
    }
    if (!d.hasDriverKey) {
        j["driverKey"] = false;
    }
    if (d.fullSpeed) {
        j["fullSpeed"] = true;
    }
    if (d.kind == Device::Kind::Hub) {
        j["ports"] = PortsToJson(d.ports);
    }
    return j;
}

json PortsToJson(const std::vector<Port>& ports) {
    json a = json::array();
    for (const Port& p : ports) {
        a.push_back(p.device ? DeviceToJson(*p.device) : json(nullptr));
    }
    return a;
}

std::vector<Port> PortsFromJson(const json& a, int depth);

Device DeviceFromJson(const json& j, int depth) {
    Device d;
    const std::string kind = j.value("kind", "device");
    d.kind = kind == "drive" ? Device::Kind::Drive : kind == "hub" ? Device::Kind::Hub : Device::Kind::Other;
    d.description = j.value("description", "");
    d.status = j.value("status", 1u);
    d.hasDriverKey = j.value("driverKey", true);
    d.fullSpeed = j.value("fullSpeed", false);
    d.serial = j.value("serial", "");
    d.levels = std::clamp(j.value("levels", 0), 0, kMaxLevels);
    for (char c : j.value("letters", std::string())) {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            d.letters.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    if (d.kind == Device::Kind::Hub && j.contains("ports")) {
        d.ports = PortsFromJson(j["ports"], depth + 1);
    }
    return d;
}

std::vector<Port> PortsFromJson(const json& a, int depth) {
    if (depth > 8 || !a.is_array()) {
        throw std::runtime_error("hubs nested too deep, or ports not a list");
    }
    std::vector<Port> ports;
    for (const json& p : a) {
        if (ports.size() == kMaxPorts) {
            break;
        }
        Port port;
        if (!p.is_null()) {
            port.device = DeviceFromJson(p, depth);
        }
        ports.push_back(std::move(port));
    }
    return ports;
}

json ToJson(const Machine& m) {
    json j;
    j["generation"] = m.generation;
    j["otherDisks"] = m.otherDisks;
    j["looseDrives"] = std::string(m.looseDrives.begin(), m.looseDrives.end());
    j["unplugged"] = json::array();
    for (const auto& u : m.unplugged) {
        j["unplugged"].push_back(
            {{"letter", std::string(1, u.letter)}, {"port", u.port}, {"serial", u.serial}});
    }
    j["controllers"] = json::array();
    for (const auto& c : m.controllers) {
        j["controllers"].push_back(
            {{"description", c.description}, {"interfaces", c.interfaces}, {"ports", PortsToJson(c.ports)}});
    }
    j["driverKeys"] = m.driverKeys;
    j["timing"] = TimingModeText(m.timing);
    return j;
}

Machine FromJson(const json& j) {
    Machine m;
    m.generation = j.value("generation", std::uint64_t{0});
    m.otherDisks = std::clamp(j.value("otherDisks", 0), 0, 1000);
    for (char c : j.value("looseDrives", std::string())) {
        m.looseDrives.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    for (const json& u : j.value("unplugged", json::array())) {
        const std::string letter = u.value("letter", "");
        if (!letter.empty()) {
            m.unplugged.push_back({static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0]))),
                                   u.value("port", ""), u.value("serial", "")});
        }
    }
    for (const json& c : j.value("controllers", json::array())) {
        HostController controller;
        controller.description = c.value("description", "");
        controller.interfaces = std::clamp(c.value("interfaces", 1), 1, 4);
        controller.ports = PortsFromJson(c.value("ports", json::array()), 0);
        m.controllers.push_back(std::move(controller));
    }
    std::string timingError;
    m.timing = ParseTimingMode(j.value("timing", "off"), timingError).value_or(TimingMode{});
    const json keys = j.value("driverKeys", json::object());
    for (const auto& [id, key] : keys.items()) {
        if (key.is_string()) {
            m.driverKeys[id] = key.get<std::string>();
        }
    }
    return m;
}

// Splits "1-2.4" into {1, 2, 4}; empty on a malformed path.
std::vector<int> ParsePath(const std::string& path) {
    std::vector<int> parts;
    int value = 0;
    bool digits = false;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        const char c = i < path.size() ? path[i] : '\0';
        if (c >= '0' && c <= '9') {
            value = std::min(value * 10 + (c - '0'), 100000);
            digits = true;
            continue;
        }
        const bool separator = (parts.empty() && c == '-') || (!parts.empty() && c == '.') || c == '\0';
        if (!digits || !separator) {
            return {};
        }
        parts.push_back(value);
        value = 0;
        digits = false;
    }
    return parts.size() >= 2 ? parts : std::vector<int>{};
}

template <typename Visit>
bool WalkPorts(const std::vector<Port>& ports, const std::string& prefix, char separator, Visit& visit) {
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const std::string path = prefix + separator + std::to_string(i + 1);
        if (visit(ports[i], path)) {
            return true;
        }
        if (ports[i].device && ports[i].device->kind == Device::Kind::Hub &&
            WalkPorts(ports[i].device->ports, path, '.', visit)) {
            return true;
        }
    }
    return false;
}

// Visits every port in walk order with its path; stops when `visit` returns true.
template <typename Visit>
void ForEachPort(const Machine& m, Visit visit) {
    for (std::size_t c = 0; c < m.controllers.size(); ++c) {
        if (WalkPorts(m.controllers[c].ports, std::to_string(c + 1), '-', visit)) {
            return;
        }
    }
}

bool RemoveLetter(std::vector<Port>& ports, char letter) {
    for (Port& p : ports) {
        if (!p.device) {
            continue;
        }
        Device& d = *p.device;
        if (d.kind == Device::Kind::Hub && RemoveLetter(d.ports, letter)) {
            return true;
        }
        const auto it = std::find(d.letters.begin(), d.letters.end(), letter);
        if (d.kind == Device::Kind::Drive && it != d.letters.end()) {
            d.letters.erase(it);
            if (d.letters.empty()) {
                p.device.reset();
            }
            return true;
        }
    }
    return false;
}

}  // namespace

Machine DefaultMachine() {
    Machine m;
    HostController c;
    c.description = "Standard Enhanced PCI to USB Host Controller";
    c.ports.resize(kDefaultRootPorts);
    m.controllers.push_back(std::move(c));
    return m;
}

std::optional<Machine> LoadMachine(const std::filesystem::path& bench, std::string& error) {
    const std::filesystem::path file = bench / kMachineFile;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        return DefaultMachine();
    }
    const std::optional<std::string> text = ReadTextFile(file);
    if (!text) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    static ParsedTextMemo<Machine> parsed;
    if (auto known = parsed.Find(*text)) {
        return known;
    }
    try {
        Machine machine = FromJson(json::parse(*text));
        parsed.Keep(*text, machine);
        return machine;
    } catch (const std::exception& e) {
        error = file.string() + ": " + e.what();
        return std::nullopt;
    }
}

bool SaveMachine(const std::filesystem::path& bench, const Machine& machine, std::string& error) {
    const std::filesystem::path file = bench / kMachineFile;
    const std::filesystem::path temp = bench / (std::string(kMachineFile) + ".new");
    {
        std::ofstream out(temp, std::ios::trunc);
        out << ToJson(machine).dump(2) << '\n';
        if (!out) {
            error = "cannot write " + temp.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        error = "cannot replace " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

Port* FindPort(Machine& machine, const std::string& path) {
    const std::vector<int> parts = ParsePath(path);
    if (parts.empty() || parts[0] < 1 || static_cast<std::size_t>(parts[0]) > machine.controllers.size()) {
        return nullptr;
    }
    std::vector<Port>* ports = &machine.controllers[static_cast<std::size_t>(parts[0] - 1)].ports;
    Port* port = nullptr;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (port != nullptr) {
            if (!port->device || port->device->kind != Device::Kind::Hub) {
                return nullptr;
            }
            ports = &port->device->ports;
        }
        if (parts[i] < 1 || static_cast<std::size_t>(parts[i]) > ports->size()) {
            return nullptr;
        }
        port = &(*ports)[static_cast<std::size_t>(parts[i] - 1)];
    }
    return port;
}

std::optional<std::string> FirstFreePort(const Machine& machine) {
    std::optional<std::string> free;
    ForEachPort(machine, [&](const Port& p, const std::string& path) {
        if (!p.device) {
            free = path;
            return true;
        }
        return false;
    });
    return free;
}

std::optional<std::string> LocateLetter(const Machine& machine, char letter) {
    if (std::find(machine.looseDrives.begin(), machine.looseDrives.end(), letter) !=
        machine.looseDrives.end()) {
        return std::string();
    }
    std::optional<std::string> found;
    ForEachPort(machine, [&](const Port& p, const std::string& path) {
        if (p.device && p.device->kind == Device::Kind::Drive &&
            std::find(p.device->letters.begin(), p.device->letters.end(), letter) !=
                p.device->letters.end()) {
            found = path;
            return true;
        }
        return false;
    });
    return found;
}

bool LetterAttached(const Machine& machine, char letter) {
    return LocateLetter(machine, letter).has_value();
}

LinkSpeed LinkSpeedOf(const Machine& machine, char letter) {
    const auto path = LocateLetter(machine, letter);
    if (!path || path->empty()) {
        return LinkSpeed::High;
    }
    // Every hub on the way ("1-2", "1-2.4", ...) and the drive's own port.
    Machine& walked = const_cast<Machine&>(machine);
    for (std::size_t end = path->find('.');; end = path->find('.', end + 1)) {
        const Port* port = FindPort(walked, path->substr(0, end));
        if (port != nullptr && port->device && port->device->fullSpeed) {
            return LinkSpeed::Full;
        }
        if (end == std::string::npos) {
            break;
        }
    }
    return LinkSpeed::High;
}

void DetachLetter(Machine& machine, char letter) {
    std::erase(machine.looseDrives, letter);
    for (HostController& c : machine.controllers) {
        if (RemoveLetter(c.ports, letter)) {
            return;
        }
    }
}

}  // namespace sim::machine
