#include "tamflash/prepare/prepare_probe.h"

#include <array>

#include "devcmd/commands.h"
#include "tamflash/media/flash_id.h"

namespace tamflash {

namespace {

constexpr std::array<ChipProbe, 16> kSingleLineProbes{{
    {0x00, 0x7F, 1, "\nF_CS=0x00,P3=0x7f,Chip=1,GPIO C7: %4x %4x %4x %4x %4x \n"},
    {0x00, 0xBF, 0, "\nF_CS=0x00,P3=0xbf,Chip=0,GPIO C6: %4x %4x %4x %4x %4x \n"},
    {0x00, 0xDF, 1, "\nF_CS=0x00,P3=0xdf,Chip=1,GPIO C5: %4x %4x %4x %4x %4x \n"},
    {0x00, 0xEF, 0, "\nF_CS=0x00,P3=0xef,Chip=0,GPIO C4: %4x %4x %4x %4x %4x \n"},
    {0x00, 0xF7, 1, "\nF_CS=0x00,P3=0xf7,Chip=1,GPIO C3: %4x %4x %4x %4x %4x \n"},
    {0x00, 0xFB, 0, "\nF_CS=0x00,P3=0xfb,Chip=0,GPIO C2: %4x %4x %4x %4x %4x \n"},
    {0x00, 0xFD, 1, "\nF_CS=0x00,P3=0xfd,Chip=1,GPIO C1: %4x %4x %4x %4x %4x \n"},
    {0x00, 0xFE, 0, "\nF_CS=0x00,P3=0xfe,Chip=0,GPIO C0: %4x %4x %4x %4x %4x \n"},
    {0x80, 0xFF, 1, "\nF_CS=0x80,P3=0xff,Chip=1,Chip ID 7: %4x %4x %4x %4x %4x \n"},
    {0x40, 0xFF, 0, "\nF_CS=0x40,P3=0xff,Chip=0,Chip ID 6: %4x %4x %4x %4x %4x \n"},
    {0x20, 0xFF, 1, "\nF_CS=0x20,P3=0xff,Chip=1,Chip ID 5: %4x %4x %4x %4x %4x \n"},
    {0x10, 0xFF, 0, "\nF_CS=0x10,P3=0xff,Chip=0,Chip ID 4: %4x %4x %4x %4x %4x \n"},
    {0x08, 0xFF, 1, "\nF_CS=0x08,P3=0xff,Chip=1,Chip ID 3: %4x %4x %4x %4x %4x \n"},
    {0x04, 0xFF, 0, "\nF_CS=0x04,P3=0xff,Chip=0,Chip ID 2: %4x %4x %4x %4x %4x \n"},
    {0x02, 0xFF, 1, "\nF_CS=0x02,P3=0xff,Chip=1,Chip ID 1: %4x %4x %4x %4x %4x \n"},
    {0x01, 0xFF, 0, "\nF_CS=0x01,P3=0xff,Chip=0,Chip ID 0: %4x %4x %4x %4x %4x \n"},
}};

constexpr std::array<ChipProbe, 8> kChipSelectPairProbes{{
    {0x03, 0xFF, 0, "\nF_CS=0x03,P3=0xff,Chip=0,Chip ID 1: %4x %4x %4x %4x %4x"},
    {0x03, 0xFF, 1, "\nF_CS=0x03,P3=0xff,Chip=1,Chip ID 1: %4x %4x %4x %4x %4x"},
    {0x0C, 0xFF, 0, "\nF_CS=0x0C,P3=0xff,Chip=0,Chip ID 1: %4x %4x %4x %4x %4x"},
    {0x0C, 0xFF, 1, "\nF_CS=0x0C,P3=0xff,Chip=1,Chip ID 1: %4x %4x %4x %4x %4x"},
    {0x30, 0xFF, 0, "\nF_CS=0x30,P3=0xff,Chip=0,Chip ID 1: %4x %4x %4x %4x %4x"},
    {0x30, 0xFF, 1, "\nF_CS=0x30,P3=0xff,Chip=1,Chip ID 1: %4x %4x %4x %4x %4x"},
    {0xC0, 0xFF, 0, "\nF_CS=0xC0,P3=0xff,Chip=0,Chip ID 1: %4x %4x %4x %4x %4x"},
    {0xC0, 0xFF, 1, "\nF_CS=0xC0,P3=0xff,Chip=1,Chip ID 1: %4x %4x %4x %4x %4x\n"},
}};

constexpr std::uint8_t kMaker07 = 0x07;

void SendProbes(Context& ctx, std::span<const ChipProbe> probes) {
    for (const ChipProbe& p : probes) {
        const devcmd::RequestOutcome reply = devcmd::GetChipID(ctx.dev, p.cs, p.p3, p.chip);
        if (!reply) {
            // A cleared reply area is no chip ID: say the probe got none instead of printing zeros.
            ctx.out.Printf("\nF_CS=0x%02X,P3=0x%02x,Chip=%u: GetChipID failed, no chip ID read\n", p.cs, p.p3,
                           static_cast<unsigned>(p.chip));
            continue;
        }
        const std::span<const std::uint8_t> r = reply.Reply();
        ctx.out.Printf(p.format, r[0], r[1], r[2], r[3], r[4]);
    }
}

}  // namespace

std::span<const ChipProbe> SingleLineProbes() {
    return kSingleLineProbes;
}

std::span<const ChipProbe> ChipSelectPairProbes() {
    return kChipSelectPairProbes;
}

bool ProbeFlashChips(Context& ctx) {
    if (ctx.dev.bFW_Version != 1) {
        SendProbes(ctx, kSingleLineProbes);
    }
    ctx.out.Write("\nGetChipID");
    SendProbes(ctx, kChipSelectPairProbes);
    const std::optional<media::ChipId> id = media::RequestChipId(ctx);
    if (!id) {
        ctx.out.Write(
            "\nGetChipID failed: the flash chip is not identified, so the command stops here with nothing "
            "erased or written. Check the drive and run again.\n");
        return false;
    }
    ctx.dev.bMaker07 = (*id)[0] == kMaker07;
    return true;
}

}  // namespace tamflash
