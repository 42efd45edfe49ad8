// The Linux provider builds sg_io_hdr from a record and carries the outcome back into it.
#include <gtest/gtest.h>
#include <scsi/sg.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "devcmd/commands.h"
#include "platform/linux/sg_volume.h"

namespace {

struct Seen {
    sg_io_hdr_t hdr{};
    std::vector<std::uint8_t> cdb;
};

devcmd::Device MakeDevice(platform::Volume& volume, devcmd::StringSink& out) {
    devcmd::Device d;
    d.volume = &volume;
    d.out = &out;
    d.settings = &devcmd::DefaultDeviceSettings();
    d.sectorSize = 512;
    return d;
}

TEST(SgVolume, DirectReadCarriesCdbDirectionLengthAndTimeout) {
    Seen seen;
    platform::linux_host::SgVolume volume(
        7,
        [&](int fd, unsigned long request, void* arg) {
            EXPECT_EQ(fd, 7);
            EXPECT_EQ(request, static_cast<unsigned long>(SG_IO));
            auto* h = static_cast<sg_io_hdr_t*>(arg);
            seen.hdr = *h;
            seen.cdb.assign(h->cmdp, h->cmdp + h->cmd_len);
            std::memset(h->dxferp, 0x5A, h->dxfer_len);
            h->status = 0;
            h->resid = 0;
            return 0;
        },
        false);
    devcmd::StringSink out;
    auto d = MakeDevice(volume, out);
    std::vector<std::uint8_t> buf(1024);
    EXPECT_TRUE(devcmd::ReadPHYSectors(d, 0x20, 2, buf, false));
    EXPECT_EQ(seen.cdb, (std::vector<std::uint8_t>{0xF8, 0, 0, 0, 0, 0x20, 0, 0, 2, 0}));
    EXPECT_EQ(seen.hdr.dxfer_direction, SG_DXFER_FROM_DEV);
    EXPECT_EQ(seen.hdr.dxfer_len, 1024u);
    EXPECT_EQ(seen.hdr.timeout, 20000u);
    EXPECT_EQ(buf[1023], 0x5A);
    EXPECT_EQ(out.Text(), "");
}

TEST(SgVolume, CheckConditionFillsStatusAndSense) {
    platform::linux_host::SgVolume volume(
        3,
        [](int, unsigned long, void* arg) {
            auto* h = static_cast<sg_io_hdr_t*>(arg);
            EXPECT_EQ(h->dxfer_direction, SG_DXFER_NONE);
            h->status = 0x02;
            h->driver_status = 0x08;  // sense data present
            for (int i = 0; i < h->mx_sb_len; ++i) h->sbp[i] = static_cast<unsigned char>(0x70 + i);
            h->sb_len_wr = h->mx_sb_len;
            return 0;
        },
        false);
    devcmd::StringSink out;
    auto d = MakeDevice(volume, out);
    EXPECT_FALSE(devcmd::MarkBadBlock(d, 0x800, 1));
    EXPECT_EQ(d.buffered.header.ScsiStatus, 0);
    EXPECT_EQ(d.direct.header.ScsiStatus, 0x02);
    EXPECT_EQ(d.direct.SenseArea[0], 0x70);
    EXPECT_EQ(d.direct.SenseArea[23], 0x70 + 23);
    EXPECT_EQ(d.direct.SenseArea[24], 0) << "only the requested sense bytes";
    EXPECT_EQ(out.Text().rfind("Scsi status: 02h\n\nSense Info", 0), 0u);
}

TEST(SgVolume, IoctlAndHostFailuresArePlatformFailures) {
    platform::linux_host::SgVolume failing(
        3,
        [](int, unsigned long, void*) {
            errno = ENODEV;
            return -1;
        },
        false);
    devcmd::StringSink out;
    auto d = MakeDevice(failing, out);
    EXPECT_FALSE(devcmd::TestUnitReady(d));
    EXPECT_EQ(d.lastIo.lastError, static_cast<std::uint32_t>(ENODEV));

    platform::linux_host::SgVolume hostError(
        3,
        [](int, unsigned long, void* arg) {
            static_cast<sg_io_hdr_t*>(arg)->host_status = 0x01;
            return 0;
        },
        false);
    auto d2 = MakeDevice(hostError, out);
    EXPECT_FALSE(devcmd::TestUnitReady(d2));
    EXPECT_EQ(d2.lastIo.lastError, static_cast<std::uint32_t>(EIO));
}

TEST(SgVolume, ATimedOutRequestSaysSoInsteadOfAGenericIoError) {
    struct Case {
        unsigned short host, driver;
        int error;
    };
    const Case cases[] = {{0x03, 0, ETIMEDOUT}, {0, 0x06, ETIMEDOUT}, {0x03, 0x08, ETIMEDOUT},
                          {0x02, 0, EBUSY},     {0x07, 0, EIO},       {0, 0x04, EIO}};
    for (const Case& c : cases) {
        platform::linux_host::SgVolume volume(
            3,
            [&c](int, unsigned long, void* arg) {
                auto* hdr = static_cast<sg_io_hdr_t*>(arg);
                hdr->host_status = c.host;
                hdr->driver_status = c.driver;
                return 0;
            },
            false);
        devcmd::StringSink out;
        auto d = MakeDevice(volume, out);
        EXPECT_FALSE(devcmd::TestUnitReady(d));
        EXPECT_EQ(d.lastIo.lastError, static_cast<std::uint32_t>(c.error)) << c.host << "/" << c.driver;
    }
}

TEST(SgVolume, BufferedReplyLandsInTheDataArea) {
    platform::linux_host::SgVolume volume(
        3,
        [](int, unsigned long, void* arg) {
            auto* h = static_cast<sg_io_hdr_t*>(arg);
            EXPECT_EQ(h->dxfer_len, 80u);
            static_cast<std::uint8_t*>(h->dxferp)[8] = 'T';
            return 0;
        },
        false);
    devcmd::StringSink out;
    auto d = MakeDevice(volume, out);
    EXPECT_TRUE(devcmd::Inquiry(d));
    EXPECT_EQ(d.buffered.Data[8], 'T');
}

TEST(SgVolume, OpeningAMissingDeviceGivesItsError) {
    const auto result = platform::linux_host::OpenSgVolume("/dev/does-not-exist-tam");
    EXPECT_EQ(result.volume, nullptr);
    EXPECT_EQ(result.lastError, static_cast<std::uint32_t>(ENOENT));
}

}  // namespace
