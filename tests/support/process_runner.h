#pragma once
// Runs a program the way a user's shell would, without a shell: arguments, a working folder,
// extra environment variables and a standard input given as text; returns its exit status and
// what it printed. The child is started by platform::StartChild, the one runner of the project.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

struct ProcessRun {
    ProcessRun(std::filesystem::path programPath, std::vector<std::string> arguments)
        : program(std::move(programPath)), args(std::move(arguments)) {}

    std::filesystem::path program;
    std::vector<std::string> args;
    std::filesystem::path workDir;                         // empty: the test's own
    std::vector<std::pair<std::string, std::string>> env;  // set on top of the test's environment
    std::string input;                                     // the whole of standard input
    bool errorsApart = false;                              // standard error into `errors`, not `output`
};

struct ProcessResult {
    int status = -1;     // the exit status; -1 when the program could not start or did not exit
    std::string output;  // standard output (and error, unless kept apart), CRLF read as LF
    std::string errors;
};

ProcessResult RunProcess(const ProcessRun& run);

// Splits a command line into words at spaces; single quotes keep spaces in a word ('a b').
std::vector<std::string> SplitWords(std::string_view line);

}  // namespace testsupport
