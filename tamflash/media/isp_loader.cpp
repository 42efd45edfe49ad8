// InitISP and InitISP1: a 4 KiB section of the code image into the controller's code RAM.
#include "tamflash/media/isp_loader.h"

#include <cstring>
#include <filesystem>

#include "devcmd/commands.h"
#include "tamflash/media/flash_id.h"
#include "tamflash/shared/failed_step.h"

namespace tamflash::media {

namespace {

using devcmd::kXdataPage;

// Which of the two routines runs: they differ in their texts, their image order and the
// verification.
struct LoaderStyle {
    ImageOrder order;
    const char* timingMessage;  // before the XDATA 0x004C write
    const char* chipIdMessage;  // before GetChipID
    const char* chipIdFormat;
    bool generation0ChipId;  // GetChipID sent as generation 0 (sub-code 0x10)
    bool verify;
    const char* doneMessage;
};

constexpr LoaderStyle kInitIsp{ImageOrder::Standard,
                               "\nInit_ISP 0x4c",
                               "\nGetChipID",
                               "Init_ISP Chip ID : %4x %4x %4x %4x %4x \n",
                               true,
                               true,
                               ",WriteXdata done\n"};
constexpr LoaderStyle kInitIsp1{
    ImageOrder::Isp1,     "", "", "Init_ISP1 Chip ID : %4x %4x %4x %4x %4x \n", false, false,
    ",WriteXdata done1\n"};

// Reads the image from its start up to and including the 4 KiB section at `offset`, piece by
// piece, into `section`. False when the file ends before the whole section was read.
bool ReadSection(std::istream& image, std::size_t offset, std::uint8_t* section) {
    for (std::size_t position = 0; position <= offset; position += kSectionSize) {
        image.read(reinterpret_cast<char*>(section), static_cast<std::streamsize>(kSectionSize));
        if (static_cast<std::size_t>(image.gcount()) != kSectionSize) {
            return false;
        }
    }
    return true;
}

bool VerifyCodeRam(Context& ctx) {
    bool same = true;
    for (std::size_t k = 0; k < kSectionSize; k += kXdataPage) {
        const auto address = static_cast<std::uint16_t>(devcmd::xdata::kCodeRam + k);
        if (!devcmd::ReadXdata(ctx.dev, address, {ctx.ReadBuffer.data + k, kXdataPage}, 0, false)) {
            // Nothing came back to compare: the page counts as not verified.
            same = false;
            continue;
        }
        for (std::size_t i = k; i < k + kXdataPage; ++i) {
            if (ctx.WriteBuffer[i] != ctx.ReadBuffer[i]) {
                ctx.out.Printf("\nWriteXdata(%x) W=%2x,R=%2x ",
                               static_cast<unsigned>(devcmd::xdata::kCodeRam + i), ctx.WriteBuffer[i],
                               ctx.ReadBuffer[i]);
                same = false;
            }
        }
    }
    return same;
}

bool LoadSection(Context& ctx, int selector, const LoaderStyle& style) {
    if (selector != kIspSelector && selector != kIsp1Selector) {
        ctx.out.Printf("\nInit_ISP: section %d is not a code section of the image; nothing loaded\n",
                       selector);
        return false;
    }
    ctx.Reallocate(ctx.WriteBuffer, kSectionSize);
    ctx.Reallocate(ctx.ReadBuffer, kSectionSize);

    ctx.WriteBuffer[0] = devcmd::xdata::kSlowFlashTiming;
    ctx.out.Write(style.timingMessage);
    devcmd::ContinueRegardless(
        devcmd::WriteXdata(ctx.dev, devcmd::xdata::kFlashTiming, 1, {ctx.WriteBuffer.data, kXdataPage}),
        "best-effort slow timing; the chip-ID request next is judged");

    ctx.out.Write(style.chipIdMessage);
    const std::uint8_t generation = ctx.dev.bFW_Version;
    if (style.generation0ChipId) {
        ctx.dev.bFW_Version = 0;
    }
    const std::optional<ChipId> answered = RequestChipId(ctx);
    ctx.dev.bFW_Version = generation;
    if (!answered) {
        // The cleared reply area would read as "no flash"; the drive did not say so.
        ctx.out.Write("\nGetChipID failed: the ISP code was not loaded.\n");
        return false;
    }
    const ChipId id = *answered;
    ctx.out.Printf(style.chipIdFormat, id[0], id[1], id[2], id[3], id[4]);
    if (NoFlashAnswered(id)) {
        return false;
    }
    std::memset(ctx.ReadBuffer.data, 0, 2048);

    std::optional<OpenedImage> image = SelectCodeImage(ctx, id, style.order);
    if (!image) {
        return false;
    }
    if (style.order == ImageOrder::Standard && image->image->row >= 6) {
        ctx.out.Write("5");
    }
    const std::size_t offset = static_cast<std::size_t>(selector) * kSectionSize;
    if (!ReadSection(image->stream, offset, ctx.WriteBuffer.data)) {
        // Loading whatever the buffer held would put garbage into the controller's code RAM.
        ctx.out.Printf("\nThe file '%s' ends before its code section at %zx-%zx; nothing loaded\n",
                       image->image->file, offset, offset + kSectionSize - 1);
        return false;
    }

    // The code RAM takes the section only with the firmware switched off.
    if (!StepAnswered(ctx, devcmd::TurnOffISP(ctx.dev), "TurnOffISP", "the ISP code was not loaded.",
                      HowItFailed::Omitted)) {
        return false;
    }
    const bool written = WriteCodeRam(ctx, ctx.WriteBuffer.data);
    const bool loaded = (!style.verify || VerifyCodeRam(ctx)) && written;
    ctx.out.Write(style.doneMessage);
    if (!loaded) {
        // The caller ends its command on this: the last line says why.
        ctx.out.Write("\nThe ISP code was not loaded into the controller as written.\n");
    }
    return loaded;
}

}  // namespace

bool WriteCodeRam(Context& ctx, const std::uint8_t* section) {
    bool written = true;
    for (std::size_t k = 0; k < kSectionSize; k += kXdataPage) {
        written = devcmd::WriteXdata(ctx.dev, static_cast<std::uint16_t>(devcmd::xdata::kCodeRam + k),
                                     kXdataPage, {section + k, kXdataPage}) &&
                  written;
    }
    return written;
}

bool InitISP(Context& ctx, int selector) {
    return LoadSection(ctx, selector, kInitIsp);
}

bool RestartCodeLoadable(Context& ctx, const records::OptionOverrides& overrides) {
    const CodeImage& image = ChooseCodeImage(ctx.chipId, overrides, ImageOrder::Isp1);
    std::error_code ec;
    const auto status = std::filesystem::status(image.file, ec);
    if (!std::filesystem::exists(status)) {
        ctx.out.Write(image.openMessage);
        ctx.out.Write(image.missingMessage);
        return false;
    }
    const std::uintmax_t need = static_cast<std::uintmax_t>(kIsp1Selector + 1) * kSectionSize;
    const std::uintmax_t size =
        std::filesystem::is_regular_file(status) ? std::filesystem::file_size(image.file, ec) : 0;
    if (ec || size < need) {
        ctx.out.Printf(
            "\nThe file '%s' holds no restart code (its section at %x-%x): nothing erased, nothing "
            "written.\n",
            image.file, static_cast<unsigned>(need - kSectionSize), static_cast<unsigned>(need - 1));
        return false;
    }
    return true;
}

bool InitISP1(Context& ctx) {
    return LoadSection(ctx, kIsp1Selector, kInitIsp1);
}

}  // namespace tamflash::media
