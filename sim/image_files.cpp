#include "sim/image_files.h"

#include <algorithm>
#include <fstream>

#include "sim/code_image.h"
#include "sim/image_names.h"

namespace sim {

namespace {

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
               std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        error = path.string() + ": cannot write";
        return false;
    }
    return true;
}

}  // namespace

bool WriteImageFiles(const std::filesystem::path& dir, std::vector<std::string>& written,
                     std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = dir.string() + ": " + ec.message();
        return false;
    }
    std::vector<std::string> names = CodeImageFileNames();
    for (const std::string& n : WispImageFileNames()) {
        if (std::find(names.begin(), names.end(), n) == names.end()) {
            names.push_back(n);
        }
    }
    // The reference image for the code memory check and the offline utilities' inputs: "fill128k"
    // reads r715temp.bin, "ChkSum" the loader part of R715temp.bin. On Windows the two names are
    // one file, so both get the same bytes, which serve both commands.
    for (const char* extra : {"R715_A0A.BIN", "r715temp.bin", "R715temp.bin"}) {
        names.emplace_back(extra);
    }
    auto contentName = [](const std::string& n) {
        return n == "r715temp.bin" ? std::string("R715temp.bin") : n;
    };
    for (const std::string& n : names) {
        if (!WriteFile(dir / n, BuildCodeImage(contentName(n)), error)) {
            return false;
        }
        written.push_back(n);
    }
    if (!WriteFile(dir / "W_NOR.bin", BuildNorServiceImage(), error)) {
        return false;
    }
    written.emplace_back("W_NOR.bin");
    return true;
}

}  // namespace sim
