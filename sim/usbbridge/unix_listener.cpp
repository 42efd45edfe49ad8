#include "sim/usbbridge/unix_listener.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim::usbbridge {

int ListenAt(const std::string& path, std::string& error) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        error = "socket path too long: " + path;
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0) {
        error = path + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

int AcceptOne(int listener, std::string& error) {
    for (;;) {
        // Non-blocking: the parser reads until the socket has nothing more.
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0 || errno != EINTR) {
            if (fd < 0) {
                error = std::string("accept: ") + std::strerror(errno);
            }
            return fd;
        }
    }
}

int WaitReadable(int fd, bool write, int milliseconds) {
    pollfd p{fd, static_cast<short>(POLLIN | (write ? POLLOUT : 0)), 0};
    const int n = poll(&p, 1, milliseconds);
    if (n < 0) {
        return errno == EINTR ? 0 : -1;
    }
    return n == 0 ? 0 : 1;
}

}  // namespace sim::usbbridge
