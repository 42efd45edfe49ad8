#include "tamflash/shared/block_backup.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "devcmd/byte_order.h"

namespace tamflash {

namespace {

constexpr char kMagic[] = "TFBLKBAK";
constexpr std::size_t kMagicSize = 8;
constexpr std::uint32_t kFormat = 1;
constexpr std::size_t kHeaderSize = 32;
constexpr int kMaxNameTries = 1000;
constexpr std::size_t kMaxSectorBytes = 64u << 10;
constexpr std::size_t kMaxSectors = 4096;

std::string BackupName(std::uint32_t start, int n) {
    char name[64];
    if (n == 1) {
        std::snprintf(name, sizeof name, "tamflash_block_%x.bak", start);
    } else {
        std::snprintf(name, sizeof name, "tamflash_block_%x_%d.bak", start, n);
    }
    return name;
}

}  // namespace

std::optional<std::string> WriteBlockBackup(const SavedBlock& block) {
    std::array<std::uint8_t, kHeaderSize> header{};
    std::memcpy(header.data(), kMagic, kMagicSize);
    devcmd::PutBe32(&header[8], kFormat);
    devcmd::PutBe32(&header[12], block.start);
    devcmd::PutBe32(&header[16], static_cast<std::uint32_t>(block.sectors));
    devcmd::PutBe32(&header[20], static_cast<std::uint32_t>(block.sectorBytes));
    devcmd::PutBe32(&header[24], static_cast<std::uint32_t>(kSpareBytes));
    header[28] = block.maker07Keys ? 1 : 0;
    for (int n = 1; n <= kMaxNameTries; ++n) {
        const std::string name = BackupName(block.start, n);
        std::error_code ec;
        if (std::filesystem::exists(name, ec) || ec) {
            continue;
        }
        std::ofstream file(name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(header.data()), header.size());
        for (std::size_t i = 0; i < block.sectors; ++i) {
            file.write(reinterpret_cast<const char*>(block.bytes.data() + i * block.sectorBytes),
                       static_cast<std::streamsize>(block.sectorBytes));
            file.write(reinterpret_cast<const char*>(block.spare.data() + i * kSpareBytes), kSpareBytes);
        }
        file.close();
        if (!file) {
            std::filesystem::remove(name, ec);
            return std::nullopt;
        }
        return name;
    }
    return std::nullopt;
}

bool ReadBlockBackup(const std::string& name, SavedBlock& block, std::string& problem) {
    std::ifstream file(name, std::ios::binary);
    if (!file.is_open()) {
        problem = "the file cannot be opened";
        return false;
    }
    std::array<std::uint8_t, kHeaderSize> header{};
    file.read(reinterpret_cast<char*>(header.data()), header.size());
    if (!file || std::memcmp(header.data(), kMagic, kMagicSize) != 0 || devcmd::Be32(&header[8]) != kFormat) {
        problem = "it is not a block backup of this tool";
        return false;
    }
    block.start = devcmd::Be32(&header[12]);
    block.sectors = devcmd::Be32(&header[16]);
    block.sectorBytes = devcmd::Be32(&header[20]);
    block.maker07Keys = header[28] == 1;
    if (devcmd::Be32(&header[24]) != kSpareBytes || block.sectors == 0 || block.sectors > kMaxSectors ||
        block.sectorBytes == 0 || block.sectorBytes > kMaxSectorBytes) {
        problem = "its header gives no usable block";
        return false;
    }
    block.bytes.assign(block.sectors * block.sectorBytes, 0xFF);
    block.spare.assign(block.sectors * kSpareBytes, 0xFF);
    for (std::size_t i = 0; i < block.sectors; ++i) {
        file.read(reinterpret_cast<char*>(block.Sector(i)), static_cast<std::streamsize>(block.sectorBytes));
        file.read(reinterpret_cast<char*>(block.spare.data() + i * kSpareBytes), kSpareBytes);
    }
    if (!file || file.peek() != std::ifstream::traits_type::eof()) {
        problem = "the file is shorter or longer than its header says";
        return false;
    }
    block.backupFile = name;
    return true;
}

}  // namespace tamflash
