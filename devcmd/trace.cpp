#include "devcmd/trace.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "devcmd/request_outcome.h"
#include "platform/passthrough_layout.h"

namespace devcmd {

namespace pt = platform::pt;

namespace {

std::string HexPairs(const std::uint8_t* bytes, std::size_t count) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) {
            text += ' ';
        }
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

std::string HexByte(std::uint8_t value) {
    return HexPairs(&value, 1);
}

// The trace file, opened on first use. A file that cannot be opened is reported once and the
// program goes on without a trace.
std::FILE* TraceFile() {
    static std::FILE* file = []() -> std::FILE* {
        const char* path = std::getenv("DEVCMD_TRACE");
        if (path == nullptr || *path == '\0') {
            return nullptr;
        }
        std::FILE* f = std::fopen(path, "a");
        if (f == nullptr) {
            std::fprintf(stderr,
                         "warning: cannot open the request trace file '%s'; requests are not traced\n", path);
        }
        return f;
    }();
    return file;
}

}  // namespace

bool TraceEnabled() {
    return TraceFile() != nullptr;
}

void TraceRequest(platform::RecordKind kind, const std::uint8_t* record, const std::uint8_t* data,
                  const platform::IoResult& io) {
    std::FILE* file = TraceFile();
    if (file == nullptr) {
        return;
    }
    const std::uint8_t cdbLength =
        record[pt::kCdbLength] > pt::kCdbMax ? pt::kCdbMax : record[pt::kCdbLength];
    const std::uint32_t length = pt::Get32(record, pt::kDataTransferLength);
    const std::size_t headLength = (data == nullptr || !io.ok) ? 0 : (length < 16 ? length : 16);
    nlohmann::ordered_json line;
    line["cdb"] = HexPairs(record + pt::kCdb, cdbLength);
    line["kind"] = kind == platform::RecordKind::Buffered ? "buffered" : "direct";
    line["dir"] = record[pt::kDataIn] != 0 ? "in" : "out";
    line["len"] = length;
    line["timeout"] = pt::Get32(record, pt::kTimeOutValue);
    // A CHECK CONDITION carries its sense decoded; every other request only the sense length.
    const RequestOutcome outcome = JudgeRequest(io, record, {});
    if (outcome.HasSense()) {
        const Sense sense = outcome.SenseData();
        line["sense"] = {{"length", record[pt::kSenseInfoLength]},
                         {"key", SenseKeyName(sense.key)},
                         {"asc", HexByte(sense.asc)},
                         {"ascq", HexByte(sense.ascq)},
                         {"condition", AdditionalSenseName(sense.asc, sense.ascq)}};
    } else {
        line["sense"] = record[pt::kSenseInfoLength];
    }
    line["ok"] = io.ok;
    line["status"] = record[pt::kScsiStatus];
    line["head"] = HexPairs(data, headLength);
    // A failure says why in one readable line; answered lines keep their form, so traces of good
    // runs compare across versions.
    if (!outcome.Answered()) {
        line["outcome"] = outcome.Describe();
    }
    const std::string text = line.dump() + "\n";
    // The viewer probes drives on several threads: one whole line at a time.
    static std::mutex writing;
    const std::lock_guard lock(writing);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
}

}  // namespace devcmd
