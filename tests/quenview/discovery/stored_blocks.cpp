#include "tests/quenview/discovery/stored_blocks.h"

#include <algorithm>
#include <cstring>

#include "devcmd/byte_order.h"

namespace qtest {

void SealChecksums(std::vector<std::uint8_t>& block) {
    for (std::size_t q = 0; q < 512; q += 128) {
        std::uint16_t sum = 0;
        for (std::size_t i = 0; i < 126; i += 2) {
            sum = static_cast<std::uint16_t>(sum + devcmd::Be16(&block[q + i]));
        }
        devcmd::PutBe16(&block[q + 126], static_cast<std::uint16_t>(0x10000 - sum));
    }
}

std::vector<std::uint8_t> MakeInfoBlock(const std::string& vendor, const std::string& product,
                                        const std::string& serial, std::uint8_t flashTiming,
                                        std::uint8_t flashPara, std::uint16_t codeBank0) {
    std::vector<std::uint8_t> block(512, 0);
    std::memcpy(block.data(), "CodeMark", 8);
    block[0x10] = flashTiming;
    block[0x51] = flashPara;
    std::fill(block.begin() + 0x88, block.begin() + 0xA0, ' ');
    std::copy_n(vendor.begin(), std::min<std::size_t>(vendor.size(), 8), block.begin() + 0x88);
    std::copy_n(product.begin(), std::min<std::size_t>(product.size(), 16), block.begin() + 0x90);
    devcmd::PutBe16(&block[0xB0], codeBank0);
    block[0x100] = static_cast<std::uint8_t>(2 * serial.size() + 2);
    block[0x101] = 3;
    for (std::size_t i = 0; i < serial.size() && i < 31; ++i) {
        block[0x102 + 2 * i] = static_cast<std::uint8_t>(serial[i]);
    }
    SealChecksums(block);
    return block;
}

std::vector<std::uint8_t> MakeProductionRecord(std::uint8_t year, std::uint8_t month, std::uint8_t day,
                                               std::array<std::uint8_t, 4> version,
                                               std::array<std::uint8_t, 6> options) {
    std::vector<std::uint8_t> sector(512, 0);
    sector[0x0F] = year;
    sector[0x10] = month;
    sector[0x11] = day;
    std::copy(version.begin(), version.end(), sector.begin() + 0x12);
    std::copy(options.begin(), options.end(), sector.begin() + 0x30);
    return sector;
}

}  // namespace qtest
