#pragma once
// Text that comes from the device (vendor, product, serial number) as UTF-8. Each byte goes
// through the system's 8-bit code page: the ANSI code page on Windows (the program selects it at
// start), Latin-1 on Linux and on a simulated bench. No byte is lost or merged with the next.
#include <string>
#include <string_view>

namespace quenview {

// All characters, control characters included (JSON escapes them itself).
std::string DeviceTextUtf8(std::string_view bytes);

// For one line of the window or of a listing: control characters (C0, DEL and C1) become "?",
// so a stored byte can never break a line or steer a terminal.
std::string PrintableDeviceText(std::string_view bytes);

// The same rule for a text the system already gave as UTF-8 (the port tree's device
// descriptions): control characters and bytes that are no UTF-8 become "?".
std::string PrintableUtf8(std::string_view utf8);

}  // namespace quenview
