// usbbridge: one bench drive as a USB mass-storage device for QEMU's usb-redir. It listens on a
// socket, serves the one connection until the VM closes it, and follows the drive's plug state
// at the bench (pulled out: disconnected; plugged in: connected again).
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>

#include "sim/bench.h"
#include "sim/bench_drives.h"
#include "sim/machine/machine_layout.h"
#include "sim/machine/machine_model.h"
#include "sim/usbbridge/bulk_only.h"
#include "sim/usbbridge/redir_device.h"
#include "sim/usbbridge/unix_listener.h"

namespace {

constexpr int kPlugPollMs = 250;

// A bench without a USB machine has every drive plugged in.
bool Plugged(const std::filesystem::path& bench, char letter) {
    std::error_code ec;
    if (!std::filesystem::exists(bench / sim::machine::kMachineFile, ec)) {
        return true;
    }
    std::string error;
    for (const auto& d : sim::ListDrives(bench, error)) {
        if (d.letter == letter) {
            return d.plugged;
        }
    }
    return false;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "usbbridge: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Presents one bench drive as a USB mass-storage device over usbredir"};
    std::string benchDir;
    std::string letterText;
    std::string socketPath;
    app.add_option("--bench", benchDir, "bench directory")->required();
    app.add_option("--drive", letterText, "the drive's letter")->required();
    app.add_option("--socket", socketPath, "socket to listen on (QEMU connects)")->required();
    CLI11_PARSE(app, argc, argv);

    const std::filesystem::path bench(benchDir);
    const char letter = letterText.size() == 1 ? sim::NormalizeLetter(letterText[0]) : 0;
    std::string error;
    auto description = sim::LoadBench(bench, error);
    if (!description) {
        return Fail(error);
    }
    const sim::BenchDriveEntry* entry = letter != 0 ? description->FindByLetter(letter) : nullptr;
    if (entry == nullptr) {
        return Fail("no drive " + letterText + " at the bench");
    }
    auto drive = sim::OpenBenchDrive(bench, *entry, error);
    if (!drive) {
        return Fail(error);
    }
    const auto lockPath = sim::DriveLockPath(bench, *entry);
    sim::usbbridge::BulkOnly bot(static_cast<std::uint8_t>(entry->config.UnitCount() - 1),
                                 [&](const sim::Request& request) {
                                     // Other bench programs may use the drive between requests.
                                     sim::FileLock lock(lockPath);
                                     return drive->Execute(request);
                                 });
    sim::usbbridge::DeviceIdentity identity;
    identity.vendorId = sim::machine::kDriveVendor;
    identity.productId = sim::machine::kDriveProduct;
    identity.manufacturer = "Generic";
    identity.product = std::string(sim::ModelName(entry->config.model)) + " USB Flash Disk";
    identity.serial = entry->serial;

    const int listener = sim::usbbridge::ListenAt(socketPath, error);
    if (listener < 0) {
        return Fail(error);
    }
    const int fd = sim::usbbridge::AcceptOne(listener, error);
    if (fd < 0) {
        return Fail(error);
    }
    std::fprintf(stderr, "usbbridge: drive %c connected to %s\n", letter, socketPath.c_str());
    sim::usbbridge::RedirDevice device(fd, identity, bot);
    device.SetConnected(Plugged(bench, letter));
    for (;;) {
        if (!device.Flush()) {
            break;
        }
        const int ready = sim::usbbridge::WaitReadable(fd, false, kPlugPollMs);
        if (ready < 0) {
            break;
        }
        if (ready > 0 && !device.Read()) {
            break;
        }
        device.SetConnected(Plugged(bench, letter));
    }
    device.Flush();
    return 0;
}
