#include "platform/interrupt.h"

#include <csignal>

namespace platform {

namespace {
// A signal handler can only reach a static object, and may only store to a sig_atomic_t.
volatile std::sig_atomic_t interruptSeen = 0;

extern "C" void NoteInterrupt(int signal) {
    interruptSeen = 1;
    // Some hosts reset the handling to the default before calling a handler: stay armed.
    std::signal(signal, NoteInterrupt);
}
}  // namespace

InterruptWatch::InterruptWatch() {
    interruptSeen = 0;
    previous_ = std::signal(SIGINT, NoteInterrupt);
}

InterruptWatch::~InterruptWatch() {
    std::signal(SIGINT, previous_ == SIG_ERR ? SIG_DFL : previous_);
}

bool InterruptWatch::Requested() {
    return interruptSeen != 0;
}

}  // namespace platform
