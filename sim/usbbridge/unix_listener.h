#pragma once
// The socket QEMU's usb-redir chardev connects to: listen on a path, take one connection.
#include <string>

namespace sim::usbbridge {

// A listening socket at `path` (an old socket file there is replaced); -1 with `error`.
int ListenAt(const std::string& path, std::string& error);
// Waits for the one peer and gives its socket in non-blocking mode; -1 with `error`.
int AcceptOne(int listener, std::string& error);
// Waits up to `milliseconds` for `fd` to be readable (or writable too when `write`);
// 1 readable, 0 timeout, -1 error.
int WaitReadable(int fd, bool write, int milliseconds);

}  // namespace sim::usbbridge
