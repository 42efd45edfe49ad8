#pragma once
// A responder for the fake volume that keeps the sectors written with WritePHYSectors and
// returns them to ReadPHYSectors; unwritten sectors read as 0xFF.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "devcmd/byte_order.h"
#include "tests/support/fake_volume.h"

namespace recordstest {

inline constexpr std::uint8_t kReadPHYSectors = 0xF8;
inline constexpr std::uint8_t kWritePHYSectors = 0xFA;

struct FlashMemory {
    std::map<std::uint32_t, std::vector<std::uint8_t>> sectors;
    std::function<void(std::uint32_t, std::vector<std::uint8_t>&)> corruptRead;  // optional

    testsupport::Reply operator()(const testsupport::SentRequest& req) {
        testsupport::Reply reply;
        const std::uint32_t addr = devcmd::Be32(req.cdb.data() + 2);
        if (req.cdb[0] == kWritePHYSectors) {
            sectors[addr] = req.dataOut;
        } else if (req.cdb[0] == kReadPHYSectors) {
            auto it = sectors.find(addr);
            reply.data = it != sectors.end() ? it->second : std::vector<std::uint8_t>(req.length, 0xFF);
            if (corruptRead) {
                corruptRead(addr, reply.data);
            }
        }
        return reply;
    }
};

inline std::uint32_t AddressOf(const testsupport::SentRequest& req) {
    return devcmd::Be32(req.cdb.data() + 2);
}

}  // namespace recordstest
