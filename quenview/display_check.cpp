#include "quenview/display_check.h"

#include <cstdlib>

namespace quenview {
namespace {

bool IsSet(const EnvironmentLookup& env, const char* name) {
    const auto value = env(name);
    return value && !value->empty();  // an empty variable counts as unset, as it does for Qt
}

}  // namespace

std::optional<std::string> NoDisplayMessage(const EnvironmentLookup& env, bool needsDisplayServer) {
    if (!needsDisplayServer || IsSet(env, "QT_QPA_PLATFORM") || IsSet(env, "DISPLAY") ||
        IsSet(env, "WAYLAND_DISPLAY")) {
        return std::nullopt;
    }
    return "quenview: no display for the window (neither DISPLAY nor WAYLAND_DISPLAY is set); "
           "quenview --list prints the drive table without one";
}

bool HostNeedsDisplayServer() {
#if defined(_WIN32) || defined(__APPLE__)
    return false;
#else
    return true;
#endif
}

std::optional<std::string> ProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

}  // namespace quenview
