// CreateProcess inside a job object that ends every process of the job when it is closed or
// killed: the child and whatever it started.
#include <windows.h>

#include <algorithm>

#include "platform/child_process.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

std::wstring Wide(const std::string& text) {
    return fs::path(text).wstring();
}

// One argument quoted so that the C runtime's command-line parser gives it back unchanged.
std::wstring Quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return arg;
    }
    std::wstring q = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes double only before a quote, which gets one more to escape it.
        q.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        q += c;
    }
    q.append(backslashes * 2, L'\\');
    return q + L"\"";
}

bool SameName(const std::wstring& entry, const std::wstring& name) {
    if (entry.size() <= name.size() || entry[name.size()] != L'=') {
        return false;
    }
    return CompareStringOrdinal(entry.c_str(), static_cast<int>(name.size()), name.c_str(),
                                static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
}

// The parent's environment with `extra` set on top, as a block of NUL-ended NAME=VALUE strings.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::wstring> entries;
    if (wchar_t* strings = GetEnvironmentStringsW()) {
        for (const wchar_t* e = strings; *e != L'\0'; e += wcslen(e) + 1) {
            entries.emplace_back(e);
        }
        FreeEnvironmentStringsW(strings);
    }
    for (const auto& [name, value] : extra) {
        const std::wstring wideName = Wide(name);
        std::erase_if(entries, [&](const std::wstring& e) { return SameName(e, wideName); });
        entries.push_back(wideName + L"=" + Wide(value));
    }
    std::wstring block;
    for (const std::wstring& e : entries) {
        block += e;
        block += L'\0';
    }
    return block + L'\0';
}

HANDLE OpenInherited(const fs::path& file, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class WindowsChild : public Child {
  public:
    WindowsChild(HANDLE process, HANDLE job) : process_(process), job_(job) {}
    ~WindowsChild() override {
        if (!status_) {
            Kill();
            Wait();
        }
        CloseHandle(process_);
        if (job_ != nullptr) {
            CloseHandle(job_);
        }
    }
    std::optional<int> Poll() override {
        if (!status_ && WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
            Collect();
        }
        return status_;
    }
    int Wait() override {
        if (!status_) {
            WaitForSingleObject(process_, INFINITE);
            Collect();
        }
        return *status_;
    }
    void Kill() override {
        if (status_) {
            return;
        }
        killed_ = true;
        if (job_ == nullptr || !TerminateJobObject(job_, kKilledCode)) {
            TerminateProcess(process_, kKilledCode);
        }
    }

  private:
    static constexpr UINT kKilledCode = 0xC000013A;  // as a Ctrl-C would end it
    void Collect() {
        DWORD code = 0;
        status_ = killed_ || !GetExitCodeProcess(process_, &code) ? kChildKilled : static_cast<int>(code);
    }
    HANDLE process_;
    HANDLE job_;
    bool killed_ = false;
    std::optional<int> status_;
};

}  // namespace

std::unique_ptr<Child> StartChild(const ChildSpec& spec, std::string& error) {
    std::wstring commandLine = Quoted(fs::absolute(spec.program).wstring());
    for (const std::string& arg : spec.args) {
        commandLine += L" " + Quoted(Wide(arg));
    }
    std::wstring environment = EnvironmentBlock(spec.env);
    const std::wstring workDir = spec.workDir.empty() ? std::wstring() : fs::absolute(spec.workDir).wstring();

    const HANDLE in = spec.input.empty() ? OpenInherited(L"NUL", GENERIC_READ, OPEN_EXISTING)
                                         : OpenInherited(spec.input, GENERIC_READ, OPEN_EXISTING);
    const HANDLE out = OpenInherited(spec.output, GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = spec.errors.empty() ? out : OpenInherited(spec.errors, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    PROCESS_INFORMATION process{};
    bool started = false;
    if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        // Suspended until it is in the job, so nothing it starts escapes the job.
        started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                 CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW | CREATE_SUSPENDED,
                                 environment.data(), workDir.empty() ? nullptr : workDir.c_str(), &startup,
                                 &process) != 0;
    }
    const DWORD saved = GetLastError();
    for (const HANDLE h : {in, out, spec.errors.empty() ? INVALID_HANDLE_VALUE : err}) {
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
    }
    if (!started) {
        if (job != nullptr) {
            CloseHandle(job);
        }
        error = "cannot start " + spec.program.string() + ": error " + std::to_string(saved);
        return nullptr;
    }
    if (job != nullptr && !AssignProcessToJobObject(job, process.hProcess)) {
        CloseHandle(job);
        job = nullptr;
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    return std::make_unique<WindowsChild>(process.hProcess, job);
}

}  // namespace platform
