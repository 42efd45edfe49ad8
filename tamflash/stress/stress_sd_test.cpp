// "-TSD": writes and reads back random sectors of the one or two memory cards behind the
// controller's card-reader function.
#include <cstring>
#include <optional>

#include "devcmd/byte_order.h"
#include "devcmd/command_table.h"
#include "devcmd/commands.h"
#include "tamflash/shared/buffer_support.h"
#include "tamflash/stress/stress_commands.h"
#include "tamflash/stress/stress_testable.h"

namespace tamflash {

namespace {

namespace cx = devcmd::xdata;

using devcmd::kCardSectorSize;
constexpr int kPasses = 10;
constexpr std::uint32_t kCapacityUnavailable = 0xFFFFFFFF;
constexpr std::uint32_t kSectorsPerMByte = 2048;
constexpr std::uint16_t kSectorsPerPass = 1;

// One card slot: where its state lies and how its lines are labelled.
struct CardSlot {
    int number;             // 1 or 2, in the messages
    std::uint8_t selector;  // the card-reader unit of SDRead and SDWrite
    std::uint16_t status;
    std::uint16_t busWidth;
    unsigned busWidthShift;  // the two bits of the width code
    std::uint16_t capacity;
};

// Each slot is its own card-reader unit: card 2 is addressed as unit 2, so its passes reach
// card 2 and its LBAs stay within card 2's capacity.
constexpr CardSlot kCards[] = {
    {1, 1, cx::kCard1Status, cx::kCard1BusWidth, 6, cx::kCard1Capacity},
    {2, 2, cx::kCard2Status, cx::kCard2BusWidth, 0, cx::kCard2Capacity},
};

constexpr const char* kBusWidthLines[] = {"\nBusWidth = 1 bit ", "\nBusWidth = 4 bit ", "\nBusWidth = 8 bit ",
                                          "\nBusWidth = ERROR "};

// Nothing (after a line naming `what`) when the drive did not answer: what the buffer holds
// then is an older reply.
std::optional<std::uint8_t> ReadXdataByte(Context& ctx, std::uint16_t address, const char* what) {
    if (!devcmd::ReadXdata(ctx.dev, address, ctx.ReadBuffer.span(), 0, false)) {
        ctx.out.Printf(
            "\nThe %s (XDATA %x) could not be read: the card test stops. Check the drive and run "
            "again.\n",
            what, address);
        return std::nullopt;
    }
    return ctx.ReadBuffer[0];
}

// Waits for the card's initialised bit, within the time limit.
bool WaitForCard(Context& ctx, const CardSlot& card) {
    const std::uint32_t start = ctx.clock.TickMs();
    for (;;) {
        const std::optional<std::uint8_t> status = ReadXdataByte(ctx, card.status, "card status");
        if (!status) {
            return false;
        }
        if ((*status & cx::kCardReadyBit) != 0) {
            break;
        }
        if (ctx.clock.TickMs() - start >= kCardInitLimitMs) {
            ctx.out.Printf("\nSD%d Init timeout: the card did not get ready within %u s", card.number,
                           static_cast<unsigned>(kCardInitLimitMs / 1000));
            ctx.Fail();
            return false;
        }
        ctx.clock.SleepMs(kCardInitPollMs);
    }
    ctx.out.Printf("\nSD%d Init OK!!", card.number);
    return true;
}

// False when the test found an error; the command then ends.
bool TestCard(Context& ctx, const CardSlot& card, LaggedGenerator& generator) {
    if (!WaitForCard(ctx, card)) {
        return false;
    }
    const std::optional<std::uint8_t> width = ReadXdataByte(ctx, card.busWidth, "card bus width");
    if (!width) {
        return false;
    }
    ctx.out.Write(kBusWidthLines[(*width >> card.busWidthShift) & 0x03u]);
    // A capacity that never came would draw the test's LBAs from an older reply.
    if (!devcmd::ReadXdata(ctx.dev, card.capacity, ctx.ReadBuffer.span(), 0, false)) {
        ctx.out.Printf(
            "\nRead Capacity Error \nSD%d: the capacity request failed, no sector was written. Check the "
            "card "
            "and run again.\n",
            card.number);
        return false;
    }
    const std::uint32_t capacity = devcmd::Be32(ctx.ReadBuffer.data);
    // An empty card has no sector to draw (and would divide by zero): as unavailable.
    if (capacity == kCapacityUnavailable || capacity == 0) {
        ctx.out.Write("\nRead Capacity Error ");
        ctx.Fail();
        return false;
    }
    ctx.out.Printf("\nSD%d Capacity = %d MBytes ", card.number,
                   static_cast<int>(capacity / kSectorsPerMByte));
    generator.Seed(static_cast<std::uint32_t>(ctx.clock.Now()));
    std::uint8_t* written = ctx.WriteBuffer.data;
    std::uint8_t* read = ctx.ReadBuffer.data;
    for (int pass = 0; pass < kPasses; ++pass) {
        const std::uint32_t lba = generator.Next() % capacity;
        for (std::size_t i = 0; i < kCardSectorSize; ++i) {
            written[i] = static_cast<std::uint8_t>(i);
        }
        std::memset(read, 0, kCardSectorSize);
        if (!devcmd::SDWrite(ctx.dev, lba, kSectorsPerPass, card.selector,
                             ctx.WriteBuffer.span().first(kCardSectorSize)) ||
            !devcmd::SDRead(ctx.dev, lba, kSectorsPerPass, card.selector,
                            ctx.ReadBuffer.span().first(kCardSectorSize))) {
            ctx.out.Printf("\nSD%d %d LBA = %x got no answer: nothing compared, test stopped", card.number,
                           pass, lba);
            ctx.Fail();
            return false;
        }
        ctx.out.Printf("\nSD%d %d LBA = %x Sector = %x", card.number, pass, lba, kSectorsPerPass);
        for (std::size_t i = 0; i < kCardSectorSize; ++i) {
            if (written[i] != read[i]) {
                ctx.out.Printf("\ncmp error %zx %x %x ", i, written[i], read[i]);
                ctx.Fail();
                return false;
            }
        }
    }
    ctx.out.Printf("\nSD%d TEST OK !!!", card.number);
    ctx.Succeed();
    return true;
}

}  // namespace

bool RunSdTest(Context& ctx) {
    return RunSdTest(ctx, SystemRingAllocator());
}

bool RunSdTest(Context& ctx, const RingAllocator& allocate) {
    EnsureBuffer(ctx, ctx.WriteBuffer, kCardSectorSize);
    EnsureBuffer(ctx, ctx.ReadBuffer, kCardSectorSize);
    const std::optional<std::uint8_t> reader = ReadXdataByte(ctx, cx::kCardReader, "card reader register");
    if (!reader) {
        return false;
    }
    if (*reader == 0) {
        return true;  // no card reader: the cascade goes on
    }
    const std::optional<std::uint8_t> count = ReadXdataByte(ctx, cx::kCardCount, "card count");
    if (!count) {
        return false;
    }
    const bool twoCards = *count == 0;
    LaggedGenerator generator(allocate);
    if (!TestCard(ctx, kCards[0], generator)) {
        return false;
    }
    if (!twoCards) {
        return true;  // one card: the cascade goes on
    }
    TestCard(ctx, kCards[1], generator);
    return false;
}

}  // namespace tamflash
