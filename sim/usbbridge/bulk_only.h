#pragma once
// The Bulk-Only Transport of a USB mass-storage device: command blocks (CBW) arrive on the
// bulk-out pipe, data moves in the direction the host asked for, and a status block (CSW) with
// the residue closes every command. A block that is not a valid CBW halts both pipes until the
// host's reset recovery (mass-storage reset, then clear-halt on both pipes).
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "sim/scsi.h"

namespace sim::usbbridge {

inline constexpr std::size_t kCbwSize = 31;
inline constexpr std::size_t kCswSize = 13;
inline constexpr std::uint32_t kCbwSignature = 0x43425355;  // "USBC"
inline constexpr std::uint32_t kCswSignature = 0x53425355;  // "USBS"
inline constexpr std::size_t kMaxPacket = 512;              // high-speed bulk
inline constexpr std::uint8_t kCswPassed = 0;
inline constexpr std::uint8_t kCswFailed = 1;

struct InTransfer {
    bool stalled = false;
    std::vector<std::uint8_t> data;
};

class BulkOnly {
  public:
    using Target = std::function<Response(const Request&)>;

    BulkOnly(std::uint8_t maxLun, Target target) : maxLun_(maxLun), target_(std::move(target)) {}

    // One bulk-out transfer; false when the pipe stalls it.
    bool Out(std::span<const std::uint8_t> bytes);
    // One bulk-in transfer of up to `length` bytes.
    InTransfer In(std::size_t length);

    void Reset();                 // the class request "Bulk-Only Mass Storage Reset"
    void ClearHalt(bool inPipe);  // CLEAR_FEATURE(ENDPOINT_HALT)
    bool Halted(bool inPipe) const { return inPipe ? haltIn_ : haltOut_; }
    std::uint8_t MaxLun() const { return maxLun_; }
    // The platform error of the last command that never reached the drive (0 when it did).
    std::uint32_t LastPlatformError() const { return platformError_; }

  private:
    enum class Phase { Command, DataOut, DataIn, Status, NeedsReset };

    void Run(bool dataIn);
    void Halt() {
        phase_ = Phase::NeedsReset;
        haltIn_ = haltOut_ = true;
    }

    std::uint8_t maxLun_;
    Target target_;
    Phase phase_ = Phase::Command;
    bool haltIn_ = false;
    bool haltOut_ = false;
    std::uint32_t tag_ = 0;
    std::uint32_t expected_ = 0;  // dCBWDataTransferLength
    std::uint8_t lun_ = 0;
    std::vector<std::uint8_t> cdb_;
    std::vector<std::uint8_t> data_;  // data to send, or data received
    std::size_t sent_ = 0;
    std::uint32_t residue_ = 0;
    std::uint8_t status_ = kCswPassed;
    std::uint32_t platformError_ = 0;
};

}  // namespace sim::usbbridge
