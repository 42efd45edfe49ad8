#pragma once
// A small model of the controller for the memory, stress and NOR command tests: XDATA with the
// NOR window in bank 1, code memory, physical sectors with block erase, card slots, the login
// exchange. It answers a FakeVolume, so every request is also recorded.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "devcmd/byte_order.h"
#include "devcmd/device_settings.h"
#include "devcmd/output.h"
#include "tamflash/context.h"
#include "tamflash/records/login_response.h"
#include "tests/support/fake_volume.h"
#include "tests/support/request_names.h"
#include "tests/tamflash/memory/memory_test_support.h"

namespace memtest {

using Bytes = std::vector<std::uint8_t>;

using testsupport::RequestLine;

// Flash parameters as GetPhyInquiry reports them.
inline Bytes FlashParamsReply(std::uint16_t sectorSize, std::uint16_t maxPhySectors,
                              std::uint16_t maxLogSectors) {
    Bytes fp(34, 0);
    fp[0] = 0x35;
    devcmd::PutBe16(&fp[7], maxLogSectors);
    devcmd::PutBe16(&fp[12], maxPhySectors);
    devcmd::PutBe16(&fp[22], sectorSize);
    return fp;
}

struct FakeController {
    // Bank 0 of XDATA, the NOR behind bank 1, code memory.
    Bytes xdata = Bytes(0x10000, 0);
    Bytes nor = Bytes(0x10000, 0xFF);
    Bytes codeMemory = Bytes(0x4000, 0);
    std::array<std::uint8_t, 4> norId{0x7F, 0x7F, 0x1F, 0xA8};
    std::map<std::uint32_t, std::uint8_t> norStuck;      // NOR bytes an erase cannot clear
    std::map<std::uint32_t, std::uint8_t> norReadFlips;  // NOR bytes that read back XORed

    // Physical flash: sectors by address; a missing sector reads as erased.
    std::uint16_t sectorSize = 512;
    std::uint16_t maxPhySectors = 32;
    std::uint16_t maxLogSectors = 32;
    std::map<std::uint32_t, Bytes> sectors;
    std::uint8_t eraseStatus = 0;
    std::set<std::uint32_t> failingReads;  // sector reads that end with CHECK CONDITION
    std::function<void(std::uint32_t address, Bytes& data)> corruptSectorRead;

    Bytes capacityReply = Bytes(8, 0);
    std::array<std::uint8_t, 4> portStatus{0x11, 0x22, 0x33, 0x44};
    std::uint8_t reportStatus = 0x5A;
    std::uint8_t hideAutoRunReply = 0;
    int writeProtect = -1;

    // Card slots by selector; the data of each card by LBA.
    std::map<std::uint8_t, std::map<std::uint32_t, Bytes>> cards;
    std::function<void(Bytes& data)> corruptCardRead;

    // Login.
    const devcmd::DeviceSettings* settings = nullptr;
    std::uint8_t codeIndex = 0x37;
    std::vector<int> logins;  // modes of the Login requests

    // XDATA bytes forced on every read (status registers, counters).
    std::function<void(std::uint16_t address, Bytes& page)> onXdataRead;
    std::function<void(const testsupport::SentRequest&)> onRequest;
    int lttCommands = 0;

    testsupport::Reply Answer(const testsupport::SentRequest& r) {
        if (onRequest)
            onRequest(r);
        testsupport::Reply reply;
        const auto& c = r.cdb;
        switch (c[0]) {
            case 0x25:
                reply.data = capacityReply;
                break;
            case 0x28:
                reply.data.assign(r.length, 0);
                break;
            case 0xF1:
                writeProtect = c[7];
                break;
            case 0xF2:
                reply.data = FlashParamsReply(sectorSize, maxPhySectors, maxLogSectors);
                break;
            case 0xF6:
                reply.data = {reportStatus};
                break;
            case 0xF8:
                reply.data = ReadSectors(devcmd::Be32(&c[2]), c[8]);
                if (failingReads.count(devcmd::Be32(&c[2])) != 0)
                    reply.scsiStatus = 2;
                break;
            case 0xFA:
                for (unsigned i = 0; i < c[8]; ++i) {
                    const auto* p = r.dataOut.data() + i * sectorSize;
                    sectors[devcmd::Be32(&c[2]) + i] = Bytes(p, p + sectorSize);
                }
                break;
            case 0xFC:
                logins.push_back(c[7]);
                Login(c[7]);
                break;
            case 0xFE:
                reply.data = {Erase(devcmd::Be32(&c[2]))};
                break;
            case 0xCF:
                ++lttCommands;
                break;
            case 0xE0:
                reply = Card(r);
                break;
            case 0xFD:
                reply = Vendor(r);
                break;
            default:
                break;
        }
        return reply;
    }

    Bytes ReadSectors(std::uint32_t address, unsigned n) {
        Bytes data;
        for (unsigned i = 0; i < n; ++i) {
            auto it = sectors.find(address + i);
            Bytes s = it != sectors.end() ? it->second : Bytes(sectorSize, 0xFF);
            if (corruptSectorRead)
                corruptSectorRead(address + i, s);
            data.insert(data.end(), s.begin(), s.end());
        }
        return data;
    }

    std::uint8_t Erase(std::uint32_t address) {
        if (eraseStatus != 0)
            return eraseStatus;
        const std::uint32_t start = address / maxLogSectors * maxLogSectors;
        for (std::uint32_t i = 0; i < maxPhySectors; ++i) sectors.erase(start + i);
        return 0;
    }

    testsupport::Reply Card(const testsupport::SentRequest& r) {
        testsupport::Reply reply;
        const auto& c = r.cdb;
        auto& card = cards[c[9]];
        const std::uint32_t lba = devcmd::Be32(&c[2]);
        if (c[1] == 2) {
            card[lba] = r.dataOut;
        } else {
            auto it = card.find(lba);
            reply.data = it != card.end() ? it->second : Bytes(512, 0);
            if (corruptCardRead)
                corruptCardRead(reply.data);
        }
        return reply;
    }

    Bytes XdataPage(std::uint32_t address) {
        Bytes page(512);
        for (std::size_t i = 0; i < 512; ++i) {
            const std::uint32_t a = address + static_cast<std::uint32_t>(i);
            if (a >= 0x10000) {
                const std::uint32_t x = a & 0xFFFF;
                page[i] = nor[x];
                if (auto it = norReadFlips.find(x); it != norReadFlips.end())
                    page[i] ^= it->second;
            } else {
                page[i] = xdata[a];
            }
        }
        if (onXdataRead && address < 0x10000)
            onXdataRead(static_cast<std::uint16_t>(address), page);
        return page;
    }

    void StoreXdata(std::uint16_t address, const Bytes& data, std::size_t count) {
        for (std::size_t i = 0; i < count && i < data.size(); ++i) xdata[(address + i) & 0xFFFF] = data[i];
    }

    testsupport::Reply Vendor(const testsupport::SentRequest& r) {
        testsupport::Reply reply;
        const auto& c = r.cdb;
        const std::uint16_t addr = devcmd::Be16(&c[3]);
        switch (c[1]) {
            case 0x00:
                if (c[2] == 0)
                    reply.data = XdataPage(static_cast<std::uint32_t>(c[6]) << 16 | addr);
                else if (c[2] == 1)
                    StoreXdata(addr, r.dataOut, devcmd::Be16(&c[7]));
                else if (c[2] == 2)
                    reply.data.assign(512, 0xA5);
                else
                    reply.data.assign(codeMemory.begin() + addr, codeMemory.begin() + addr + 512);
                break;
            case 0x0B:
                reply.data = {hideAutoRunReply, 0};
                break;
            case 0x15:
                if (c[2] == 0) {
                    reply.data.assign(norId.begin(), norId.end());
                } else if (c[2] == 1) {
                    std::fill(nor.begin(), nor.end(), 0xFF);
                    for (auto [a, v] : norStuck) nor[a] = v;
                } else {
                    for (std::size_t i = 0; i < 512; ++i) nor[(addr + i) & 0xFFFF] &= r.dataOut[i];
                }
                break;
            case 0x16:
                reply.data = {0};
                break;
            case 0x17:
                reply.data.assign(34, 0);
                std::copy(portStatus.begin(), portStatus.end(), reply.data.begin());
                break;
            case 0x19:
                StoreXdata(addr, r.dataOut, 512);
                if (addr == 0x8E00)
                    xdata[0x8E00 + 32] = codeIndex;
                break;
            default:
                break;
        }
        return reply;
    }

    // The controller's side of the exchange: its own answer from the challenge, compared with
    // the application's answer at 0x8C00; byte 22 at 0x8800 is 0 when they match.
    void Login(std::uint8_t mode) {
        if (mode != 1 || settings == nullptr)
            return;
        const std::span<const std::uint8_t, 21> challenge(&xdata[0x8E00], 21);
        const auto expected = tamflash::records::ComputeLoginResponse(challenge, codeIndex, *settings);
        std::copy(expected.begin(), expected.end(), &xdata[0x8800]);
        xdata[0x8800 + 22] = std::equal(expected.begin(), expected.end(), &xdata[0x8C00]) ? 0 : 1;
    }
};

// A command run against the model, with the start-up buffers in place.
struct Bench {
    explicit Bench(std::vector<std::string> words = {}) : ctx(out, in, clock) {
        ctx.words = std::move(words);
        ctx.dev.volume = &volume;
        ctx.dev.settings = &settings;
        ctx.dev.sectorSize = 8192;
        controller.settings = &settings;
        for (std::size_t i = 0; i < settings.loginTable.size(); ++i)
            settings.loginTable[i] = static_cast<std::uint8_t>(i * 7 + 3);
        for (std::size_t r = 0; r < settings.loginPlan.size(); ++r)
            settings.loginPlan[r] = {static_cast<std::uint8_t>(r % 21),
                                     static_cast<std::uint8_t>((r + 5) % 21),
                                     static_cast<std::uint8_t>(r == 0 ? 20 : 21 + r - 1)};
        settings.loginCheckAddend = 0x3C;
        volume.responder = [this](const testsupport::SentRequest& r) { return controller.Answer(r); };
        ctx.Reallocate(ctx.WriteBuffer, 0x20000);
        ctx.Reallocate(ctx.ReadBuffer, 0x20000);
        std::memset(ctx.WriteBuffer.data, 0, ctx.WriteBuffer.size);
        std::memset(ctx.ReadBuffer.data, 0, ctx.ReadBuffer.size);
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& r : volume.sent) names.push_back(RequestLine(r));
        return names;
    }
    std::size_t Count(const std::string& prefix) const {
        std::size_t n = 0;
        for (const auto& r : volume.sent) n += RequestLine(r).starts_with(prefix) ? 1 : 0;
        return n;
    }
    const std::string& Text() const { return out.Text(); }

    devcmd::StringSink out;
    NoInput in;
    TestClock clock;
    testsupport::FakeVolume volume;
    devcmd::DeviceSettings settings;
    FakeController controller;
    tamflash::Context ctx;
};

}  // namespace memtest
