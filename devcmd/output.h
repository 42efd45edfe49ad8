#pragma once
// The one output sink of the console tool: every line it prints goes through here, so tests
// can capture the exact text.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

// The C99 formats (%zx, %llu) everywhere: mingw builds use its standard-conforming printf.
#if defined(__MINGW32__)
#define DEVCMD_PRINTF_FORMAT(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define DEVCMD_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#endif

namespace devcmd {

class OutputSink {
  public:
    virtual ~OutputSink() = default;
    virtual void Write(std::string_view text) = 0;
    virtual void Flush() {}
    // printf-style formatting into the sink.
    void Printf(const char* format, ...) DEVCMD_PRINTF_FORMAT(2, 3);
    void VPrintf(const char* format, std::va_list args);
};

// Standard output (or any C stream).
class StreamSink : public OutputSink {
  public:
    explicit StreamSink(std::FILE* stream) : stream_(stream) {}
    void Write(std::string_view text) override;
    void Flush() override;

  private:
    std::FILE* stream_;
};

// Collects everything written; for tests and for callers that post-process text.
class StringSink : public OutputSink {
  public:
    void Write(std::string_view text) override { text_.append(text); }
    const std::string& Text() const { return text_; }
    void Clear() { text_.clear(); }

  private:
    std::string text_;
};

// Discards everything; the viewer prints nothing.
class NullSink : public OutputSink {
  public:
    void Write(std::string_view) override {}
};

StreamSink& StdoutSink();

}  // namespace devcmd
