// The bench's storage on Windows: a view of a file mapping (or committed memory for a drive that
// lives in one process). No hole is punched under a mapped view (whether the file system would
// keep the view coherent is not something to bet a drive's data on), so a zeroed range is
// written as zeros, and only where it holds data: pages never written stay unallocated in the
// sparse file.
#include "sim/mapped_region.h"

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>

#include "platform/system_error.h"

namespace sim {

struct MappedRegion::Native {
    bool committed = false;                  // committed memory, not a view
    HANDLE tempFile = INVALID_HANDLE_VALUE;  // the file behind a drive too big to commit
};

namespace {

constexpr std::size_t kChunk = 4096;

std::size_t MappedSize(std::size_t size, std::size_t page) {
    return std::max(page, (size + page - 1) / page * page);
}

std::string SystemText(DWORD code) {
    std::string text = platform::LookUpSystemError(code).text.value_or("error " + std::to_string(code));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

bool HoldsData(const std::uint8_t* p) {
    static const std::uint8_t zeros[kChunk] = {};
    return std::memcmp(p, zeros, kChunk) != 0;
}

// Maps `mapped` bytes of an open file, growing it (sparse) when it is shorter. Null with the
// system's error code when that fails; the file handle stays the caller's.
void* MapFile(HANDLE file, std::size_t mapped, DWORD& error) {
    const auto wanted = static_cast<std::uint64_t>(mapped);
    LARGE_INTEGER current{};
    if (!GetFileSizeEx(file, &current)) {
        error = GetLastError();
        return nullptr;
    }
    if (static_cast<std::uint64_t>(current.QuadPart) < wanted) {
        // Sparse before it grows, so the new bytes take no disk; a file system without sparse
        // files simply refuses, and the file grows plainly.
        DWORD returned = 0;
        DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(wanted);
        if (!SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
            error = GetLastError();
            return nullptr;
        }
    }
    const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, static_cast<DWORD>(wanted >> 32),
                                              static_cast<DWORD>(wanted & 0xFFFFFFFFu), nullptr);
    if (mapping == nullptr) {
        error = GetLastError();
        return nullptr;
    }
    void* p = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, mapped);
    if (p == nullptr) {
        error = GetLastError();
    }
    // The view keeps the mapping open until it is unmapped.
    CloseHandle(mapping);
    return p;
}

}  // namespace

MappedRegion::MappedRegion(std::uint8_t* base, std::size_t size, std::unique_ptr<Native> native)
    : base_(base), size_(size), native_(std::move(native)) {}

std::size_t MappedRegion::PageSize() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return std::max<std::size_t>(info.dwPageSize, kChunk);
}

std::unique_ptr<MappedRegion> MappedRegion::Anonymous(std::size_t size) {
    const std::size_t mapped = MappedSize(size, PageSize());
    auto native = std::make_unique<Native>();
    if (void* p = VirtualAlloc(nullptr, mapped, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)) {
        native->committed = true;
        return std::unique_ptr<MappedRegion>(
            new MappedRegion(static_cast<std::uint8_t*>(p), size, std::move(native)));
    }
    // Windows commits memory up front (there is no MAP_NORESERVE): a large drive lives in a
    // temporary sparse file instead, deleted once it is closed.
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t name[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"drv", 0, name) == 0) {
        return nullptr;
    }
    const HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileW(name);
        return nullptr;
    }
    DWORD error = 0;
    void* p = MapFile(file, mapped, error);
    if (p == nullptr) {
        CloseHandle(file);
        return nullptr;
    }
    native->tempFile = file;
    return std::unique_ptr<MappedRegion>(
        new MappedRegion(static_cast<std::uint8_t*>(p), size, std::move(native)));
}

std::unique_ptr<MappedRegion> MappedRegion::OpenFile(const std::filesystem::path& path, std::size_t size,
                                                     std::string& error) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = path.string() + ": " + SystemText(GetLastError());
        return nullptr;
    }
    DWORD code = 0;
    void* p = MapFile(file, MappedSize(size, PageSize()), code);
    // The view keeps the file open until it is unmapped.
    CloseHandle(file);
    if (p == nullptr) {
        error = path.string() + ": " + SystemText(code);
        return nullptr;
    }
    return std::unique_ptr<MappedRegion>(
        new MappedRegion(static_cast<std::uint8_t*>(p), size, std::make_unique<Native>()));
}

MappedRegion::~MappedRegion() {
    if (native_->committed) {
        VirtualFree(base_, 0, MEM_RELEASE);
        return;
    }
    UnmapViewOfFile(base_);
    if (native_->tempFile != INVALID_HANDLE_VALUE) {
        CloseHandle(native_->tempFile);
    }
}

bool MappedRegion::ReleasePages(std::size_t offset, std::size_t length) {
    for (std::size_t at = offset; at < offset + length; at += kChunk) {
        if (HoldsData(base_ + at)) {
            std::memset(base_ + at, 0, kChunk);
        }
    }
    return true;
}

}  // namespace sim
