#pragma once
// A console-tool context on the bench's drive in this process with a scripted flash identity;
// every request is recorded by the fake volume. Image files are written into a scratch working
// directory.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "devcmd/byte_order.h"
#include "devcmd/output.h"
#include "platform/clock.h"
#include "tamflash/context.h"
#include "tests/support/bench_drive_fixture.h"
#include "tests/support/console_doubles.h"
#include "tests/support/fake_volume.h"
#include "tests/support/request_names.h"

namespace mediatest {

using NoInput = testsupport::ScriptedInput;
using StillClock = testsupport::StillClock;

struct Geometry {
    std::uint8_t model = 0x31;
    std::uint8_t attribute = 0x08;
    std::uint16_t maxBlock = 1024;
    std::uint8_t maxZone = 1;
    std::uint8_t maxChip = 1;
    std::uint16_t maxLogSectors = 64;
    std::uint16_t maxPhySectors = 64;
    std::uint16_t sectorSize = 2048;
    std::uint8_t zbanks = 1;
    std::uint8_t dualMode = 0;
};

inline std::array<std::uint8_t, 34> MakeParams(const Geometry& g) {
    std::array<std::uint8_t, 34> p{};
    p[0] = g.model;
    p[1] = g.attribute;
    devcmd::PutBe16(&p[3], g.maxBlock);
    p[5] = g.maxZone;
    p[6] = g.maxChip;
    devcmd::PutBe16(&p[7], g.maxLogSectors);
    devcmd::PutBe16(&p[9], static_cast<std::uint16_t>(g.maxBlock - 24));
    p[11] = g.maxZone;
    devcmd::PutBe16(&p[12], g.maxPhySectors);
    p[21] = g.zbanks;
    devcmd::PutBe16(&p[22], g.sectorSize);
    p[30] = g.dualMode;
    return p;
}

using testsupport::RequestName;

inline std::uint32_t Address(const testsupport::SentRequest& r) {
    return devcmd::Be32(r.cdb.data() + 2);
}
inline std::uint16_t XdataAddress(const testsupport::SentRequest& r) {
    return devcmd::Be16(r.cdb.data() + 3);
}

// The bench's drive in this process with a scripted flash identity: GetChipID and GetPhyInquiry
// answer what the test sets, the check program's run is the test's (`onCheckBlock`), and so are
// the failures below; XDATA, the sectors, erases and marks are the bench's own. Restarts of
// code the test made up (TurnOnISP, TurnOnISP2) are accepted.
class MediaDrive {
  public:
    MediaDrive() {
        UseProfile("slc2k");
        volume.responder = [this](const testsupport::SentRequest& r) { return Answer(r); };
        volume.alterReply = [this](const testsupport::SentRequest& r, std::span<std::uint8_t> data) {
            AlterRead(r, data);
        };
    }

    // A blank drive of another flash profile behind the same script.
    void UseProfile(const char* profile) {
        bench = std::make_unique<testsupport::BenchDrive>(profile);
        bench->Sim().Control().EnsurePoweredUp();
        xdata = std::span<std::uint8_t>(bench->Sim().Memory().xdata, 0x10000);
        volume.drive = &bench->volume;
    }

    testsupport::FakeVolume volume;
    std::unique_ptr<testsupport::BenchDrive> bench;
    std::span<std::uint8_t> xdata;  // the bench's XDATA, bank 0
    std::array<std::uint8_t, 5> chipId{0xEC, 0xDA, 0x10, 0x95, 0x44};
    std::array<std::uint8_t, 34> params = MakeParams(Geometry{});
    std::set<std::uint32_t> badErase;         // erase answers 1
    std::set<std::uint32_t> unansweredErase;  // the erase request fails at the transport
    std::set<std::uint32_t> refusedErase;     // CHECK CONDITION, status byte 0
    std::set<std::string> unanswered;         // requests by name that fail at the transport
    std::set<std::string> refused;            // requests by name answered with CHECK CONDITION
    std::map<std::uint32_t, std::vector<std::size_t>> readFlips;  // sector -> byte offsets flipped on read
    std::set<std::uint16_t> codeRamFaults;                        // XDATA bytes that read back wrong
    std::function<void(MediaDrive&, std::uint8_t, std::uint8_t, std::uint8_t)> onCheckBlock;

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& r : volume.sent) names.push_back(RequestName(r));
        return names;
    }
    std::vector<const testsupport::SentRequest*> Sent(const std::string& name) const {
        std::vector<const testsupport::SentRequest*> found;
        for (const auto& r : volume.sent)
            if (RequestName(r) == name)
                found.push_back(&r);
        return found;
    }

  private:
    testsupport::Reply Answer(const testsupport::SentRequest& r) {
        testsupport::Reply reply;
        const std::string name = RequestName(r);
        if (unanswered.count(name) || (name == "PHYEraseWithReturn" && unansweredErase.count(Address(r)))) {
            reply.ok = false;
            reply.lastError = 31;
            return reply;
        }
        if (refused.count(name)) {
            reply.scsiStatus = 2;
            return reply;
        }
        if (name == "GetChipID") {
            reply.data.assign(chipId.begin(), chipId.end());
            reply.data.resize(8);
        } else if (name == "GetPhyInquiry") {
            reply.data.assign(params.begin(), params.end());
            devcmd::PutBe16(reply.data.data() + 26, static_cast<std::uint16_t>(Address(r) ^ 0x8000));
        } else if (name == "PHYEraseWithReturn" && refusedErase.count(Address(r))) {
            reply.scsiStatus = 2;
            reply.data = {0};
        } else if (name == "PHYEraseWithReturn" && badErase.count(Address(r))) {
            reply.data = {1};
        } else if (name == "CheckBlock") {
            if (onCheckBlock) {
                onCheckBlock(*this, r.cdb[3], r.cdb[4], r.cdb[5]);
            }
        } else if (name == "TurnOnISP2" || name == "TurnOnISP") {
            reply.data = {0};
        } else {
            reply.passOn = true;
        }
        return reply;
    }

    void AlterRead(const testsupport::SentRequest& r, std::span<std::uint8_t> data) {
        const std::string name = RequestName(r);
        if (name == "ReadXdata") {
            const std::uint16_t a = XdataAddress(r);
            for (const std::uint16_t f : codeRamFaults) {
                if (f >= a && f < a + data.size()) {
                    data[f - a] ^= 0xFF;
                }
            }
        } else if (name == "ReadPHYSectors" && r.cdb[8] != 0) {
            const std::size_t each = r.length / r.cdb[8];
            for (std::size_t i = 0; i < r.cdb[8]; ++i) {
                const auto it = readFlips.find(Address(r) + static_cast<std::uint32_t>(i));
                if (it != readFlips.end()) {
                    for (const std::size_t off : it->second) data[i * each + off] ^= 0x01;
                }
            }
        }
    }
};

// A context on the drive with buffers of its own and a scratch working directory for images.
class MediaTest : public ::testing::Test {
  protected:
    devcmd::StringSink out;
    NoInput in;
    StillClock clock;
    MediaDrive drive;
    tamflash::Context ctx{out, in, clock};
    std::filesystem::path oldDir;
    std::filesystem::path dir;

    void SetUp() override {
        ctx.dev.volume = &drive.volume;
        ctx.Reallocate(ctx.WriteBuffer, 0x10000);
        ctx.Reallocate(ctx.ReadBuffer, 0x10000);
        ctx.Reallocate(ctx.VerifyBuffer, 0x10000);
        oldDir = std::filesystem::current_path();
        dir = std::filesystem::temp_directory_path() /
              ("media_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        std::filesystem::current_path(oldDir);
        std::filesystem::remove_all(dir);
    }
    // An image whose byte at offset i is the low byte of (i / 512 + i).
    static std::vector<std::uint8_t> ImageBytes(std::size_t size) {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i / 512 + i);
        return bytes;
    }
    void WriteImage(const char* name, std::size_t size) {
        const auto bytes = ImageBytes(size);
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string& Text() const { return out.Text(); }
};

}  // namespace mediatest
