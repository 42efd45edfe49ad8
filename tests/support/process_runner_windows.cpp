#include "tests/support/process_runner.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

namespace testsupport {

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The console runtime writes "\n" as "\r\n"; the tests compare what the program meant.
std::string WithoutCarriageReturnsBeforeNewLines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            out += text[i];
        }
    }
    return out;
}

// Narrow text as the standard library's paths convert it, so arguments and paths agree.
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

// The test's environment with `extra` set on top, as a block of NUL-ended NAME=VALUE strings.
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
    return CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProcessResult RunProcess(const ProcessRun& run) {
    // The input and the output go through files: no pipe to fill up and block either side.
    const fs::path scratch = fs::temp_directory_path() / ("tam-run-" + std::to_string(GetCurrentProcessId()) +
                                                          "-" + std::to_string(std::random_device{}()));
    fs::create_directories(scratch);
    std::ofstream(scratch / "in", std::ios::binary) << run.input;

    std::wstring commandLine = Quoted(fs::absolute(run.program).wstring());
    for (const std::string& arg : run.args) {
        commandLine += L" " + Quoted(Wide(arg));
    }
    std::wstring environment = EnvironmentBlock(run.env);
    const std::wstring workDir = run.workDir.empty() ? std::wstring() : fs::absolute(run.workDir).wstring();

    ProcessResult result;
    const HANDLE in = OpenInherited(scratch / "in", GENERIC_READ, OPEN_EXISTING);
    const HANDLE out = OpenInherited(scratch / "out", GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = run.errorsApart ? OpenInherited(scratch / "err", GENERIC_WRITE, CREATE_ALWAYS) : out;
    if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                           CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                           workDir.empty() ? nullptr : workDir.c_str(), &startup, &process)) {
            WaitForSingleObject(process.hProcess, INFINITE);
            DWORD code = 0;
            if (GetExitCodeProcess(process.hProcess, &code)) {
                result.status = static_cast<int>(code);
            }
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    for (const HANDLE h : {in, out, run.errorsApart ? err : INVALID_HANDLE_VALUE}) {
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
    }
    result.output = WithoutCarriageReturnsBeforeNewLines(ReadAll(scratch / "out"));
    result.errors = WithoutCarriageReturnsBeforeNewLines(ReadAll(scratch / "err"));
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return result;
}

}  // namespace testsupport
