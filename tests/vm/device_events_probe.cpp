// Prints the device changes the viewer's event source reports on this machine, one line each
// ("arrival" or "removal"), for the number of seconds given (default 30), then exits.
// Run inside the test VM around an unplug and plug of a drive.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/usb_machine.h"

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    auto machine = platform::OpenHostUsbMachine();
    if (!machine) {
        std::fprintf(stderr, "device_events_probe: no host machine\n");
        return 1;
    }
    // Tells the script the source listens: events sent before this line may be missed.
    std::printf("listening\n");
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        for (const platform::DeviceChange change : machine->Events().Poll()) {
            std::printf("%s\n", change == platform::DeviceChange::Arrival ? "arrival" : "removal");
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}
