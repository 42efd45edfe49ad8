// Placeholder bodies until this group of commands is built.
#include "tamflash/commands.h"

namespace tamflash {

void RunCounterMonitor(Context& ctx) {
    ReportNotBuilt(ctx, "-T1");
}

void RunCodeMemoryCompare(Context& ctx) {
    ReportNotBuilt(ctx, "-T2");
}

void RunXdataDump(Context& ctx) {
    ReportNotBuilt(ctx, "-5");
}

void RunWriteFifo(Context& ctx) {
    ReportNotBuilt(ctx, "-WFIFO");
}

void RunCheckRam(Context& ctx) {
    ReportNotBuilt(ctx, "-checkram");
}

void RunTimingRefresh(Context& ctx) {
    ReportNotBuilt(ctx, "-1");
}

void RunAutoRunAndPortStatus(Context& ctx) {
    ReportNotBuilt(ctx, "-P3");
}

void RunWriteProtectSwitch(Context& ctx) {
    ReportNotBuilt(ctx, "-swwp");
}

void RunLogin(Context& ctx) {
    ReportNotBuilt(ctx, "-login");
}

void RunReadCapacity(Context& ctx) {
    ReportNotBuilt(ctx, "-rc");
}

}  // namespace tamflash
