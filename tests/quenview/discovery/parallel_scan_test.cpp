// The scan probes drives side by side: its table is the one a scan of one drive after another
// makes, byte for byte, each drive gets the same requests, and a drive that hangs or goes away
// holds back only its own row.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "quenview/discovery/drive_scan.h"
#include "quenview/discovery/list_entry.h"
#include "sim/drive_volume.h"
#include "tests/quenview/discovery/bench_usb_drives.h"
#include "tests/quenview/discovery/stored_blocks.h"
#include "tests/support/request_names.h"

namespace {

using qtest::BenchUsbDrives;

// The benches of the discovery tests, built afresh for every scan.
struct Bench {
    const char* name;
    std::function<void(BenchUsbDrives&)> build;
};

void ProgrammedAndBlank(BenchUsbDrives& b) {
    testsupport::BenchDrive& e = b.AddBenchDrive("E");
    e.PutSector(64, qtest::MakeInfoBlock("VEND", "FLASH DISK", "SN42", 0x33, 0x11, 0x20));
    e.PutSector(67, qtest::MakeProductionRecord(23, 12, 1, {2, 0, 1, 9}, {1, 8, 1, 2, 50, 0}));
    b.AddBenchDrive("F");
}

void SixteenBlank(BenchUsbDrives& b) {
    for (const char* l : {"C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R"}) {
        b.AddBenchDrive(l);
    }
}

void SeventeenWithB(BenchUsbDrives& b) {
    SixteenBlank(b);
    b.AddBenchDrive("B");
}

void MixedProfilesAndAnUnknownFirmware(BenchUsbDrives& b) {
    b.AddBenchDrive("D", testsupport::BenchDrive::WithProfile("maker07"));
    qtest::ShowModelTag(b.AddBenchDrive("E"), "OTHER FIRMWARE");
    testsupport::BenchDrive& g = b.AddBenchDrive("G", testsupport::BenchDrive::WithProfile("hynix-mlc"));
    g.PutSector(128, qtest::MakeInfoBlock("MLC", "STICK", "S9", 0x21, 0, 0));
    b.AddBenchDrive("Z", testsupport::BenchDrive::WithProfile("small512"));
}

// An R740 with a card unit on the next letter: the unit takes its settings from its device's
// first unit.
struct TwoUnits {
    std::vector<std::unique_ptr<sim::DriveVolume>> units;
    std::vector<std::unique_ptr<testsupport::FakeVolume>> volumes;
    void operator()(BenchUsbDrives& b) {
        sim::DriveConfig config;
        config.model = sim::ControllerModel::R740;
        config.cardSectors = {32768};
        config.deviceTag = 7;
        testsupport::BenchDrive& drive = b.AddBenchDrive("E", config);
        drive.PutSector(64, qtest::MakeInfoBlock("TWIN", "DISK", "S1", 0x44, 0, 0));
        units.push_back(std::make_unique<sim::DriveVolume>(drive.Sim(), 1));
        volumes.push_back(std::make_unique<testsupport::FakeVolume>());
        volumes.back()->drive = units.back().get();
        b.machine.volumes["F"] = qtest::FakeMachine::Volume{volumes.back().get(), std::nullopt};
        b.AddBenchDrive("H");
    }
};

struct Scanned {
    std::array<quenview::DriveRecord, quenview::kMaxDrives> records;
    std::array<std::string, quenview::kMaxDrives> usbInstanceId, driverKey;
    std::uint8_t count = 0;
    std::vector<std::string> lines;
    std::vector<std::vector<std::string>> requests;  // per drive, in its own order
};

Scanned Scan(const std::function<void(BenchUsbDrives&)>& build, std::size_t workers) {
    BenchUsbDrives bench;
    build(bench);
    quenview::DriveTable table(bench.machine);
    Scanned s;
    s.count = table.RescanDrives(workers);
    s.records = table.records;
    s.usbInstanceId = table.usbInstanceId;
    s.driverKey = table.driverKey;
    for (std::size_t slot = 0; slot < s.count; ++slot) {
        s.lines.push_back(quenview::ListEntry(table.records[slot], false).value_or("(none)"));
    }
    for (const auto& d : bench.benches) {
        std::vector<std::string> lines;
        for (const auto& r : d.volume.sent) {
            lines.push_back(testsupport::RequestLine(r));
        }
        s.requests.push_back(lines);
    }
    return s;
}

TEST(ParallelScan, TableAndRequestsEqualTheScanOfOneDriveAtATime) {
    TwoUnits twoUnits;
    const Bench benches[] = {
        {"programmed and blank", ProgrammedAndBlank},  {"sixteen blank", SixteenBlank},
        {"seventeen, B left out", SeventeenWithB},     {"mixed profiles", MixedProfilesAndAnUnknownFirmware},
        {"R740 with a card unit", std::ref(twoUnits)},
    };
    for (const Bench& b : benches) {
        SCOPED_TRACE(b.name);
        const Scanned serial = Scan(b.build, 1);
        const Scanned parallel = Scan(b.build, quenview::kScanWorkers);
        ASSERT_GT(serial.count, 0);
        EXPECT_EQ(parallel.count, serial.count);
        EXPECT_EQ(parallel.lines, serial.lines);
        EXPECT_TRUE(parallel.records == serial.records);
        EXPECT_EQ(parallel.usbInstanceId, serial.usbInstanceId);
        EXPECT_EQ(parallel.driverKey, serial.driverKey);
        EXPECT_EQ(parallel.requests, serial.requests);
    }
}

TEST(ParallelScan, ADriveUnpluggedDuringTheScanIsLeftOutAndTheOthersStay) {
    const auto build = [](BenchUsbDrives& b) {
        ProgrammedAndBlank(b);
        b.AddBenchDrive("G");
        // G drops off after its third request: in the middle of its probe.
        b.benches.back().Sim().Media().removeAfter = 3;
        b.AddBenchDrive("H");
    };
    const Scanned serial = Scan(build, 1);
    const Scanned parallel = Scan(build, quenview::kScanWorkers);
    EXPECT_EQ(parallel.lines, serial.lines);
    EXPECT_TRUE(parallel.records == serial.records);
    std::vector<std::string> letters;
    for (std::size_t i = 0; i < parallel.count; ++i) {
        letters.push_back(parallel.records[i].letter);
    }
    EXPECT_EQ(letters, (std::vector<std::string>{"E", "F", "H"}));
}

TEST(ParallelScan, ADriveThatNeverAnswersHoldsBackOnlyItsOwnRow) {
    BenchUsbDrives bench;
    SixteenBlank(bench);
    // C (the first letter scanned) answers nothing until the test lets it fail, as a request
    // that runs into its time-out does.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bench.benches.front().volume.responder = [released](const testsupport::SentRequest&) {
        released.wait();
        testsupport::Reply timedOut;
        timedOut.ok = false;
        timedOut.lastError = 110;
        return timedOut;
    };
    quenview::DriveTable table(bench.machine);
    const auto scan = table.StartScan();
    // The other fifteen are listed while C still hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::uint8_t listed = 0;
    while ((listed = table.ApplyScan(*scan)) < 15 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(listed, 15);
    EXPECT_FALSE(scan->Finished());
    EXPECT_EQ(table.records[0].letter, "D");
    EXPECT_EQ(table.records[14].letter, "R");
    release.set_value();
    scan->Wait();
    EXPECT_EQ(table.ApplyScan(*scan), 15);  // C failed: it never joins the list
    EXPECT_EQ(table.records[0].letter, "D");
}

}  // namespace
