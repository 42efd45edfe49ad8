#pragma once
// The text of a settings file as editors save it: plain bytes, UTF-8 with a byte-order mark, or
// UTF-16 ("Unicode" in Notepad) with its mark, all handed on as the same 8-bit text.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tamflash::records {

// The bytes of a file, with a UTF-8 mark dropped and UTF-16 (either byte order, with its mark)
// turned into UTF-8. Anything else is returned as it is.
std::string DecodeSettingsText(std::string_view bytes);

// The decoded text of the file at `path`; nothing when it cannot be opened.
std::optional<std::string> ReadSettingsText(const std::filesystem::path& path);

}  // namespace tamflash::records
