#pragma once
// The viewer's command line, read once: the window (optionally on a bench), or the drive table
// printed without a window.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace quenview {

struct ViewerOptions {
    bool list = false;
    bool json = false;
    std::optional<std::string> pcf;
    std::optional<std::string> save;
    std::optional<std::string> bench;
};

// Exit statuses of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Reads the arguments after the program name. Nothing when the program is to end at once:
// `exitCode` then holds its status, after the usage text (--help) or the version (--version)
// went to `out`, or an error with the usage text to `err`.
std::optional<ViewerOptions> ParseCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                              std::ostream& err, int& exitCode);

}  // namespace quenview
