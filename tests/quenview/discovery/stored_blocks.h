#pragma once
// What an earlier production run leaves on the flash, built byte by byte for the viewer's tests:
// the information block and the production record three sectors after it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qtest {

// A 512-byte information block with valid checksums.
std::vector<std::uint8_t> MakeInfoBlock(const std::string& vendor, const std::string& product,
                                        const std::string& serial, std::uint8_t flashTiming,
                                        std::uint8_t flashPara, std::uint16_t codeBank0);
void SealChecksums(std::vector<std::uint8_t>& block);
// A production record sector with the date, version and the six option bytes.
std::vector<std::uint8_t> MakeProductionRecord(std::uint8_t year, std::uint8_t month, std::uint8_t day,
                                               std::array<std::uint8_t, 4> version,
                                               std::array<std::uint8_t, 6> options);

}  // namespace qtest
