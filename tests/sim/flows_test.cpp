// The flows of the two programs on a healthy simulated drive: the block check, the login
// exchange, the loop transfer test, the card reader, the NOR flash, and the power-up search
// after a production run as the viewer reads it.
#include <gtest/gtest.h>

#include <cstring>

#include "devcmd/byte_order.h"
#include "devcmd/viewer_io.h"
#include "sim/code_image.h"
#include "sim/mass_production.h"
#include "sim/xdata_map.h"
#include "sim_fixture.h"
#include "tamflash/records/login_response.h"
#include "tests/support/host_limits.h"

namespace {

using simtest::BenchDrive;

std::vector<std::uint8_t> Section(const char* image, std::size_t offset) {
    const auto bytes = sim::BuildCodeImage(image);
    return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
            bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4096)};
}

std::uint16_t Entry(BenchDrive& d, std::uint32_t table, std::uint32_t k) {
    const auto page = d.Xdata(table + (2 * k) / 512 * 512);
    return devcmd::Be16(&page[(2 * k) % 512]);
}

TEST(BlockCheck, TableClassifiesBlankUsedAndBadBlocks) {
    BenchDrive d;  // R715, 1024-block zone
    std::vector<std::uint8_t> data(2048, 0x00);
    ASSERT_TRUE(devcmd::WritePHYSectors(d.dev, 3 * 64 + 1, 1, data));
    ASSERT_TRUE(devcmd::MarkBadBlock(d.dev, 5 * 64 + 63, 1));
    EXPECT_FALSE(devcmd::CheckBlock(d.dev, 0, 0, 0));  // no check program loaded yet
    d.LoadCodeRam(Section("cus.bin", sim::kCheckSectionOffset));
    ASSERT_TRUE(devcmd::CheckBlock(d.dev, 0, 0, 4));
    EXPECT_EQ(Entry(d, 0x8000, 0) & 0xC000, 0x0000);
    EXPECT_EQ(Entry(d, 0x8000, 3) & 0xC000, 0x4000);
    EXPECT_EQ(Entry(d, 0x8000, 5) & 0x8000, 0x8000);
    EXPECT_EQ(Entry(d, 0x8000, 1023) & 0xC000, 0x0000);
}

TEST(BlockCheck, LaterZonesGoToTheSecondTableByZoneSizeAndGeneration) {
    struct Case {
        sim::ControllerModel model;
        const char* flash;
        const char* image;
        std::uint32_t table;
    };
    const Case cases[] = {{sim::ControllerModel::R715, "slc2k-2plane", "cus.bin", 0x9000},
                          {sim::ControllerModel::R713, "small512", "cust.bin", 0x8400},
                          {sim::ControllerModel::R715, "small512", "cust.bin", 0x9000}};
    for (const Case& c : cases) {
        sim::DriveConfig config;
        config.model = c.model;
        config.flashProfile = c.flash;
        BenchDrive d(config);
        const std::uint32_t blocks = d.drive->Profile().MAXBlock;
        std::vector<std::uint8_t> data(d.dev.sectorSize, 0x00);
        // Block 2 of zone 1.
        ASSERT_TRUE(devcmd::WritePHYSectors(d.dev, (blocks + 2) * d.drive->Profile().maxLogSectors, 1, data));
        d.LoadCodeRam(Section(c.image, sim::kBootSectionOffset));
        ASSERT_TRUE(devcmd::CheckBlock(d.dev, 0, 1, 0));
        EXPECT_EQ(Entry(d, c.table, 2) & 0xC000, 0x4000) << c.flash;
    }
}

TEST(BlockCheck, PlanePairsAgreeAndPairModeCoversTwoBlocksPerEntry) {
    sim::DriveConfig config;
    config.flashProfile = "dual-pair";
    BenchDrive d(config);
    std::vector<std::uint8_t> data(2048, 0x00);
    ASSERT_TRUE(devcmd::WritePHYSectors(d.dev, 7 * 64, 1, data));  // block 7: entry 3 in pair mode
    d.LoadCodeRam(Section("cus.bin", sim::kBootSectionOffset));
    ASSERT_TRUE(devcmd::CheckBlock(d.dev, 0, 0, 1));
    EXPECT_EQ(Entry(d, 0x8000, 3) & 0xC000, 0x4000);
    EXPECT_EQ(Entry(d, 0x8000, 7) & 0xC000, 0x0000);
    // Mode 2 checks 1024 entries and never pairs.
    ASSERT_TRUE(devcmd::CheckBlock(d.dev, 0, 0, 2));
    EXPECT_EQ(Entry(d, 0x8000, 7) & 0xC000, 0x4000);
}

TEST(Login, ExchangeSucceedsWithTheSharedConstantsAndFailsOtherwise) {
    BenchDrive d;
    const auto& settings = devcmd::DefaultDeviceSettings();
    auto exchange = [&](bool tamper) {
        std::vector<std::uint8_t> challenge(512);
        for (std::size_t i = 0; i < 511; ++i) {
            challenge[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
        challenge[511] = tamflash::records::LoginCheckByte(
            std::span<const std::uint8_t, 511>(challenge.data(), 511), settings.loginCheckAddend);
        EXPECT_TRUE(devcmd::WriteFIFO(d.dev, 0x8E00, 512, challenge));
        const auto back = d.Xdata(0x8E00);
        auto response = tamflash::records::ComputeLoginResponse(
            std::span<const std::uint8_t, 21>(challenge.data(), 21), back[32], settings);
        if (tamper) {
            response[4] ^= 1;
        }
        std::vector<std::uint8_t> area(512, 0);
        std::copy(response.begin(), response.end(), area.begin());
        EXPECT_TRUE(devcmd::WriteFIFO(d.dev, 0x8C00, 512, area));
        std::vector<std::uint8_t> mode(512, 0);
        mode[7] = mode[8] = 1;
        EXPECT_TRUE(devcmd::Login(d.dev, mode));
        return d.Xdata(0x8800)[22];
    };
    EXPECT_EQ(exchange(false), 0);
    std::vector<std::uint8_t> status(1);
    ASSERT_TRUE(devcmd::ReportStatus(d.dev, status));
    EXPECT_EQ(status[0] & 1, 1);
    EXPECT_NE(exchange(true), 0);
}

TEST(Ltt, EveryCommandCountsAtTheCounterAndLeavesTheFlashAlone) {
    BenchDrive d;
    std::vector<std::uint8_t> buf(64);
    for (int i = 0; i < 255; ++i) {
        ASSERT_TRUE(devcmd::LTTCommand(d.dev, 0, 16, buf));
    }
    const auto x = d.Xdata(0x46EC);
    EXPECT_EQ(devcmd::Be16(x.data()), 255);
    std::vector<std::uint8_t> sectors(0xC000);
    EXPECT_TRUE(devcmd::ReadPHYSectors(d.dev, 0, 24, sectors, false));
}

TEST(CardReader, R740ShowsItsCardsAndMovesRealData) {
    sim::DriveConfig config;
    config.model = sim::ControllerModel::R740;
    config.cardSectors = {2048 * 32, 2048 * 16};
    BenchDrive d(config);
    EXPECT_NE(d.Xdata(0x1080)[0], 0);
    EXPECT_EQ(d.Xdata(0x4636)[0], 0);  // two cards
    EXPECT_NE(d.Xdata(0x47F5)[0] & 0x08, 0);
    EXPECT_NE(d.Xdata(0x47F6)[0] & 0x08, 0);
    EXPECT_EQ(d.Xdata(0x0100)[0] >> 6, 1);
    EXPECT_EQ(d.Xdata(0x0120)[0] & 3, 1);
    EXPECT_EQ(devcmd::Be32(d.Xdata(0x8424).data()), 2048u * 32);
    EXPECT_EQ(devcmd::Be32(d.Xdata(0x8428).data()), 2048u * 16);
    EXPECT_EQ(d.Xdata(0x47F3)[0] & 0x0F, 1);
    std::vector<std::uint8_t> out(512), in(512);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<std::uint8_t>(i);
    }
    ASSERT_TRUE(devcmd::SDWrite(d.dev, 1234, 1, 1, out));
    ASSERT_TRUE(devcmd::SDRead(d.dev, 1234, 1, 1, in));
    EXPECT_EQ(in, out);
    EXPECT_FALSE(devcmd::SDRead(d.dev, 2048 * 32, 1, 1, in));

    // The card unit answers identification as the shared controller.
    BenchDrive unit(config, 1);
    std::uint8_t lun = 0xEE;
    ASSERT_TRUE(devcmd::Send(devcmd::viewer::StatusF3(), &lun, *unit.volume));
    EXPECT_EQ(lun, 1);
    ASSERT_TRUE(devcmd::GetChipID(unit.dev, 0, 0, 0));
    EXPECT_NE(unit.dev.buffered.Data[0], 0);
}

TEST(CardReader, OtherModelsHaveNone) {
    BenchDrive d;
    EXPECT_EQ(d.Xdata(0x1080)[0], 0);
    EXPECT_EQ(devcmd::Be32(d.Xdata(0x8424).data()), 0xFFFFFFFFu);
}

TEST(NorFlash, ServiceProgramProgramsTheNorAndTheWindowReadsIt) {
    sim::DriveConfig config;
    config.nor = true;
    BenchDrive d(config);
    std::vector<std::uint8_t> id(4);
    EXPECT_FALSE(devcmd::NOR_RID(d.dev, id, false));  // no service program yet
    d.LoadCodeRam(sim::BuildNorServiceImage());
    ASSERT_TRUE(devcmd::NOR_RID(d.dev, id, false));
    EXPECT_EQ(id, (std::vector<std::uint8_t>{0x7F, 0x7F, 0x1F, 0xA8}));
    ASSERT_TRUE(devcmd::NOR_Erase(d.dev));
    EXPECT_EQ(d.Xdata(0x10000 + 0x200), std::vector<std::uint8_t>(512, 0xFF));
    std::vector<std::uint8_t> page(512, 0x5A), sig(512, 0);
    ASSERT_TRUE(devcmd::NOR_Write(d.dev, 0x200, page));
    EXPECT_EQ(d.Xdata(0x10200), page);
    sig[508] = 'U', sig[509] = 'S', sig[510] = 'B', sig[511] = 'D';
    ASSERT_TRUE(devcmd::NOR_Write(d.dev, 0xFE00, sig));
    // After a restart the controller runs from the NOR; ISPControl(2) switches back, staying in ISP mode.
    d.LoadCodeRam(Section("cus.bin", sim::kBootSectionOffset));
    ASSERT_TRUE(devcmd::TurnOnISP2(d.dev).ReplyByteIs(0));
    EXPECT_NE(d.Xdata(0x1071)[0] & 0x04, 0);
    devcmd::ContinueRegardless(devcmd::TurnOffISP(d.dev), "the test checks the bench state");
    ASSERT_TRUE(devcmd::ISPControl(d.dev, 0x02, 0x10));
    EXPECT_EQ(d.Xdata(0x1071)[0] & 0x04, 0);
    EXPECT_TRUE(devcmd::WriteXdata(d.dev, 0xF000, 512, page));  // still in ISP mode
}

const char* kSettings =
    "CodeBlkMark=CodeMark VendorName=BENCHVEN ProductName=SimulatedDrive ProductRev=1.23 "
    "FlashTiming=33 VoltageCTRL=25 ReqStr_SerialNumber=0123456789AB";

TEST(PowerUp, ProductionRunIsFoundAndReadAsTheViewerDoes) {
    for (const char* flash : {"slc2k", "maker07", "small512", "mlc8k-64g"}) {
        if (!testsupport::HostMapsFlashProfile(flash)) {
            continue;
        }
        SCOPED_TRACE(flash);
        sim::DriveConfig config;
        config.flashProfile = flash;
        BenchDrive d(config);
        sim::MassProductionInput input;
        input.settingsText = kSettings;
        std::string error;
        ASSERT_TRUE(sim::SetProductionField(input.record, "mpVersion=1.2.3.A", error));
        ASSERT_TRUE(sim::SetProductionField(input.record, "year=2026", error));
        ASSERT_TRUE(sim::SetProductionField(input.record, "eccBits=24", error));
        sim::MassProductionResult result;
        ASSERT_TRUE(sim::RunMassProduction(*d.drive, input, result, error)) << error;
        const auto& p = d.drive->Profile();

        // INQUIRY comes from the block, the tag stays.
        ASSERT_TRUE(devcmd::Inquiry(d.dev));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(d.dev.buffered.Data + 8), 8), "BENCHVEN");
        EXPECT_EQ(std::string(reinterpret_cast<char*>(d.dev.buffered.Data + 36), 4), "Rtff");
        const std::uint16_t compact = devcmd::Be16(d.Xdata(0x412F).data());
        EXPECT_EQ(compact, result.codeAddr / p.maxLogSectors * p.maxPhySectors);
        EXPECT_LE(compact, 0x8000);
        EXPECT_EQ(d.Xdata(0x004C)[0], 0x33);

        // The production record three sectors on.
        std::vector<std::uint8_t> record(p.sectorSize);
        ASSERT_TRUE(
            devcmd::Send(devcmd::viewer::ReadPHYSectors(result.codeAddr + 3, p.sectorSize, p.sectorSize),
                         record.data(), *d.volume));
        EXPECT_EQ(record[0x0F], 26);
        EXPECT_EQ(record[0x15], 0x0A);
        EXPECT_EQ(record[0x31], 24);

        // The viewer reloads the restart code from the flash and restarts the controller.
        const std::uint32_t o = p.sectorSize > 4096 ? 8 : 32768 / p.sectorSize;
        const std::uint32_t n = std::max<std::uint32_t>(1, 4096 / p.sectorSize);
        const std::uint32_t q = result.codeBank0 + o;
        const std::uint32_t address = q / p.maxPhySectors * p.maxLogSectors + q % p.maxPhySectors;
        std::vector<std::uint8_t> window(8192, 0xFF);
        ASSERT_TRUE(devcmd::Send(devcmd::viewer::ReadPHYSectors(address, n * p.sectorSize, p.sectorSize),
                                 window.data(), *d.volume));
        ASSERT_TRUE(devcmd::Send(devcmd::viewer::PrepareCodeLoad(), nullptr, *d.volume));
        for (std::uint16_t k = 0; k < 8; ++k) {
            ASSERT_TRUE(devcmd::Send(
                devcmd::viewer::WriteXdata(static_cast<std::uint16_t>(0xF000 + 512 * k), 0xFF, 512),
                window.data() + 512 * k, *d.volume));
        }
        EXPECT_TRUE(devcmd::Send(devcmd::viewer::TurnOnISP2(), nullptr, *d.volume));
    }
}

TEST(PowerUp, FailedRestartOnABlankDriveKeepsAnswering) {
    BenchDrive d;
    std::vector<std::uint8_t> ff(512, 0xFF);
    ASSERT_TRUE(devcmd::Send(devcmd::viewer::PrepareCodeLoad(), nullptr, *d.volume));
    for (std::uint16_t k = 0; k < 8; ++k) {
        ASSERT_TRUE(
            devcmd::Send(devcmd::viewer::WriteXdata(static_cast<std::uint16_t>(0xF000 + 512 * k), 0xFF, 512),
                         ff.data(), *d.volume));
    }
    EXPECT_FALSE(devcmd::Send(devcmd::viewer::TurnOnISP2(), nullptr, *d.volume));
    std::uint8_t capacity[8];
    EXPECT_TRUE(devcmd::Send(devcmd::viewer::ReadCapacity(), capacity, *d.volume));
    EXPECT_NE(devcmd::Be32(capacity), 0u);
    EXPECT_GT(devcmd::Be16(d.Xdata(0x412F).data()), 0x8000);
}

TEST(Identification, R712AnswersWithTheR715TagAndItsModelByte) {
    sim::DriveConfig config;
    config.model = sim::ControllerModel::R712;
    BenchDrive d(config);
    EXPECT_EQ(d.Xdata(0x1064)[0], 0x12);
    sim::DriveConfig r715;
    BenchDrive e(r715);
    EXPECT_EQ(e.Xdata(0x1064)[0], 0x15);
}

TEST(CodeMemory, EqualsTheReferenceImage) {
    BenchDrive d;
    const auto reference = sim::BuildCodeImage("R715_A0A.BIN");
    std::vector<std::uint8_t> code(512);
    for (std::uint16_t a = 0; a < 0x4000; a += 512) {
        ASSERT_TRUE(devcmd::ReadCodeMemory(d.dev, a, code, false));
        ASSERT_TRUE(std::equal(code.begin(), code.end(), reference.begin() + a));
    }
}

}  // namespace
