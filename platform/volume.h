#pragma once
// The one narrow interface through which both programs reach a drive: an opened volume that
// carries pass-through records. Providers (Windows, Linux, the simulated bench) translate a
// record into their own call and report what the platform said.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

enum class RecordKind { Buffered, Direct };

struct IoResult {
    bool ok = false;  // the platform call succeeded (says nothing about ScsiStatus)
    std::uint32_t bytesReturned = 0;
    std::uint32_t lastError = 0;  // the platform's error code when ok is false
};

class Volume {
  public:
    virtual ~Volume() = default;
    // Sends one request. `record` is the whole record: 592 bytes for a buffered one (the reply
    // lands in its data area at offset 80), 80 bytes for a direct one. For a direct record `data`
    // is the caller's buffer of DataTransferLength bytes; the 32-bit address field of the record
    // is not relied upon, so 64-bit hosts work too. The provider writes ScsiStatus (offset 2) and
    // the sense bytes (offset 48) into the record.
    virtual IoResult Send(RecordKind kind, std::uint8_t* record, std::uint8_t* data) = 0;
};

struct OpenResult {
    OpenResult() = default;
    OpenResult(std::unique_ptr<Volume> opened, std::uint32_t error, std::string why = {})
        : volume(std::move(opened)), lastError(error), detail(std::move(why)) {}

    std::unique_ptr<Volume> volume;  // null when the open failed
    std::uint32_t lastError = 0;
    // When the opener knows more than the code: the file that could not be opened and why.
    std::string detail;
};

}  // namespace platform
