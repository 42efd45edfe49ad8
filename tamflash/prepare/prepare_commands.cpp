// The flash preparation that every whole-flash command runs first: code block address, settings
// (from "flash_S.dat", or from the drive for "-wisp"), chip probe, ISP code, large buffers,
// flash parameters and the voltage control byte.
#include <algorithm>
#include <cstring>

#include "devcmd/byte_order.h"
#include "devcmd/commands.h"
#include "tamflash/arguments.h"
#include "tamflash/media/isp_loader.h"
#include "tamflash/prepare/prepare_commands.h"
#include "tamflash/prepare/prepare_probe.h"
#include "tamflash/records/flash_params.h"
#include "tamflash/records/flash_settings.h"
#include "tamflash/records/info_block_layout.h"
#include "tamflash/shared/failed_step.h"
#include "tamflash/shared/flash_params_request.h"

namespace tamflash {

namespace {

using devcmd::kXdataPage;
constexpr std::size_t kLargeBufferSize = 4u << 20;
constexpr std::uint32_t kPreparationSectorSize = 4096;
constexpr std::size_t kWispWordCount = 4;
constexpr std::size_t kZCodeBlockStepped = 15;  // entries 0 to 14 from the address given
constexpr const char* kSettingsFile = "flash_S.dat";

// "-wisp" with a code block address on the command line: the 4 KiB pieces follow each other.
void ZCodeBlocksFromAddress(Context& ctx) {
    ctx.Code_Addr = WordAsHex(ctx, kFirstValue);
    ctx.out.Printf("\nCode_Addr=%x", ctx.Code_Addr);
    const std::uint32_t sectorSize = ctx.dev.sectorSize;
    const auto step = static_cast<std::uint16_t>(
        sectorSize != 0 && sectorSize < kPreparationSectorSize ? 4096 / sectorSize : 1);
    ctx.ZCodeBlock[0] = static_cast<std::uint16_t>(ctx.Code_Addr);
    for (std::size_t i = 1; i < kZCodeBlockStepped; ++i) {
        ctx.ZCodeBlock[i] = static_cast<std::uint16_t>(ctx.ZCodeBlock[i - 1] + step);
        ctx.out.Printf("\nZCodeBlock[%zx]=%x", i, ctx.ZCodeBlock[i]);
    }
}

// "-wisp" otherwise: the information block found on the drive lies at the start of ReadBuffer,
// its zone sector and the rest of its second sector image after it.
void SettingsFromDrive(Context& ctx) {
    const std::uint8_t* found = ctx.ReadBuffer.data;
    std::copy_n(found, ctx.InfoBlock.size(), ctx.InfoBlock.begin());
    for (std::size_t i = 0; i < ctx.ZCodeBlock.size(); ++i) {
        ctx.ZCodeBlock[i] = devcmd::Be16(ctx.InfoBlock.data() + records::info::CodeBank + 2 * i);
    }
    std::copy_n(found + ctx.InfoBlock.size(), ctx.ZoneBLKNUM.size(), ctx.ZoneBLKNUM.begin());
}

// Every other switch: the settings file. Without it the information block would be written and
// the voltage byte programmed from a cleared record, so the command ends.
bool SettingsFromFile(Context& ctx) {
    if (!media::InitISP(ctx)) {
        return false;
    }
    ctx.InfoBlock.fill(0);
    switch (records::ParseFlashSettingsFile(ctx, kSettingsFile)) {
        case records::SettingsFileResult::Read:
            return true;
        case records::SettingsFileResult::NotOpened:
            ctx.out.Write(
                "Put the settings file into the working directory and run again; nothing was changed.\n");
            return false;
        case records::SettingsFileResult::NoKey:
            return false;
    }
    return false;
}

bool LoadSettings(Context& ctx) {
    if (!ctx.SwitchHas("-wisp")) {
        return SettingsFromFile(ctx);
    }
    if (ctx.WordCount() == kWispWordCount) {
        ZCodeBlocksFromAddress(ctx);
    } else {
        SettingsFromDrive(ctx);
    }
    return true;
}

void AllocateLargeBuffers(Context& ctx) {
    ctx.dev.sectorSize = kPreparationSectorSize;
    ctx.Reallocate(ctx.WriteBuffer, kLargeBufferSize);
    ctx.Reallocate(ctx.ReadBuffer, kLargeBufferSize);
    ctx.Reallocate(ctx.VerifyBuffer, kLargeBufferSize);
    std::memset(ctx.WriteBuffer.data, 0xFF, ctx.dev.sectorSize);
}

void ProgramVoltageControl(Context& ctx) {
    ctx.WriteBuffer[0] = ctx.InfoBlock[records::info::VoltageCTRL];
    devcmd::ContinueRegardless(
        devcmd::WriteXdata(ctx.dev, devcmd::xdata::kVoltage, 1, {ctx.WriteBuffer.data, kXdataPage}),
        "the read-back prints what the drive holds");
    if (devcmd::ReadXdata(ctx.dev, devcmd::xdata::kVoltage, {ctx.WriteBuffer.data, kXdataPage}, 0, false)) {
        ctx.out.Printf(",VoltageCTRL=%x ", ctx.WriteBuffer[0]);
    }
}

}  // namespace

bool RunFlashPreparation(Context& ctx) {
    if (ctx.WriteBuffer.size < kXdataPage) {
        ctx.Reallocate(ctx.WriteBuffer, kXdataPage);
    }
    std::fill_n(ctx.WriteBuffer.data, kXdataPage, std::uint8_t{0});
    if (!devcmd::ReadXdata(ctx.dev, devcmd::xdata::kCodeBlockAddress, {ctx.WriteBuffer.data, kXdataPage}, 0,
                           false)) {
        ctx.out.Write(
            "\nThe code block address (XDATA 412F) could not be read: nothing was erased or written. Check "
            "the "
            "drive and run again.\n");
        return false;
    }
    ctx.Code_Addr = devcmd::Be16(ctx.WriteBuffer.data);
    ctx.out.Printf("\n_wisp_start,Code_Addr=%x", ctx.Code_Addr);
    ctx.ZoneBLKNUM.fill(0);

    if (!LoadSettings(ctx)) {
        return false;
    }
    if (!ProbeFlashChips(ctx)) {
        return false;
    }
    if (!media::InitISP(ctx)) {
        return false;
    }
    AllocateLargeBuffers(ctx);

    const bool disableDual = (ctx.InfoBlock[records::info::Flash_para] & 0x02) != 0;
    // The flash parameters and every block address after them depend on this setting.
    if (!StepAnswered(ctx, devcmd::DualDetect(ctx.dev, disableDual ? 1 : 0), "DualDetect",
                      "the dual-channel setting is unknown; nothing was erased or written.",
                      HowItFailed::Omitted)) {
        return false;
    }
    ctx.out.Write("GetPhyInquiry1\n");
    if (!RequestFlashParams(ctx, ctx.ReadBuffer.span())) {
        return false;
    }
    if (!ctx.SwitchHas("-wisp")) {
        records::ApplyFlashParams(ctx, ctx.ReadBuffer.data);
    }
    const records::FlashParams params(ctx.ReadBuffer.data);
    if (params.NoFlash()) {
        ctx.out.Printf("\n****1.Error NO_FLASH/UNKNOWN,model=%x", params.Model());
        return false;
    }
    ctx.dev.sectorSize = params.sectorSize();
    ctx.out.Printf("sectorSize = %d\n", static_cast<int>(ctx.dev.sectorSize));
    ProgramVoltageControl(ctx);
    return true;
}

}  // namespace tamflash
