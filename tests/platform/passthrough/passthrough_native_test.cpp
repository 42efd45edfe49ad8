// The Windows provider sends the platform's own header; on a 64-bit host it is wider than the
// record. Both widths are translated here by portable code, so they are checked on any host.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "devcmd/records.h"
#include "platform/passthrough_native.h"

namespace {

namespace pt = platform::pt;
using platform::RecordKind;

// Where the platform's header puts things, written out by hand for each width.
struct Shape {
    const char* name;
    const pt::NativeLayout* layout;
    std::size_t headerSize;
    std::size_t bufferAt;
    std::size_t bufferWidth;
    std::size_t senseOffsetAt;
    std::size_t cdbAt;
    std::size_t senseArea;
    std::size_t dataArea;
};
const Shape kWin32{"32-bit", &pt::kNative32, 44, 20, 4, 24, 28, 48, 80};
const Shape kWin64{"64-bit", &pt::kNative64, 56, 24, 8, 32, 36, 60, 92};

struct Command {
    const char* name;
    RecordKind kind;
    std::vector<std::uint8_t> cdb;
    std::uint8_t senseLength;
    std::uint8_t dataIn;
    std::uint32_t length;
    std::uint32_t timeout;
};
const Command kInquiry{"inquiry", RecordKind::Buffered, {0x12, 0, 0, 0, 0x24, 0}, 24, 1, 36, 5};
const Command kTestUnitReady{"test unit ready", RecordKind::Buffered, {0, 0, 0, 0, 0, 0}, 24, 0, 0, 5};
const Command kXdataRead{
    "xdata read", RecordKind::Buffered, {0xF0, 0x01, 0xC0, 0x10, 0, 0x40, 0, 0, 0, 0, 0, 0}, 24, 1, 0x40, 3};
const Command kSectorRead{
    "sector read", RecordKind::Direct, {0xF8, 0, 0, 0, 0, 0x20, 0, 0, 2, 0}, 24, 1, 1024, 20};
const Command kCodeWrite{
    "code write", RecordKind::Direct, {0xF1, 0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x77}, 0, 0, 512, 20};

void PrintTo(const Shape& s, std::ostream* os) {
    *os << s.name;
}
void PrintTo(const Command& c, std::ostream* os) {
    *os << c.name;
}

std::uint64_t Little(const std::uint8_t* at, std::size_t width) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(at[i]) << (8 * i);
    return v;
}

// The record as the device layer fills it.
std::vector<std::uint8_t> MakeRecord(const Command& c) {
    devcmd::BufferedRequest r{};
    r.header.Length = devcmd::kHeaderLength;
    r.header.TargetId = devcmd::kTargetId;
    r.header.CdbLength = static_cast<std::uint8_t>(c.cdb.size());
    r.header.SenseInfoLength = c.senseLength;
    r.header.DataIn = c.dataIn;
    r.header.DataTransferLength = c.length;
    r.header.TimeOutValue = c.timeout;
    r.header.SenseInfoOffset = devcmd::kSenseInfoOffset;
    r.header.DataBuffer = c.kind == RecordKind::Buffered ? devcmd::kDataBufferOffset : 0;
    std::memcpy(r.header.Cdb, c.cdb.data(), c.cdb.size());
    const std::size_t size = c.kind == RecordKind::Buffered ? pt::kBufferedSize : pt::kDirectSize;
    std::vector<std::uint8_t> bytes(size);
    std::memcpy(bytes.data(), &r, size);
    return bytes;
}

class Translation : public ::testing::TestWithParam<std::tuple<Shape, Command>> {};

TEST_P(Translation, CarriesTheRequestOutAndTheReplyBack) {
    const auto& [shape, command] = GetParam();
    std::vector<std::uint8_t> record = MakeRecord(command);
    const std::vector<std::uint8_t> sent = record;
    std::vector<std::uint8_t> data(command.kind == RecordKind::Direct ? command.length : 0, 0xEE);
    std::uint8_t* buffer = data.empty() ? nullptr : data.data();
    const bool buffered = command.kind == RecordKind::Buffered;

    pt::NativeRequest native;
    ASSERT_TRUE(pt::ToNative(*shape.layout, command.kind, record.data(), buffer, native));
    const std::uint8_t* n = native.bytes.data();
    EXPECT_EQ(Little(n + 0, 2), shape.headerSize);
    EXPECT_EQ(n[2], 0) << "status is the system's to write";
    EXPECT_EQ(n[3], 0);
    EXPECT_EQ(n[4], 1);
    EXPECT_EQ(n[5], 0);
    EXPECT_EQ(n[6], command.cdb.size());
    EXPECT_EQ(n[7], command.senseLength);
    EXPECT_EQ(n[8], command.dataIn);
    EXPECT_EQ(Little(n + 12, 4), command.length);
    EXPECT_EQ(Little(n + 16, 4), command.timeout);
    EXPECT_EQ(Little(n + shape.senseOffsetAt, 4), shape.senseArea);
    std::vector<std::uint8_t> cdb(n + shape.cdbAt, n + shape.cdbAt + 16);
    std::vector<std::uint8_t> wanted = command.cdb;
    wanted.resize(16, 0);
    EXPECT_EQ(cdb, wanted);
    if (buffered) {
        EXPECT_EQ(Little(n + shape.bufferAt, shape.bufferWidth), shape.dataArea);
        EXPECT_EQ(native.control, 0x4D004u);
        EXPECT_EQ(native.inputLength, shape.headerSize);
        EXPECT_EQ(native.outputLength, shape.dataArea + command.length);
    } else {
        const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(buffer));
        const std::uint64_t mask = shape.bufferWidth == 8 ? ~0ULL : 0xFFFFFFFFULL;
        EXPECT_EQ(Little(n + shape.bufferAt, shape.bufferWidth), address & mask);
        EXPECT_EQ(native.control, 0x4D014u);
        EXPECT_EQ(native.inputLength, shape.dataArea);
        EXPECT_EQ(native.outputLength, shape.dataArea);
    }
    if (shape.layout == &pt::kNative32) {
        // The 32-bit native form is the record itself, apart from the direct buffer's address.
        std::vector<std::uint8_t> image(n, n + record.size());
        if (!buffered) {
            std::memset(image.data() + 20, 0, 4);
        }
        EXPECT_EQ(image, sent);
    }

    // The system answers: CHECK CONDITION with 32 sense bytes, and data into a buffered record.
    native.bytes[2] = 0x02;
    for (std::size_t i = 0; i < pt::kSenseAreaSize; ++i) {
        native.bytes[shape.senseArea + i] = static_cast<std::uint8_t>(0x70 + i);
    }
    for (std::size_t i = 0; buffered && i < command.length; ++i) {
        native.bytes[shape.dataArea + i] = static_cast<std::uint8_t>(i + 1);
    }
    const std::uint32_t returned = native.outputLength;
    const std::uint32_t inRecordTerms =
        pt::FromNative(*shape.layout, command.kind, native, returned, record.data());
    EXPECT_EQ(inRecordTerms, buffered ? 80 + command.length : 80u);

    std::vector<std::uint8_t> expected = sent;
    expected[2] = 0x02;
    for (std::size_t i = 0; i < command.senseLength; ++i)
        expected[48 + i] = static_cast<std::uint8_t>(0x70 + i);
    for (std::size_t i = 0; buffered && i < command.length; ++i)
        expected[80 + i] = static_cast<std::uint8_t>(i + 1);
    EXPECT_EQ(record, expected) << "only status, the requested sense bytes and the reply data change";
    EXPECT_EQ(data, std::vector<std::uint8_t>(data.size(), 0xEE))
        << "a direct buffer is the system's, not ours";
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Shape, Command>>& info) {
    std::string name = std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(BothWidths, Translation,
                         ::testing::Combine(::testing::Values(kWin32, kWin64),
                                            ::testing::Values(kInquiry, kTestUnitReady, kXdataRead,
                                                              kSectorRead, kCodeWrite)),
                         CaseName);

TEST(Translation, RefusesRecordsThatAskForMoreThanTheyHold) {
    struct Case {
        const char* what;
        Command command;
        std::uint8_t cdbLength;  // what the record claims, when not the CDB's own size
    };
    const Case cases[] = {
        {"a CDB over 16 bytes",
         {"", RecordKind::Buffered, std::vector<std::uint8_t>(16, 1), 24, 1, 0, 5},
         17},
        {"buffered data over 512 bytes", {"", RecordKind::Buffered, {0x12, 0, 0, 0, 0, 0}, 24, 1, 513, 5}, 0},
        {"direct data without a buffer",
         {"", RecordKind::Direct, {0xF8, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 24, 1, 512, 5},
         0},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> record = MakeRecord(c.command);
        if (c.cdbLength != 0) {
            record[pt::kCdbLength] = c.cdbLength;
        }
        pt::NativeRequest native;
        for (const pt::NativeLayout* layout : {&pt::kNative32, &pt::kNative64}) {
            EXPECT_FALSE(pt::ToNative(*layout, c.command.kind, record.data(), nullptr, native)) << c.what;
        }
    }
    // Direct without data needs no buffer.
    std::vector<std::uint8_t> record =
        MakeRecord({"", RecordKind::Direct, {0xF5, 0, 0, 0, 0, 0}, 0, 0, 0, 5});
    pt::NativeRequest native;
    EXPECT_TRUE(pt::ToNative(pt::kNative64, RecordKind::Direct, record.data(), nullptr, native));
}

TEST(Translation, TakesBackNoMoreThanWasAskedForOrMoved) {
    for (const pt::NativeLayout* layout : {&pt::kNative32, &pt::kNative64}) {
        // A sense length above the 32-byte area is capped before the system sees it.
        std::vector<std::uint8_t> record = MakeRecord(kInquiry);
        record[pt::kSenseInfoLength] = 40;
        pt::NativeRequest native;
        ASSERT_TRUE(pt::ToNative(*layout, RecordKind::Buffered, record.data(), nullptr, native));
        EXPECT_EQ(native.bytes[pt::kSenseInfoLength], 32);

        // The system lowers the lengths to what moved: 5 data bytes, 18 sense bytes.
        record = MakeRecord(kInquiry);
        ASSERT_TRUE(pt::ToNative(*layout, RecordKind::Buffered, record.data(), nullptr, native));
        std::memset(native.bytes.data() + layout->SenseArea(), 0x55, pt::kSenseAreaSize);
        std::memset(native.bytes.data() + layout->DataArea(), 0xAA, 36);
        native.bytes[pt::kDataTransferLength] = 5;
        native.bytes[pt::kSenseInfoLength] = 18;
        const auto returned = static_cast<std::uint32_t>(layout->DataArea() + 5);
        EXPECT_EQ(pt::FromNative(*layout, RecordKind::Buffered, native, returned, record.data()), 85u);
        EXPECT_EQ(record[pt::kDataArea + 4], 0xAA);
        EXPECT_EQ(record[pt::kDataArea + 5], 0) << "no reply beyond the bytes that came";
        EXPECT_EQ(record[pt::kSenseArea + 17], 0x55);
        EXPECT_EQ(record[pt::kSenseArea + 18], 0);
        EXPECT_EQ(record[pt::kDataTransferLength], 36) << "the request stays as the caller made it";

        // Lengths above the request are not believed.
        record = MakeRecord(kInquiry);
        ASSERT_TRUE(pt::ToNative(*layout, RecordKind::Buffered, record.data(), nullptr, native));
        std::memset(native.bytes.data() + layout->SenseArea(), 0x55, pt::kSenseAreaSize);
        std::memset(native.bytes.data() + layout->DataArea(), 0xAA, 64);
        native.bytes[pt::kDataTransferLength] = 64;
        native.bytes[pt::kSenseInfoLength] = 32;
        pt::FromNative(*layout, RecordKind::Buffered, native, native.outputLength, record.data());
        EXPECT_EQ(record[pt::kDataArea + 35], 0xAA);
        EXPECT_EQ(record[pt::kDataArea + 36], 0);
        EXPECT_EQ(record[pt::kSenseArea + 23], 0x55);
        EXPECT_EQ(record[pt::kSenseArea + 24], 0);

        // A count inside the header stays inside the record's header.
        EXPECT_EQ(pt::FromNative(*layout, RecordKind::Direct, native, 8, record.data()), 8u);
    }
}

}  // namespace
