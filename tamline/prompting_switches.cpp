#include "tamline/prompting_switches.h"

namespace tamline {

namespace {

// Switches matched before the prompting ones in the tool's cascade: a switch that contains one
// of these runs that command instead (the cascade runs the first row whose text it contains).
constexpr const char* kMatchedEarlier[] = {"-T1", "-T2", "-on", "-5", "-WFIFO", "-LTT"};
constexpr const char* kPrompting[] = {"-test", "-rinfo", "-dumpp"};

bool Has(const std::string& sw, const char* text) {
    return sw.find(text) != std::string::npos;
}

}  // namespace

bool SwitchPrompts(const std::string& sw) {
    for (const char* earlier : kMatchedEarlier) {
        if (Has(sw, earlier)) {
            return false;
        }
    }
    for (const char* prompting : kPrompting) {
        if (Has(sw, prompting)) {
            return true;
        }
    }
    return false;
}

}  // namespace tamline
