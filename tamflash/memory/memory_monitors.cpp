// The two commands that poll until the user presses Ctrl-C: the backup ISP counter monitor
// ("-T1") and the AutoRun flag with its port status poll ("-P3").
#include "devcmd/byte_order.h"
#include "devcmd/commands.h"
#include "tamflash/arguments.h"
#include "tamflash/memory/memory_commands.h"
#include "tamflash/memory/memory_testable.h"
#include "tamflash/shared/buffer_support.h"

namespace tamflash {

namespace {

using devcmd::kXdataPage;
constexpr std::size_t kPortStatusBytes = 34;
constexpr std::uint16_t kCounterNearWrap = 0xEFF0;  // above it a reading keeps its own line
constexpr std::uint32_t kTickSliceMs = 1;           // how finely the pass wait looks at the clock

// Ends the progress line so the shell prompt starts on a line of its own.
void ReportStopped(Context& ctx) {
    ctx.out.Write("\nStopped by Ctrl-C.\n");
    ctx.SucceedIfAnswered();  // a monitor runs until stopped
    ctx.out.Flush();
}

// Waits until more than `ms` milliseconds have passed since `start`. False when the user asked
// to stop meanwhile.
bool WaitSince(Context& ctx, platform::StopRequest& stop, std::uint32_t start, std::uint32_t ms) {
    // Unsigned difference: correct across the wrap of the tick counter.
    while (ctx.clock.TickMs() - start <= ms) {
        if (stop.Requested()) {
            return false;
        }
        ctx.clock.SleepMs(kTickSliceMs);
    }
    return !stop.Requested();
}

}  // namespace

void RunCounterMonitor(Context& ctx, platform::StopRequest& stop) {
    const std::uint16_t address =
        ctx.dev.bFW_Version == 1 ? xdata::kBackupIspCounterGen1 : xdata::kBackupIspCounter;
    EnsureBuffer(ctx, ctx.ReadBuffer, kXdataPage);
    for (;;) {
        const std::uint32_t passStart = ctx.clock.TickMs();
        if (!WaitSince(ctx, stop, passStart, kCounterPassMs)) {
            ReportStopped(ctx);
            return;
        }
        if (!devcmd::ReadXdata(ctx.dev, address, ctx.ReadBuffer.span(), 0, false)) {
            ctx.out.Printf("\nBackUp_ISP counter(%x) got no answer: monitoring stopped.\n", address);
            ctx.Fail();
            return;
        }
        const std::uint16_t value = devcmd::Be16(ctx.ReadBuffer.data);
        ctx.out.Printf("\rBackUp_ISP counter(%x)=%4xH(%4d)", address, value, value);
        if (value > kCounterNearWrap) {
            ctx.out.Write("\n");
        }
        ctx.out.Flush();
    }
}

void RunAutoRunAndPortStatus(Context& ctx, platform::StopRequest& stop) {
    if (!RequireWords(ctx, kFirstValue, "1 flag (set bHide_AutoRun) or 0 (poll the port status)")) {
        return;
    }
    EnsureBuffer(ctx, ctx.ReadBuffer, kXdataPage);
    if (ctx.words[kFirstValue].find('1') != std::string::npos) {
        if (!RequireWords(ctx, kSecondValue, "1 flag")) {
            return;
        }
        ctx.ReadBuffer[0] = static_cast<std::uint8_t>(WordAsHex(ctx, kSecondValue));
        ctx.out.Printf("\nbMediaChange set bHide_AutoRun=%x", ctx.ReadBuffer[0]);
        if (!devcmd::SetHideAutoRun(ctx.dev, ctx.ReadBuffer.span())) {
            // The buffer still holds the value asked for, not an answer.
            ctx.out.Write(
                ",SetHideAutoRun failed: the drive did not answer, bHide_AutoRun is unknown. Check the drive "
                "and "
                "run again.\n");
            ctx.Fail();
            return;
        }
        ctx.out.Printf(",return bHide_AutoRun=%x\n", ctx.ReadBuffer[0]);
        ctx.Succeed();
        return;
    }
    for (std::uint32_t pass = 0;; ++pass) {
        if (stop.Requested()) {
            ReportStopped(ctx);
            return;
        }
        if (!devcmd::GetPortStatus(ctx.dev, ctx.ReadBuffer.span().first(kPortStatusBytes))) {
            ctx.out.Write("\nThe port status got no answer: monitoring stopped.\n");
            ctx.Fail();
            return;
        }
        const std::uint8_t* reply = ctx.ReadBuffer.data;
        ctx.out.Printf("\r %x P3=%x,P0=%x,P1=%x,P2=%x", pass, reply[0], reply[1], reply[2], reply[3]);
        ctx.out.Flush();
        // A short pause keeps the poll from flooding the drive with requests.
        if (!WaitSince(ctx, stop, ctx.clock.TickMs(), kPortPollPauseMs)) {
            ReportStopped(ctx);
            return;
        }
    }
}

}  // namespace tamflash
