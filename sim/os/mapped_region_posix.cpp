// The bench's storage on POSIX: mmap, and holes punched with fallocate where the file system
// has them.
#include "sim/mapped_region.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sim {

struct MappedRegion::Native {
    std::size_t mapped = 0;
    int fd = -1;  // -1: anonymous
};

namespace {

std::size_t MappedSize(std::size_t size, std::size_t page) {
    return std::max(page, (size + page - 1) / page * page);
}

}  // namespace

MappedRegion::MappedRegion(std::uint8_t* base, std::size_t size, std::unique_ptr<Native> native)
    : base_(base), size_(size), native_(std::move(native)) {}

std::size_t MappedRegion::PageSize() {
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::unique_ptr<MappedRegion> MappedRegion::Anonymous(std::size_t size) {
    auto native = std::make_unique<Native>();
    native->mapped = MappedSize(size, PageSize());
    void* p = mmap(nullptr, native->mapped, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        return nullptr;
    }
    return std::unique_ptr<MappedRegion>(
        new MappedRegion(static_cast<std::uint8_t*>(p), size, std::move(native)));
}

std::unique_ptr<MappedRegion> MappedRegion::OpenFile(const std::filesystem::path& path, std::size_t size,
                                                     std::string& error) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    const std::size_t mapped = MappedSize(size, PageSize());
    struct stat st {};
    if (fstat(fd, &st) != 0 ||
        (static_cast<std::size_t>(st.st_size) < mapped && ftruncate(fd, static_cast<off_t>(mapped)) != 0)) {
        error = path.string() + ": " + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        error = path.string() + ": " + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    // Requests touch a sector here and there: reading ahead around each one only costs time.
    madvise(p, mapped, MADV_RANDOM);
    auto native = std::make_unique<Native>();
    native->mapped = mapped;
    native->fd = fd;
    return std::unique_ptr<MappedRegion>(
        new MappedRegion(static_cast<std::uint8_t*>(p), size, std::move(native)));
}

MappedRegion::~MappedRegion() {
    munmap(base_, native_->mapped);
    if (native_->fd >= 0) {
        close(native_->fd);
    }
}

bool MappedRegion::ReleasePages(std::size_t offset, std::size_t length) {
    if (native_->fd >= 0) {
        return fallocate(native_->fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                         static_cast<off_t>(length)) == 0;
    }
    return madvise(base_ + offset, length, MADV_DONTNEED) == 0;
}

}  // namespace sim
