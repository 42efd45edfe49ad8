// images: the image files the tools open; stamp: the build stamp of one, as the bench reads it.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <vector>

#include "sim/drivesim/commands.h"
#include "sim/image_files.h"
#include "sim/image_stamp.h"

namespace drivesim {

void AddImageCommands(CLI::App& app) {
    auto* images =
        app.add_subcommand("images", "Write every image file the tools open (code, -wisp, NOR, reference)");
    auto dir = std::make_shared<std::string>();
    images->add_option("DIR", *dir, "directory to write them into")->required();
    images->callback([dir] {
        std::vector<std::string> written;
        std::string error;
        if (!sim::WriteImageFiles(*dir, written, error)) {
            Fail(error);
        }
        for (const std::string& n : written) {
            std::cout << n << '\n';
        }
    });

    auto* stamp =
        app.add_subcommand("stamp", "Show the build stamp of a 64 KiB code image and check its two sums");
    auto file = std::make_shared<std::string>();
    stamp->add_option("FILE", *file, "image file")->required();
    stamp->callback([file] {
        std::ifstream in(*file, std::ios::binary);
        if (!in) {
            Fail("cannot read " + *file);
        }
        const std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(in), {}};
        if (image.size() < sim::kStampedImageSize) {
            Fail(*file + " is shorter than 64 KiB: no stamp");
        }
        const std::span<const std::uint8_t, sim::kStampedImageSize> head(image.data(),
                                                                         sim::kStampedImageSize);
        const sim::StampFields s = sim::ReadStamp(head);
        std::printf("%s %d/%d/%d %d:%02d\n", s.name.c_str(), s.year, s.month, s.day, s.hour, s.minute);
        if (!sim::StampSumsMatch(head)) {
            Fail(
                "the stamp's checksums do not match the image (0xEFFC: bytes 0x0000-0x3FFF, 0xEFFE: "
                "0x4000-0xEFFB)");
        }
    });
}

}  // namespace drivesim
