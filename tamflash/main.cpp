// The console tool: one drive, one command switch, one run.
#include "devcmd/output.h"
#include "platform/clock.h"
#include "tamflash/console_io.h"
#include "tamflash/run.h"

int main(int argc, char** argv) {
    tamflash::StdinSource input;
    tamflash::Context ctx(devcmd::StdoutSink(), input, platform::SystemClock());
    ctx.words.assign(argv, argv + argc);
    const int status = tamflash::Run(ctx, tamflash::HostEnvironment());
    ctx.out.Flush();
    return status;
}
