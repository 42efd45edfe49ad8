#pragma once
// A child program started without a shell: arguments, working folder, extra environment, and
// its standard streams on files, so neither side can block on a full pipe and the parent can
// read what it printed while it runs. Ending it ends every process it started too.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct ChildSpec {
    std::filesystem::path program;
    std::vector<std::string> args;
    std::filesystem::path workDir;                         // empty: the parent's
    std::vector<std::pair<std::string, std::string>> env;  // set on top of the parent's environment
    std::filesystem::path input;                           // standard input; empty: an empty input
    std::filesystem::path output;                          // standard output, created or truncated
    std::filesystem::path errors;                          // standard error; empty: into `output`
};

// The status of a child that did not exit by itself (ended by Kill or a signal).
inline constexpr int kChildKilled = -1;

class Child {
  public:
    virtual ~Child() = default;  // a child still running is ended first
    // The exit status once the child has ended, without waiting.
    virtual std::optional<int> Poll() = 0;
    // Waits for the end; the exit status.
    virtual int Wait() = 0;
    // Ends the child and every process it started, at once.
    virtual void Kill() = 0;
};

// Null with the reason in `error` when the program could not be started.
std::unique_ptr<Child> StartChild(const ChildSpec& spec, std::string& error);

// What a file written by a child holds beyond `offset`; moves `offset` past it.
std::string ReadFileFrom(const std::filesystem::path& file, std::uintmax_t& offset);

}  // namespace platform
