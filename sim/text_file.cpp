#include "sim/text_file.h"

#include <fstream>
#include <sstream>

namespace sim {

std::optional<std::string> ReadTextFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

}  // namespace sim
