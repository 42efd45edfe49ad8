#include "devcmd/diagnostics.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/passthrough_layout.h"
#include "platform/system_error.h"

namespace devcmd {

namespace pt = platform::pt;

void ReportIoResult(OutputSink& out, const platform::IoResult& io, const std::uint8_t* record) {
    if (!io.ok) {
        out.Printf("Error: %d  ", static_cast<int>(io.lastError));
        PrintSystemError(out, io.lastError);
    } else if (record[pt::kScsiStatus] != 0) {
        PrintScsiStatus(out, record);
    }
}

void PrintSystemError(OutputSink& out, std::uint32_t code) {
    const platform::SystemErrorText text = platform::LookUpSystemError(code);
    if (text.text) {
        out.Printf("%s\n", text.text->c_str());
    } else {
        out.Printf("Format message failed.  Error: %d\n", static_cast<int>(text.lookupError));
    }
}

void PrintScsiStatus(OutputSink& out, const std::uint8_t* record) {
    out.Printf("Scsi status: %02Xh\n\n", record[pt::kScsiStatus]);
    std::size_t senseLength = record[pt::kSenseInfoLength];
    if (senseLength == 0) {
        return;
    }
    if (senseLength > pt::kSenseAreaSize) {
        senseLength = pt::kSenseAreaSize;  // the record holds no more
    }
    out.Write("Sense Info -- consult SCSI spec for details\n");
    out.Write(std::string(61, '-') + "\n");
    for (std::size_t i = 0; i < senseLength; ++i) {
        out.Printf("%02X ", record[pt::kSenseArea + i]);
    }
    out.Write("\n\n");
}

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// One row of a dump, formatted into a fixed array without printf: a dump formats every byte,
// and printf per byte was most of a short command's CPU time.
class DumpRow {
  public:
    // " %03zX  "
    void Offset(std::size_t offset) {
        char digits[2 * sizeof(std::size_t)];
        std::size_t n = 0;
        do {
            digits[n++] = kHexDigits[offset & 0xF];
            offset >>= 4;
        } while (offset != 0);
        Put(' ');
        for (std::size_t pad = n; pad < 3; ++pad) {
            Put('0');
        }
        while (n > 0) {
            Put(digits[--n]);
        }
        Put(' ');
        Put(' ');
    }
    // "%02X "
    void Byte(std::uint8_t b) {
        Put(kHexDigits[b >> 4]);
        Put(kHexDigits[b & 0xF]);
        Put(' ');
    }
    void Put(char c) { text_[size_++] = c; }
    std::string_view Text() const { return {text_, size_}; }
    void Clear() { size_ = 0; }

  private:
    char text_[128];  // a row is at most 87: 19 of offset, 50 of bytes, 18 of text and newline
    std::size_t size_ = 0;
};

}  // namespace

void HexDump(OutputSink& out, const std::uint8_t* data, std::size_t length) {
    out.Write("      00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F   0123456789ABCDEF\n");
    out.Write("      " + std::string(67, '-') + "\n");
    DumpRow row;
    for (std::size_t i = 0; i < length; ++i) {
        if (i % 16 == 0) {
            row.Offset(i);
        }
        row.Byte(data[i]);
        if (i % 8 == 7) {
            row.Put(' ');
        }
        if (i % 16 == 15) {
            row.Put(' ');
            for (std::size_t j = i - 15; j <= i; ++j) {
                row.Put(data[j] >= 0x20 && data[j] <= 0x7E ? static_cast<char>(data[j]) : '.');
            }
            row.Put('\n');
            out.Write(row.Text());
            row.Clear();
        }
    }
    out.Write(row.Text());
    out.Write("\n\n");
}

std::uint8_t* AllocBuffer(OutputSink& out, std::size_t size, std::size_t mask) {
    // calloc: a large buffer comes zeroed from the system, untouched pages cost nothing.
    auto* raw = static_cast<std::uint8_t*>(std::calloc(size + mask == 0 ? 1 : size + mask, 1));
    if (raw == nullptr) {
        out.Write("Memory allocation error.  Terminating program\n");
        out.Flush();
        std::exit(1);
    }
    // Never freed: the buffers live until the program ends. Keeping them listed leaves them
    // reachable, so leak checkers do not report them.
    static auto* liveBuffers = new std::vector<void*>();
    liveBuffers->push_back(raw);
    if (mask == 0) {
        return raw;
    }
    const auto address = (reinterpret_cast<std::uintptr_t>(raw) + mask) & ~static_cast<std::uintptr_t>(mask);
    return raw + (address - reinterpret_cast<std::uintptr_t>(raw));
}

}  // namespace devcmd
