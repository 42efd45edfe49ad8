#include "devcmd/inquiry_reply.h"

#include <algorithm>
#include <string>

namespace devcmd::inquiry {

void WriteVersionText(OutputSink& out, std::span<const std::uint8_t> reply, std::size_t first,
                      std::size_t end, std::string_view gap) {
    std::string text;
    for (std::size_t i = first; i < std::min(end, reply.size()); ++i) {
        if (i != first && (i - first) % kVersionGroup == 0) {
            text += gap;
        }
        text += static_cast<char>(reply[i]);
    }
    out.Write(text);
}

}  // namespace devcmd::inquiry
