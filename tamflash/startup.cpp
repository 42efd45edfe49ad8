#include "tamflash/startup.h"

#include <string>

#include "devcmd/commands.h"
#include "devcmd/device_layout.h"
#include "devcmd/device_settings.h"
#include "devcmd/diagnostics.h"
#include "devcmd/inquiry_reply.h"
#include "platform/host_volume.h"
#include "tamflash/write_guard.h"

namespace tamflash {

namespace {

// The INQUIRY reply bytes that name the generation, and what each pair means.
constexpr std::size_t kGenerationByteA = 43;
constexpr std::size_t kGenerationByteB = 45;
struct Generation {
    char byteA;
    char byteB;
    std::uint8_t version;
    const char* line;  // printed by the first identification only
};
constexpr Generation kGenerations[] = {
    {'3', '1', 1, "\nFW_R713_A1BA"},
    {'5', '0', 4, "\nFW_R715_A0AA"},
};

// Byte ranges of the INQUIRY reply printed by the identifications.
struct Field {
    std::size_t first;
    std::size_t count;
};
constexpr Field kVendor{8, 8};
constexpr Field kProduct{16, 16};
// Version0 is the first group of the version text, Version1 the other three.
constexpr std::size_t kVersion1 = devcmd::inquiry::kVersionText + devcmd::inquiry::kVersionGroup;

constexpr int kReadinessAttempts = 10;

// The bytes the start-up INQUIRY asks for; what lies beyond them in the data area is not the reply.
constexpr std::size_t kInquiryReplyLength = 80;

// The XDATA byte whose bit 2 tells the external ROM mode.
constexpr std::uint8_t kExternRomBit = 0x04;

std::span<const std::uint8_t> InquiryReply(const Context& ctx) {
    return ctx.dev.buffered.Data;
}

// Each byte as "%c" would print it: NUL bytes included.
void PrintBytes(Context& ctx, std::span<const std::uint8_t> reply, Field field) {
    const auto bytes = reply.subspan(field.first, field.count);
    ctx.out.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

const Generation* FindGeneration(std::span<const std::uint8_t> inquiry) {
    if (inquiry.size() <= kGenerationByteB) {
        return nullptr;
    }
    for (const Generation& g : kGenerations) {
        if (inquiry[kGenerationByteA] == static_cast<std::uint8_t>(g.byteA) &&
            inquiry[kGenerationByteB] == static_cast<std::uint8_t>(g.byteB)) {
            return &g;
        }
    }
    return nullptr;
}

// Reallocate hands out cleared buffers.
void ReallocateZeroed(Context& ctx, Buffer& buffer, std::size_t size) {
    ctx.Reallocate(buffer, size);
}

}  // namespace

void AllocateStartupBuffers(Context& ctx) {
    ctx.dev.sectorSize = kStartupSectorSize;
    ReallocateZeroed(ctx, ctx.WriteBuffer, kStartupTransferBufferSize);
    ReallocateZeroed(ctx, ctx.ReadBuffer, kStartupTransferBufferSize);
    ReallocateZeroed(ctx, ctx.VerifyBuffer, ctx.dev.sectorSize);
}

bool OpenDrive(Context& ctx, const VolumeOpener& open) {
    const std::string& drive = ctx.words.at(1);
    platform::OpenResult opened = open(drive);
    if (!opened.volume) {
        ctx.out.Printf("Error opening %s. Error: %d\n", drive.c_str(), static_cast<int>(opened.lastError));
        // The opener's own line (a bench that is not there, a bench file) says more than the code.
        if (!opened.detail.empty()) {
            ctx.out.Printf("%s\n", opened.detail.c_str());
            return false;
        }
        devcmd::PrintSystemError(ctx.out, opened.lastError);
        if (const std::string advice = platform::HostVolumeAdvice(drive, opened.lastError); !advice.empty()) {
            ctx.out.Printf("%s\n", advice.c_str());
        }
        return false;
    }
    ctx.volume = std::move(opened.volume);
    ctx.dev.volume = ctx.volume.get();
    ctx.dev.out = &ctx.out;
    if (ctx.dev.settings == nullptr) {
        ctx.dev.settings = &devcmd::CurrentDeviceSettings();
    }
    return true;
}

void IdentifyGeneration(Context& ctx) {
    const bool answered = devcmd::Inquiry(ctx.dev).Answered();
    const auto reply = InquiryReply(ctx);
    NoteIdentification(ctx, answered ? reply.first(kInquiryReplyLength) : reply.first(0));
    if (const Generation* g = FindGeneration(reply)) {
        ctx.dev.bFW_Version = g->version;
        ctx.out.Write(g->line);
    }
    ctx.out.Printf(",bFW_Version=%x\n", static_cast<unsigned>(ctx.dev.bFW_Version));
    PrintBytes(ctx, reply, kVendor);
}

void PollReadiness(Context& ctx) {
    int failures = 0;
    while (failures < kReadinessAttempts && !devcmd::TestUnitReady(ctx.dev).Delivered()) {
        ++failures;
    }
    ctx.out.Printf("\nTestUnitReady,time=%x", static_cast<unsigned>(failures));
}

bool IdentifyAgain(Context& ctx) {
    if (!devcmd::Inquiry(ctx.dev)) {
        ctx.out.Write(
            "\nInquiry failed: the drive was not identified, so nothing was done; check the drive and run "
            "again.\n");
        return false;
    }
    const auto reply = InquiryReply(ctx);
    ctx.out.Write("\nVendor Name = ");
    PrintBytes(ctx, reply, kVendor);
    ctx.out.Write("\nProduct Name = ");
    PrintBytes(ctx, reply, kProduct);
    ctx.out.Write("\nVersion0 = ");
    devcmd::inquiry::WriteVersionText(ctx.out, reply, devcmd::inquiry::kVersionText, kVersion1, " ");
    ctx.out.Write("\nVersion1 = ");
    devcmd::inquiry::WriteVersionText(ctx.out, reply, kVersion1, devcmd::inquiry::kVersionTextEnd, " ");
    // Same rule as at start-up: a reply that names no generation leaves the value as it is.
    if (const Generation* g = FindGeneration(reply)) {
        ctx.dev.bFW_Version = g->version;
    }
    ctx.out.Printf("\n bFW_Version=%x", static_cast<unsigned>(ctx.dev.bFW_Version));

    ReallocateZeroed(ctx, ctx.ReadBuffer, kIdentifiedReadBufferSize);
    if (!devcmd::ReadXdata(ctx.dev, devcmd::xdata::kRomMode, ctx.ReadBuffer.span(), 1, false)) {
        // The read's own report is on screen; a mode guessed from an unread buffer would mislead.
        ctx.out.Write(",ROM Mode unknown (XDATA read failed)\n");
        return true;
    }
    ctx.out.Write((ctx.ReadBuffer[0] & kExternRomBit) != 0 ? ",Extern ROM Mode\n" : ",Internal ROM Mode\n");
    return true;
}

}  // namespace tamflash
