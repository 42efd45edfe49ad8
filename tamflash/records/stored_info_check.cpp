#include "tamflash/records/stored_info_check.h"

#include "tamflash/records/block_checksum.h"
#include "tamflash/records/info_block_layout.h"

namespace tamflash::records {

namespace {
constexpr std::size_t kWordsBeforeChecksum = info::kQuarterSize / 2 - 1;
}  // namespace

std::optional<unsigned> DamagedInfoQuarter(const std::uint8_t* block) {
    for (unsigned q = 0; q < info::kQuarters; ++q) {
        if (!BlockChecksumValid(block + q * info::kQuarterSize, kWordsBeforeChecksum)) {
            return q;
        }
    }
    return std::nullopt;
}

void ReportDamagedInfoBlock(devcmd::OutputSink& out, std::uint32_t address, unsigned quarter) {
    out.Printf(
        "\nThe information block at %x fails the checksum of its quarter %u: its code block addresses are "
        "not used, nothing was erased or written. Program the drive again with -winfo.\n",
        address, quarter);
}

bool StoredInfoBlockUsable(devcmd::OutputSink& out, const std::uint8_t* block, std::uint32_t address) {
    const std::optional<unsigned> damaged = DamagedInfoQuarter(block);
    if (damaged) {
        ReportDamagedInfoBlock(out, address, *damaged);
    }
    return !damaged;
}

}  // namespace tamflash::records
