#pragma once
// Whether the window can open here. Qt on Linux needs a display server (X11 or Wayland) unless
// QT_QPA_PLATFORM names another platform (offscreen, vnc, ...); without one Qt aborts the process.
#include <functional>
#include <optional>
#include <string>

namespace quenview {

// The value of an environment variable, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The one line to print instead of opening the window, or nothing when the window can open.
// `needsDisplayServer` is false where the window system is always there (Windows, macOS).
std::optional<std::string> NoDisplayMessage(const EnvironmentLookup& env, bool needsDisplayServer);

// This host: whether it needs a display server, and the process's own environment.
bool HostNeedsDisplayServer();
std::optional<std::string> ProcessEnvironment(const char* name);

}  // namespace quenview
