#include "sim/os/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace sim::os {

void FlushToDisk(const std::filesystem::path& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace sim::os
