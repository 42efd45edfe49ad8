// posix_spawn with the child in a process group of its own, so that ending it ends whatever it
// started, and a Ctrl-C on the terminal reaches only the parent, which decides. Not fork: a fork
// copies the parent's page tables only for the exec to drop them, and the line starts sixteen
// tools at once from a process that has just mapped sixteen drives.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "platform/child_process.h"

extern char** environ;

namespace platform {

namespace {

namespace fs = std::filesystem;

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

// posix_spawn with the group, the folder and the three streams set in the child before the exec.
// The C library starts the child without copying the parent's page tables and reports a failed
// exec to the caller. The child's pid, or -1 with errno set.
pid_t Spawn(const char* workDir, int in, int out, int err, char* const* argv, char* const* envp) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    int failed = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    if (failed == 0) {
        failed = posix_spawnattr_setpgroup(&attributes, 0);  // a group of its own, led by the child
    }
    if (failed == 0 && workDir[0] != '\0') {
        failed = posix_spawn_file_actions_addchdir_np(&actions, workDir);
    }
    for (const auto& [from, to] : {std::pair{in, 0}, {out, 1}, {err, 2}}) {
        if (failed == 0) {
            failed = posix_spawn_file_actions_adddup2(&actions, from, to);
        }
    }
    pid_t child = -1;
    if (failed == 0) {
        failed = posix_spawn(&child, argv[0], &actions, &attributes, argv, envp);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        errno = failed;
        return -1;
    }
    return child;
}

int StatusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : kChildKilled;
}

class PosixChild : public Child {
  public:
    explicit PosixChild(pid_t pid) : pid_(pid) {}
    ~PosixChild() override {
        if (!status_) {
            Kill();
            Wait();
        }
    }
    std::optional<int> Poll() override {
        if (!status_) {
            int waitStatus = 0;
            pid_t got = 0;
            do {
                got = waitpid(pid_, &waitStatus, WNOHANG);
            } while (got < 0 && errno == EINTR);
            if (got == pid_) {
                status_ = StatusOf(waitStatus);
            } else if (got < 0) {
                status_ = kChildKilled;
            }
        }
        return status_;
    }
    int Wait() override {
        while (!status_) {
            int waitStatus = 0;
            const pid_t got = waitpid(pid_, &waitStatus, 0);
            if (got == pid_) {
                status_ = StatusOf(waitStatus);
            } else if (got < 0 && errno != EINTR) {
                status_ = kChildKilled;
            }
        }
        return *status_;
    }
    void Kill() override {
        if (!status_) {
            kill(-pid_, SIGKILL);  // the whole group the child leads
        }
    }

  private:
    pid_t pid_;
    std::optional<int> status_;
};

}  // namespace

std::unique_ptr<Child> StartChild(const ChildSpec& spec, std::string& error) {
    std::vector<std::string> argStrings{fs::absolute(spec.program).string()};
    argStrings.insert(argStrings.end(), spec.args.begin(), spec.args.end());
    std::vector<std::string> envStrings = Environment(spec.env);
    std::vector<char*> argv = Pointers(argStrings);
    std::vector<char*> envp = Pointers(envStrings);
    const std::string workDir = spec.workDir.string();

    const int in = open(spec.input.empty() ? "/dev/null" : spec.input.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open(spec.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err =
        spec.errors.empty() ? out : open(spec.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_t child = -1;
    if (in >= 0 && out >= 0 && err >= 0) {
        child = Spawn(workDir.c_str(), in, out, err, argv.data(), envp.data());
    }
    const int saved = errno;
    for (const int fd : {in, out, spec.errors.empty() ? -1 : err}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    if (child <= 0) {
        error = "cannot start " + spec.program.string() + ": " + std::strerror(saved);
        return nullptr;
    }
    return std::make_unique<PosixChild>(child);
}

}  // namespace platform
