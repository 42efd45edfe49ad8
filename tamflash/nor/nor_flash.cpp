// Programs the serial NOR flash that some drives boot from. The controller reaches the NOR only
// through a service program loaded into its code RAM; the NOR reads back through XDATA bank 1.
#include <array>
#include <cstring>

#include "devcmd/commands.h"
#include "devcmd/device_layout.h"
#include "tamflash/nor/nor_commands.h"
#include "tamflash/shared/buffer_support.h"
#include "tamflash/shared/failed_step.h"

namespace tamflash {

namespace xdata = devcmd::xdata;

namespace {

constexpr std::size_t kNorBufferSize = 0x10000;
using devcmd::kXdataPage;

constexpr const char* kServiceProgram = "W_NOR.bin";
constexpr std::size_t kServiceProgramBytes = 0x1000;

constexpr std::uint8_t kExternalRomBit = 0x04;
constexpr std::uint8_t kInternalRomFunction = 0x02;
constexpr std::uint8_t kInternalRomParameter = 0x10;

constexpr std::array<std::uint8_t, 4> kAcceptedNorId{0x7F, 0x7F, 0x1F, 0xA8};

constexpr std::uint32_t kNorWindow = 0x10000;  // NOR byte x reads at XDATA 0x10000 + x
constexpr std::uint32_t kEraseCheckEnd = 0xF000;
constexpr unsigned kDifferencesAllowed = 16;

constexpr const char* kImage = "us.bin";
constexpr std::uint16_t kSignaturePage = 0xFE00;
constexpr std::array<std::uint8_t, 4> kBootSignature{'U', 'S', 'B', 'D'};

constexpr int kMode0Program = 0;
constexpr int kMode1Erase = 1;
constexpr int kMode2Read = 2;

std::span<std::uint8_t> Page(Buffer& buffer, std::size_t offset) {
    return buffer.span().subspan(offset, kXdataPage);
}

// Loads the service program into code RAM and reports every byte that did not read back.
bool LoadServiceProgram(Context& ctx) {
    ctx.out.Printf(" open %s \n", kServiceProgram);
    std::ifstream file = OpenForReading(kServiceProgram);
    if (!file.is_open()) {
        ctx.out.Printf("The file '%s' was not opened\n", kServiceProgram);
        return false;
    }
    const std::size_t got = ReadUpTo(file, ctx.WriteBuffer.data, kServiceProgramBytes);
    if (got < kServiceProgramBytes) {
        // A cut-off program in code RAM would run into whatever follows it.
        ctx.out.Printf("The file '%s' holds %zx bytes, not the %zx of the NOR program\n", kServiceProgram,
                       got, kServiceProgramBytes);
        return false;
    }
    bool sent = true;
    for (std::size_t offset = 0; offset < kServiceProgramBytes && sent; offset += kXdataPage) {
        sent = devcmd::WriteXdata(ctx.dev, static_cast<std::uint16_t>(devcmd::xdata::kCodeRam + offset),
                                  kXdataPage, Page(ctx.WriteBuffer, offset))
                   .Answered();
    }
    for (std::size_t offset = 0; offset < kServiceProgramBytes && sent; offset += kXdataPage) {
        sent = devcmd::ReadXdata(ctx.dev, static_cast<std::uint32_t>(devcmd::xdata::kCodeRam + offset),
                                 Page(ctx.ReadBuffer, offset), 0, false)
                   .Answered();
    }
    if (!sent) {
        // Without the service program the NOR commands would run whatever code RAM holds.
        ctx.out.Printf("\n%s did not reach the controller: the NOR was not touched; run the command again\n",
                       kServiceProgram);
        return false;
    }
    for (std::size_t i = 0; i < kServiceProgramBytes; ++i) {
        if (ctx.ReadBuffer[i] != ctx.WriteBuffer[i]) {
            ctx.out.Printf("\nError WriteXdata %zx=%x ", i, ctx.ReadBuffer[i]);
            ctx.Fail();
        }
    }
    ctx.out.Write("ISP Bank 9 WriteXdata done\n");
    return true;
}

bool NorIdAccepted(Context& ctx) {
    ctx.out.Write("NOR_RID\n");
    if (!devcmd::NOR_RID(ctx.dev, ctx.ReadBuffer.span(), true)) {
        ctx.out.Write("\nThe NOR did not answer NOR_RID: the NOR was not touched\n");
        return false;
    }
    if (!std::equal(kAcceptedNorId.begin(), kAcceptedNorId.end(), ctx.ReadBuffer.data)) {
        ctx.out.Write("unkonw\tNOR flash ID!!\n");
        return false;
    }
    return true;
}

enum class EraseCheck { Clean, FewErrors, Failed, Unread };

// Reads one 512-byte page of the NOR through bank 1 into the start of ReadBuffer; says so when
// the read failed, so that no old buffer contents stand in for the NOR.
bool ReadNorPage(Context& ctx, std::uint32_t address) {
    if (devcmd::ReadXdata(ctx.dev, kNorWindow + address, ctx.ReadBuffer.span(), 0, false)) {
        return true;
    }
    ctx.out.Printf("\nThe NOR page at %x could not be read back", static_cast<unsigned>(address));
    return false;
}

// Reads the erased area back. After more than 16 bytes that are not 0xFF a recognisable test
// page is written behind the last page checked, for the bench to look at.
EraseCheck CheckErase(Context& ctx) {
    unsigned errors = 0;
    for (std::uint32_t offset = 0; offset < kEraseCheckEnd; offset += kXdataPage) {
        if (!ReadNorPage(ctx, offset)) {
            ctx.out.Write(": the erase is not checked and nothing was programmed\n");
            return EraseCheck::Unread;
        }
        for (std::size_t i = 0; i < kXdataPage; ++i) {
            if (ctx.ReadBuffer[i] != 0xFF) {
                ctx.out.Printf("A%x=R %x,NOR_Erase Error\n", static_cast<unsigned>(offset + i),
                               ctx.ReadBuffer[i]);
                ++errors;
            }
        }
        ctx.out.Printf("\rNOR_Erase %x", offset + kXdataPage);
        if (errors > kDifferencesAllowed) {
            const auto testPage = static_cast<std::uint16_t>(offset + kXdataPage);
            ctx.out.Printf("\nNOR_Write %x", testPage);
            for (std::size_t i = 0; i < kXdataPage; ++i) {
                ctx.WriteBuffer[i] = static_cast<std::uint8_t>(i + 4);
            }
            ctx.WriteBuffer[0] = 0x55;
            ctx.WriteBuffer[1] = 0x66;
            devcmd::ContinueRegardless(devcmd::NOR_Write(ctx.dev, testPage, Page(ctx.WriteBuffer, 0)),
                                       "diagnostic write on a path that already failed");
            return EraseCheck::Failed;
        }
    }
    ctx.out.Write(errors == 0 ? ",NOR_Erase Ok!!\n" : ",NOR_Erase Error!!\n");
    return errors == 0 ? EraseCheck::Clean : EraseCheck::FewErrors;
}

struct ImageWrite {
    std::uint32_t end = 0;  // bytes written, a multiple of 512
    bool failed = false;    // a page write was not accepted
};

// Writes the image page by page at its own NOR address. A last piece shorter than a page is not
// written, and the page at 0xFE00 is left to the boot signature: a NOR page is programmed once
// between erases, since a second write only clears bits and would mix the two.
ImageWrite WriteImage(Context& ctx, std::ifstream& file) {
    ImageWrite result;
    for (std::uint32_t& address = result.end; address < kSignaturePage; address += kXdataPage) {
        const std::size_t got = ReadUpTo(file, ctx.WriteBuffer.data + address, kXdataPage);
        if (got < kXdataPage) {
            if (got > 0) {
                ctx.out.Printf("\n%s: the last %zx bytes do not fill a page and are not written", kImage,
                               got);
            }
            return result;
        }
        ctx.out.Write(",NOR_Write start");
        if (!devcmd::NOR_Write(ctx.dev, static_cast<std::uint16_t>(address),
                               Page(ctx.WriteBuffer, address))) {
            result.failed = true;
            return result;
        }
        ctx.out.Printf("\rNOR_Write address=%4x,i=%2x", address, 1u);
    }
    const std::size_t last = ReadUpTo(file, ctx.WriteBuffer.data + kSignaturePage, kXdataPage);
    if (last == kXdataPage) {
        ctx.out.Printf("\n%s: the page at %x gives way to the boot signature", kImage, kSignaturePage);
    } else if (last > 0) {
        ctx.out.Printf("\n%s: the last %zx bytes do not fill a page and are not written", kImage, last);
    }
    if (file.peek() != std::ifstream::traits_type::eof()) {
        ctx.out.Printf("\n%s: the bytes past 64 KB are not written", kImage);
    }
    return result;
}

// Reads back every written page; false when any byte differs (at once from the eighteenth).
bool VerifyImage(Context& ctx, std::uint32_t end) {
    unsigned differences = 0;
    for (std::uint32_t address = 0; address < end; address += kXdataPage) {
        if (!ReadNorPage(ctx, address)) {
            ctx.out.Write(
                ": the image is not verified and the boot signature is not written; run -nor again\n");
            return false;
        }
        for (std::size_t k = 0; k < kXdataPage; ++k) {
            const std::uint8_t written = ctx.WriteBuffer[address + k];
            const std::uint8_t read = ctx.ReadBuffer[k];
            if (written == read) {
                continue;
            }
            ctx.out.Printf("Addr(%4x) W=%2x,R=%2x,Error\n", static_cast<unsigned>(address + k), written,
                           read);
            if (differences++ > kDifferencesAllowed) {
                return false;
            }
        }
        ctx.out.Printf("\rReadXdata address=%4x,", address);
    }
    if (differences > 0) {
        ctx.out.Write(",NOR_Write Error\n");
        return false;
    }
    return true;
}

// Writes the boot signature page and reads it back: the controller boots from the NOR only when
// the whole signature is there.
bool WriteBootSignature(Context& ctx) {
    std::memset(ctx.WriteBuffer.data, 0, kXdataPage);
    std::copy(kBootSignature.begin(), kBootSignature.end(),
              ctx.WriteBuffer.data + kXdataPage - kBootSignature.size());
    if (!devcmd::NOR_Write(ctx.dev, kSignaturePage, Page(ctx.WriteBuffer, 0))) {
        ctx.out.Printf(
            "\nThe boot signature page (%x) was not written: the drive will not boot from the "
            "NOR; run -nor again\n",
            kSignaturePage);
        return false;
    }
    if (!ReadNorPage(ctx, kSignaturePage)) {
        ctx.out.Write(": the boot signature is not confirmed; run -nor again\n");
        return false;
    }
    unsigned differences = 0;
    for (std::size_t k = 0; k < kXdataPage; ++k) {
        if (ctx.ReadBuffer[k] != ctx.WriteBuffer[k]) {
            ctx.out.Printf("Addr(%4x) W=%2x,R=%2x,Error\n", static_cast<unsigned>(kSignaturePage + k),
                           ctx.WriteBuffer[k], ctx.ReadBuffer[k]);
            ++differences;
        }
    }
    if (differences > 0) {
        ctx.out.Write(",NOR_Write Error\n");
        return false;
    }
    ctx.out.Write(",NOR_Write ok\n");
    return true;
}

bool ProgramImage(Context& ctx) {
    ctx.out.Printf(" open %s \n", kImage);
    std::ifstream file = OpenForReading(kImage);
    if (!file.is_open()) {
        ctx.out.Printf("The file '%s' was not opened\n", kImage);
        return false;
    }
    if (devcmd::ReadXdata(ctx.dev, xdata::kRomStatus, ctx.ReadBuffer.span(), 0, false)) {
        ctx.out.Printf("\n0x1070=%x,%x\n", ctx.ReadBuffer[0], ctx.ReadBuffer[1]);
    }
    const ImageWrite written = WriteImage(ctx, file);
    file.close();
    if (written.failed) {
        ctx.out.Printf(
            "\nThe NOR page at %x was not written: the NOR holds no complete image and no boot "
            "signature; run -nor again\n",
            static_cast<unsigned>(written.end));
        return false;
    }
    ctx.out.Write("\nNOR_Write ok");
    if (written.end == 0) {
        // A boot signature over an empty NOR would make the controller boot nothing.
        ctx.out.Printf("\n%s holds no complete page: no boot signature written\n", kImage);
        return false;
    }
    return VerifyImage(ctx, written.end) && WriteBootSignature(ctx);
}

}  // namespace

bool ProgramNorFlash(Context& ctx, int mode) {
    if (mode != kMode0Program && mode != kMode1Erase && mode != kMode2Read) {
        ctx.out.Printf("\nNOR mode %d is not known\n", mode);
        return false;
    }
    FreshBuffer(ctx, ctx.WriteBuffer, kNorBufferSize);
    FreshBuffer(ctx, ctx.ReadBuffer, kNorBufferSize);
    if (!devcmd::ReadXdata(ctx.dev, xdata::kRomMode, ctx.ReadBuffer.span(), 0, false)) {
        // Where the controller runs from is unknown: loading code RAM now could stop it.
        ctx.out.Write("\nXDATA 1071 could not be read: the NOR was not touched\n");
        return false;
    }
    if ((ctx.ReadBuffer[0] & kExternalRomBit) != 0) {
        ctx.out.Write("Switch to Internal ROM mode.\n");
        // Loading code RAM while the controller runs from the NOR could stop it.
        if (!StepAnswered(ctx, devcmd::ISPControl(ctx.dev, kInternalRomFunction, kInternalRomParameter),
                          "ISPControl", "the controller still runs from its NOR; the NOR was not touched.",
                          HowItFailed::Omitted)) {
            return false;
        }
    }
    if (!LoadServiceProgram(ctx) || !NorIdAccepted(ctx)) {
        return false;
    }
    ctx.out.Printf(",mode=%x\n", static_cast<unsigned>(mode));
    if (mode == kMode2Read) {
        return devcmd::ReadXdata(ctx.dev, kNorWindow, ctx.ReadBuffer.span(), kXdataPage, true).Answered();
    }
    if (!devcmd::NOR_Erase(ctx.dev)) {
        ctx.out.Write("\nNOR_Erase failed: the NOR is not erased and nothing was programmed\n");
        return false;
    }
    const EraseCheck erase = CheckErase(ctx);
    if (erase == EraseCheck::Failed || erase == EraseCheck::Unread) {
        return false;  // the NOR did not erase: nothing is programmed
    }
    if (mode == kMode1Erase) {
        return erase == EraseCheck::Clean;
    }
    return ProgramImage(ctx);
}

}  // namespace tamflash
