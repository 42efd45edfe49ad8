#include <fstream>

#include "platform/child_process.h"

namespace platform {

std::string ReadFileFrom(const std::filesystem::path& file, std::uintmax_t& offset) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return {};
    }
    in.seekg(static_cast<std::streamoff>(offset));
    // In blocks: the line reads every drive's log every 50 ms, and a character at a time was
    // most of its own work.
    std::string text;
    char block[16384];
    for (std::streamsize n; (n = in.rdbuf()->sgetn(block, sizeof block)) > 0;) {
        text.append(block, static_cast<std::size_t>(n));
    }
    offset += text.size();
    return text;
}

}  // namespace platform
