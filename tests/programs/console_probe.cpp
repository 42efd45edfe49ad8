// A windowed (WIN32-subsystem) program like quenview.exe, which has no console of its own: it takes
// its parent's console as the viewer does and writes one line to each stream.
#include <cstdio>
#include <iostream>

#include "platform/console_attach.h"

int main() {
    platform::UseParentConsole();
    std::cout << "console-probe-output" << std::endl;
    std::fprintf(stderr, "console-probe-errors\n");
    return 0;
}
