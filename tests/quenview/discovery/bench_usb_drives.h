#pragma once
// The small USB machine of the discovery tests with the bench's drives in this process behind its
// volumes: working controllers, each with its own recording volume.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <utility>

#include "tests/quenview/discovery/fake_usb_drives.h"
#include "tests/support/bench_drive_fixture.h"
#include "tests/support/request_names.h"

namespace qtest {

struct BenchUsbDrives : FakeUsbDrives {
    std::deque<testsupport::BenchDrive> benches;

    // A bench drive on `letter` behind its own USB device; returns the drive to set up.
    testsupport::BenchDrive& AddBenchDrive(const std::string& letter, const sim::DriveConfig& config = {}) {
        testsupport::BenchDrive& drive = benches.emplace_back(config);
        AddUsbDrive(letter, drive.volume);
        return drive;
    }
};

// INQUIRY as the bench answers it, with bytes 36-51 replaced by `tag`: a firmware the bench does
// not have.
inline void ShowModelTag(testsupport::BenchDrive& drive, std::string tag) {
    drive.volume.alterReply = [tag = std::move(tag)](const testsupport::SentRequest& r,
                                                     std::span<std::uint8_t> data) {
        if (testsupport::RequestName(r) == "Inquiry" && data.size() >= 52) {
            std::fill(data.begin() + 36, data.begin() + 52, std::uint8_t{0});
            std::copy(tag.begin(), tag.end(), data.begin() + 36);
        }
    };
}

}  // namespace qtest
