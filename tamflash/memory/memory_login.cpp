// "-login": the status report, logout, login, and the code exchange by which the program shows
// the controller that it holds the application's side of the shared computation.
#include <algorithm>
#include <random>

#include "devcmd/commands.h"
#include "devcmd/diagnostics.h"
#include "tamflash/arguments.h"
#include "tamflash/memory/memory_commands.h"
#include "tamflash/memory/memory_testable.h"
#include "tamflash/records/login_response.h"
#include "tamflash/shared/buffer_support.h"

namespace tamflash {

namespace {

constexpr std::size_t kLoginBufferSize = 0x10000;
using devcmd::kXdataPage;
constexpr std::size_t kModeByte1 = 7;  // Login takes its CDB bytes 7 and 8 from these
constexpr std::size_t kModeByte2 = 8;
constexpr std::uint8_t kLogout = 0;
constexpr std::uint8_t kLogin = 1;
constexpr std::size_t kResponseShown = 23;
constexpr std::size_t kOutcomeByte = 22;  // of the controller's answer: 0 when the codes matched

// The exchange areas dumped after the login, in order, with their titles.
struct ExchangeArea {
    const char* title;
    std::uint16_t address;
    std::uint16_t bytes;
};
constexpr ExchangeArea kExchangeAreas[] = {
    {"\n0x8E00 CCode=\n", xdata::kLoginChallenge, 96},
    {"\n0x8A00 EncryptFW=\n", xdata::kLoginEncryptFw, 256},
    {"\n0x8C00 AP_DeCCode=\n", xdata::kLoginResponse, 96},
    {"\n0x8800 DeCCode=\n", xdata::kLoginDecoded, 96},
};

bool SendLogin(Context& ctx, std::uint8_t mode) {
    ctx.ReadBuffer[kModeByte1] = mode;
    ctx.ReadBuffer[kModeByte2] = mode;
    return devcmd::Login(ctx.dev, ctx.ReadBuffer.span()).Answered();
}

// A step of the exchange that the drive did not complete: no verdict can be given.
void ReportIncomplete(Context& ctx, const char* step) {
    ctx.out.Printf(
        "\n****Error: %s failed, the exchange with the drive is incomplete. Check the drive and run the "
        "command again.\n",
        step);
    ctx.Fail();
}

void LogInOrOut(Context& ctx, std::uint8_t mode) {
    const bool answered = SendLogin(ctx, mode);
    std::fill_n(ctx.ReadBuffer.data, kXdataPage, 0);
    if (!answered) {
        ReportIncomplete(ctx, "Login");
        return;
    }
    ctx.out.Write("\nSuccess");
    ctx.Succeed();
}

void ExchangeCodes(Context& ctx, const RandomFill& random) {
    // The challenge: random bytes closed by the check byte the controller verifies.
    const auto challenge = ctx.WriteBuffer.span().first(kXdataPage);
    random(challenge.first(kXdataPage - 1));
    challenge[kXdataPage - 1] = records::LoginCheckByte(challenge.first<kXdataPage - 1>(),
                                                        devcmd::SettingsOf(ctx.dev).loginCheckAddend);
    ctx.out.Printf("\nSPTI CCode index=%x\n", challenge[0]);
    devcmd::HexDump(ctx.out, challenge.data(), kXdataPage);

    if (!devcmd::WriteFIFO(ctx.dev, xdata::kLoginChallenge, kXdataPage, challenge)) {
        ReportIncomplete(ctx, "the challenge write");
        return;
    }
    if (!devcmd::ReadXdata(ctx.dev, xdata::kLoginChallenge, ctx.ReadBuffer.span(), 0, false)) {
        ReportIncomplete(ctx, "the challenge read");
        return;
    }

    records::ComputeLoginResponse(ctx.out, ctx.ReadBuffer.span(), ctx.WriteBuffer.span(),
                                  devcmd::SettingsOf(ctx.dev));
    ctx.out.Write("\nSPTI AP DeCCode=\n");
    devcmd::HexDump(ctx.out, ctx.ReadBuffer.data, kResponseShown);

    random(ctx.ReadBuffer.span().subspan(kResponseShown, kXdataPage - kResponseShown));
    if (!devcmd::WriteFIFO(ctx.dev, xdata::kLoginResponse, kXdataPage,
                           ctx.ReadBuffer.span().first(kXdataPage))) {
        ReportIncomplete(ctx, "the answer write");
        return;
    }
    if (!SendLogin(ctx, kLogin)) {
        ReportIncomplete(ctx, "Login");
        return;
    }

    bool outcomeRead = false;
    for (const ExchangeArea& area : kExchangeAreas) {
        ctx.out.Write(area.title);
        outcomeRead =
            devcmd::ReadXdata(ctx.dev, area.address, ctx.ReadBuffer.span(), area.bytes, true).Answered();
    }
    // The verdict is in the last area read; without it there is none.
    if (!outcomeRead) {
        ReportIncomplete(ctx, "the outcome read");
        return;
    }
    ctx.out.Write(ctx.ReadBuffer[kOutcomeByte] == 0 ? "\nSuccess" : "\n****Error");
    ctx.Conclude(ctx.ReadBuffer[kOutcomeByte] == 0);
}

}  // namespace

RandomFill SystemRandomFill() {
    return [](std::span<std::uint8_t> bytes) {
        // A fresh, unpredictable challenge each run: a fixed sequence would let a recorded
        // exchange be replayed.
        std::random_device device;
        std::uniform_int_distribution<unsigned> byte(0, 0xFF);
        for (std::uint8_t& b : bytes) {
            b = static_cast<std::uint8_t>(byte(device));
        }
    };
}

void RunLogin(Context& ctx, const RandomFill& random) {
    FreshBuffer(ctx, ctx.WriteBuffer, kLoginBufferSize);
    FreshBuffer(ctx, ctx.ReadBuffer, kLoginBufferSize);
    if (!devcmd::ReadSpace2(ctx.dev, 0, ctx.WriteBuffer.span(), false)) {
        ctx.out.Write(
            "\nReadSpace2 was not answered: nothing was sent. Check the drive and run the command again.\n");
        ctx.Fail();
        return;
    }
    ctx.out.Write("\nReportStatus");
    if (!devcmd::ReportStatus(ctx.dev, ctx.ReadBuffer.span())) {
        ctx.out.Write(
            "\nReportStatus was not answered: nothing was sent. Check the drive and run the command "
            "again.\n");
        ctx.Fail();
        return;
    }
    ctx.out.Printf("\nReportStatus=%x", ctx.ReadBuffer[0]);
    ctx.Succeed();  // the status is the readout; a mode below decides again
    if (!HasWord(ctx, kFirstValue)) {
        return;
    }
    const std::string& mode = ctx.words[kFirstValue];
    // Tested in this order: "10" logs out.
    if (mode.find('0') != std::string::npos) {
        LogInOrOut(ctx, kLogout);
    } else if (mode.find('1') != std::string::npos) {
        LogInOrOut(ctx, kLogin);
    } else if (mode.find('2') != std::string::npos) {
        ExchangeCodes(ctx, random);
    } else {
        ctx.out.Write("\nSuccess");
        ctx.Succeed();
    }
}

}  // namespace tamflash
