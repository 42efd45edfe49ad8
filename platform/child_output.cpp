#include <fstream>
#include <iterator>

#include "platform/child_process.h"

namespace platform {

std::string ReadFileFrom(const std::filesystem::path& file, std::uintmax_t& offset) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return {};
    }
    in.seekg(static_cast<std::streamoff>(offset));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    offset += text.size();
    return text;
}

}  // namespace platform
