#pragma once
// UTF-16 texts of the Windows calls as the UTF-8 texts of the platform interfaces.
#include <string>

namespace platform::windows_host {

std::string ToUtf8(const wchar_t* text, std::size_t length);
std::string ToUtf8(const std::wstring& text);
std::wstring ToWide(const std::string& text);

}  // namespace platform::windows_host
