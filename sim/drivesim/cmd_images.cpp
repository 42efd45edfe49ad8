// images: the image files the tools open.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "sim/drivesim/commands.h"
#include "sim/image_files.h"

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
}

}  // namespace drivesim
