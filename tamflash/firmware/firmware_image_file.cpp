#include "tamflash/firmware/firmware_image_file.h"

#include <ios>

namespace tamflash {

const char* ImageSizeProblem(std::uintmax_t size, bool wisp) {
    if (size <= kImageCodeStart) {
        return "it holds no code after its first 16 KiB";
    }
    if (wisp && size > kWispImageLimit) {
        return "-wisp writes at most 64 KiB (12 code pieces of 4 KiB after the first 16 KiB)";
    }
    return nullptr;
}

std::optional<std::ifstream> OpenFirmwareImage(devcmd::OutputSink& out, const FirmwareImage& image,
                                               ImagePass pass, bool wisp) {
    const bool announce = pass == ImagePass::Write || (pass == ImagePass::Check && image.announcedInCheck);
    if (announce) {
        out.Printf(" open %s \n", image.file);
    }
    // A precheck that finds a fault shows it the way the write pass would have.
    auto announceFault = [&] {
        if (pass == ImagePass::Precheck) {
            out.Printf(" open %s \n", image.file);
        }
    };
    std::ifstream in(image.file, std::ios::binary);
    if (!in.is_open()) {
        announceFault();
        const char* missing = pass == ImagePass::Check ? image.checkPassMissing : image.writePassMissing;
        if (missing != nullptr) {
            out.Write(missing);
        } else {
            out.Printf("The file %s was not opened\n", image.file);
        }
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    const auto size = end < 0 ? std::uintmax_t{0} : static_cast<std::uintmax_t>(end);
    if (const char* problem = ImageSizeProblem(size, wisp)) {
        announceFault();
        out.Printf("\nThe file %s (%ju bytes) is refused: %s\n", image.file, size, problem);
        return std::nullopt;
    }
    in.seekg(static_cast<std::streamoff>(kImageCodeStart), std::ios::beg);
    return in;
}

std::size_t ReadImageBytes(std::ifstream& in, std::span<std::uint8_t> into) {
    in.read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(into.size()));
    const std::streamsize got = in.gcount();
    return got < 0 ? 0 : static_cast<std::size_t>(got);
}

}  // namespace tamflash
