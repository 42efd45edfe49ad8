#include "devcmd/output.h"

#include <vector>

namespace devcmd {

void OutputSink::Printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    VPrintf(format, args);
    va_end(args);
}

void OutputSink::VPrintf(const char* format, std::va_list args) {
    char small[512];
    std::va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) {
        return;
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        Write(std::string_view(small, static_cast<std::size_t>(n)));
        return;
    }
    std::vector<char> large(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(large.data(), large.size(), format, args);
    Write(std::string_view(large.data(), static_cast<std::size_t>(n)));
}

void StreamSink::Write(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream_);
}

void StreamSink::Flush() {
    std::fflush(stream_);
}

StreamSink& StdoutSink() {
    static StreamSink sink(stdout);
    return sink;
}

}  // namespace devcmd
