#include "sim/mapped_region.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sim {

namespace {

std::size_t PageSize() {
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t MappedSize(std::size_t size) {
    const std::size_t page = PageSize();
    return std::max(page, (size + page - 1) / page * page);
}

}  // namespace

std::unique_ptr<MappedRegion> MappedRegion::Anonymous(std::size_t size) {
    const std::size_t mapped = MappedSize(size);
    void* p =
        mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        return nullptr;
    }
    return std::unique_ptr<MappedRegion>(new MappedRegion(static_cast<std::uint8_t*>(p), size, mapped, -1));
}

std::unique_ptr<MappedRegion> MappedRegion::OpenFile(const std::filesystem::path& path, std::size_t size,
                                                     std::string& error) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    const std::size_t mapped = MappedSize(size);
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
    return std::unique_ptr<MappedRegion>(new MappedRegion(static_cast<std::uint8_t*>(p), size, mapped, fd));
}

MappedRegion::~MappedRegion() {
    munmap(base_, mapped_);
    if (fd_ >= 0) {
        close(fd_);
    }
}

void MappedRegion::Zero(std::size_t offset, std::size_t length) {
    if (offset >= size_) {
        return;
    }
    length = std::min(length, size_ - offset);
    const std::size_t page = PageSize();
    const std::size_t first = (offset + page - 1) / page * page;
    const std::size_t last = (offset + length) / page * page;
    if (first >= last) {
        std::memset(base_ + offset, 0, length);
        return;
    }
    std::memset(base_ + offset, 0, first - offset);
    std::memset(base_ + last, 0, offset + length - last);
    bool released = false;
    if (fd_ >= 0) {
        released = fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(first),
                             static_cast<off_t>(last - first)) == 0;
    } else {
        released = madvise(base_ + first, last - first, MADV_DONTNEED) == 0;
    }
    if (!released) {
        std::memset(base_ + first, 0, last - first);
    }
}

}  // namespace sim
