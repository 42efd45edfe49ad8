#include "tamflash/records/block_checksum.h"

#include "devcmd/byte_order.h"

namespace tamflash::records {

std::uint16_t SumBigEndianWords(const std::uint8_t* data, std::size_t words) {
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < words; ++i) {
        sum = static_cast<std::uint16_t>(sum + devcmd::Be16(data + 2 * i));
    }
    return sum;
}

void StoreBlockChecksum(std::uint8_t* data, std::size_t words) {
    devcmd::PutBe16(data + 2 * words, StoredBlockChecksum(data, words));
}

}  // namespace tamflash::records
