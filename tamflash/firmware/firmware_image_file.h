#pragma once
// Opening a firmware image for the write or the check pass: its open line, its not-opened
// message, and the size rules that refuse an image before anything is erased.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <span>

#include "devcmd/output.h"
#include "tamflash/firmware/firmware_images.h"

namespace tamflash {

// The first 16 KiB of an image are the loader part, which the write skips.
inline constexpr std::size_t kImageCodeStart = 0x4000;
// "-wisp" writes the 4 KiB pieces of 12 code bank entries after the loader part.
inline constexpr std::size_t kWispImageLimit = 0x10000;

// Precheck: the image is looked at before anything is erased; its open line and messages are
// those of the write pass, but a good image opens without a line.
enum class ImagePass { Precheck, Write, Check };

// Why an image of `size` bytes cannot be written, or nullptr when it can: an image must carry
// code past its loader part, and a "-wisp" image must fit its 12 code bank pieces.
const char* ImageSizeProblem(std::uintmax_t size, bool wisp);

// Prints the open line when the pass announces it, opens `image` from the working directory
// and checks its size. On failure prints why and returns nothing. The stream is positioned at
// the first code byte (offset 0x4000).
std::optional<std::ifstream> OpenFirmwareImage(devcmd::OutputSink& out, const FirmwareImage& image,
                                               ImagePass pass, bool wisp);

// Reads up to `into.size()` bytes; returns the number read (0 at the end of the image).
std::size_t ReadImageBytes(std::ifstream& in, std::span<std::uint8_t> into);

}  // namespace tamflash
