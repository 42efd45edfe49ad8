#pragma once
// Which firmware image file a write programs: "-winfo" chooses by the chip ID and the settings,
// "-wisp" by the flash parameters and the dual-detect byte. Pure rules over plain inputs.
#include <array>
#include <cstdint>

namespace tamflash {

// Byte 33 of the flash parameter record, printed as "FW_slect".
inline constexpr std::size_t kFwSelectOffset = 33;
inline constexpr std::uint8_t kFwSelectSecondImage = 2;

// One row of an image table.
struct FirmwareImage {
    const char* file;
    // Printed when the file cannot be opened; nullptr: "The file %s was not opened\n" with the name.
    const char* writePassMissing;
    const char* checkPassMissing;
    bool announcedInCheck;  // the check pass prints " open %s \n" too
};

// What "-winfo" (and a switch containing "0") chooses by.
struct WinfoImageInputs {
    bool maker07 = false;
    bool bigBlk = true;
    std::array<std::uint8_t, 5> chipId{};
    std::uint8_t interleaveK8G = 0xFF;  // settings overrides, 0xFF when not given
    std::uint8_t interleaveW8G = 0xFF;
    std::uint8_t fwSelect = 0;  // flash parameter byte 33
};

// What "-wisp" chooses by.
struct WispImageInputs {
    std::uint8_t dualDetect = 0;  // XDATA 0x46DA
    std::uint8_t attribute = 0;
    std::uint8_t model = 0;
    std::uint8_t fwSelect = 0;
};

const FirmwareImage& ChooseWinfoImage(const WinfoImageInputs& in);
const FirmwareImage& ChooseWispImage(const WispImageInputs& in);

}  // namespace tamflash
