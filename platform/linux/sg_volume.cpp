#include "platform/linux/sg_volume.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/linux/sg_node.h"
#include "platform/passthrough_layout.h"

namespace platform::linux_host {

namespace {

// The kernel's host and driver status bytes (scsi.h), defined here for the few we tell apart.
constexpr unsigned kDidBusBusy = 0x02;
constexpr unsigned kDidTimeOut = 0x03;
constexpr unsigned kDriverSense = 0x08;  // only says sense data came with a CHECK CONDITION
constexpr unsigned kDriverTimeout = 0x06;

// A request the kernel gave up on: a timeout says so with its own error, the rest is I/O.
std::uint32_t TransportError(unsigned hostStatus, unsigned driverStatus) {
    if (hostStatus == kDidTimeOut || (driverStatus & 0x0F) == kDriverTimeout) {
        return ETIMEDOUT;
    }
    return hostStatus == kDidBusBusy ? EBUSY : EIO;
}

}  // namespace

SgVolume::SgVolume(int fd, IoctlFn ioctl, bool ownsFd) : fd_(fd), ioctl_(std::move(ioctl)), ownsFd_(ownsFd) {}

SgVolume::~SgVolume() {
    if (ownsFd_ && fd_ >= 0) {
        ::close(fd_);
    }
}

IoResult SgVolume::Send(RecordKind kind, std::uint8_t* record, std::uint8_t* data) {
    const std::uint32_t length = pt::Get32(record, pt::kDataTransferLength);
    const std::uint32_t timeout = pt::Get32(record, pt::kTimeOutValue);
    std::uint8_t cdbLength = record[pt::kCdbLength];
    if (cdbLength > pt::kCdbMax) {
        return {false, 0, EINVAL};
    }
    std::uint8_t* buffer = kind == RecordKind::Buffered ? record + pt::kDataArea : data;
    if (kind == RecordKind::Buffered && length > pt::kDataAreaSize) {
        return {false, 0, EINVAL};
    }
    std::uint8_t sense[pt::kSenseAreaSize] = {};
    std::uint8_t senseWanted = record[pt::kSenseInfoLength];
    if (senseWanted > pt::kSenseAreaSize) {
        senseWanted = pt::kSenseAreaSize;
    }

    sg_io_hdr_t hdr{};
    hdr.interface_id = 'S';
    hdr.cmdp = record + pt::kCdb;
    hdr.cmd_len = cdbLength;
    hdr.dxfer_direction =
        length == 0 ? SG_DXFER_NONE : (record[pt::kDataIn] ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV);
    hdr.dxfer_len = length;
    hdr.dxferp = length == 0 ? nullptr : buffer;
    hdr.sbp = sense;
    hdr.mx_sb_len = senseWanted;
    // Seconds to milliseconds, kept within what the kernel's unsigned field can hold.
    hdr.timeout = timeout > 0xFFFFFFFFu / 1000 ? 0xFFFFFFFFu : timeout * 1000;

    if (ioctl_(fd_, SG_IO, &hdr) < 0) {
        return {false, 0, static_cast<std::uint32_t>(errno)};
    }
    if (hdr.host_status != 0 || (hdr.driver_status & ~kDriverSense) != 0) {
        return {false, 0, TransportError(hdr.host_status, hdr.driver_status)};
    }
    record[pt::kScsiStatus] = hdr.status;
    std::memcpy(record + pt::kSenseArea, sense, senseWanted);
    const int moved = static_cast<int>(length) - hdr.resid;
    const std::uint32_t header = kind == RecordKind::Buffered ? pt::kDataArea : pt::kDirectSize;
    return {true, header + static_cast<std::uint32_t>(moved > 0 ? moved : 0), 0};
}

OpenResult OpenSgVolume(std::string_view path) {
    const std::string name(path);
    const int fd = ::open(name.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {nullptr, static_cast<std::uint32_t>(errno)};
    }
    struct stat st {};
    if (::geteuid() != 0 && ::fstat(fd, &st) == 0 && S_ISBLK(st.st_mode)) {
        // Every vendor command would come back "Operation not permitted": refuse before
        // sending anything (OpenAdvice names the node to use).
        ::close(fd);
        return {nullptr, EPERM};
    }
    auto ioctlCall = [](int f, unsigned long request, void* arg) { return ::ioctl(f, request, arg); };
    return {std::make_unique<SgVolume>(fd, ioctlCall, true), 0};
}

std::string BlockDeviceAdvice(std::string_view path) {
    struct stat st {};
    const std::string name(path);
    if (::geteuid() == 0 || ::stat(name.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) {
        return {};
    }
    const auto sg = GenericNodeOf(major(st.st_rdev), minor(st.st_rdev));
    return name + " passes vendor commands only for root; use " +
           (sg ? *sg : std::string("the disk's /dev/sg node")) + " instead.";
}

}  // namespace platform::linux_host
