#pragma once
// Linux provider: a block device or sg node opened with open(2), requests sent with SG_IO.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/volume.h"

namespace platform::linux_host {

// The ioctl call, replaceable so that tests can play the kernel's part. Returns what ioctl(2)
// returns and leaves the error in errno.
using IoctlFn = std::function<int(int fd, unsigned long request, void* arg)>;

class SgVolume : public Volume {
  public:
    SgVolume(int fd, IoctlFn ioctl, bool ownsFd);
    ~SgVolume() override;
    IoResult Send(RecordKind kind, std::uint8_t* record, std::uint8_t* data) override;

  private:
    int fd_;
    IoctlFn ioctl_;
    bool ownsFd_;
};

// A block device opened by a user who is not root fails with EPERM: the kernel would refuse
// every vendor command through it.
OpenResult OpenSgVolume(std::string_view path);
// For a block device and a user who is not root: one line naming the sg node to use instead.
std::string BlockDeviceAdvice(std::string_view path);

}  // namespace platform::linux_host
