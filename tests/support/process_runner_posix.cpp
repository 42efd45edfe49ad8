#include "tests/support/process_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

extern char** environ;

namespace testsupport {

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The test's environment with `extra` set on top, as NAME=VALUE strings.
std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::set<std::string> replaced;
    for (const auto& [name, value] : extra) {
        replaced.insert(name);
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        if (!replaced.contains(entry.substr(0, entry.find('=')))) {
            env.push_back(entry);
        }
    }
    for (const auto& [name, value] : extra) {
        env.push_back(name + "=" + value);
    }
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) {
        p.push_back(s.data());
    }
    p.push_back(nullptr);
    return p;
}

}  // namespace

ProcessResult RunProcess(const ProcessRun& run) {
    // The input and the output go through files: no pipe to fill up and block either side.
    const fs::path scratch = fs::temp_directory_path() / ("tam-run-" + std::to_string(getpid()) + "-" +
                                                          std::to_string(std::random_device{}()));
    fs::create_directories(scratch);
    std::ofstream(scratch / "in", std::ios::binary) << run.input;

    std::vector<std::string> argStrings{fs::absolute(run.program).string()};
    argStrings.insert(argStrings.end(), run.args.begin(), run.args.end());
    std::vector<std::string> envStrings = Environment(run.env);
    std::vector<char*> argv = Pointers(argStrings);
    std::vector<char*> envp = Pointers(envStrings);
    const std::string workDir = run.workDir.string();

    ProcessResult result;
    const int in = open((scratch / "in").c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open((scratch / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = run.errorsApart
                        ? open((scratch / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                        : out;
    if (in >= 0 && out >= 0 && err >= 0) {
        const pid_t child = fork();
        if (child == 0) {
            // Only async-signal-safe calls between fork and exec.
            if ((!workDir.empty() && chdir(workDir.c_str()) != 0) || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
                dup2(err, 2) < 0) {
                _exit(127);
            }
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        int status = 0;
        if (child > 0) {
            pid_t waited = 0;
            do {
                waited = waitpid(child, &status, 0);
            } while (waited < 0 && errno == EINTR);
            if (waited == child && WIFEXITED(status)) {
                result.status = WEXITSTATUS(status);
            }
        }
    }
    for (const int fd : {in, out, run.errorsApart ? err : -1}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    result.output = ReadAll(scratch / "out");
    result.errors = ReadAll(scratch / "err");
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return result;
}

}  // namespace testsupport
