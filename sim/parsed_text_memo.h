#pragma once
// The last text a process parsed into a T, and what it parsed to. The bench's description,
// machine and keys files are read again at every drive opened (the viewer's scan opens each
// drive, a tool opens and locks its drive) and mostly have not changed: comparing the text is
// cheap, parsing the JSON again is not. Keyed by the whole text, so a changed file is always
// parsed anew. Shared by threads (the scan's workers open their drives at once).
#include <mutex>
#include <optional>
#include <string>

namespace sim {

template <class T>
class ParsedTextMemo {
  public:
    std::optional<T> Find(const std::string& text) const {
        const std::lock_guard lock(mutex_);
        if (value_ && text == text_) {
            return value_;
        }
        return std::nullopt;
    }
    void Keep(const std::string& text, const T& value) {
        const std::lock_guard lock(mutex_);
        text_ = text;
        value_ = value;
    }

  private:
    mutable std::mutex mutex_;
    std::string text_;
    std::optional<T> value_;
};

}  // namespace sim
