#include "sim/mapped_region.h"

#include <algorithm>
#include <cstring>

namespace sim {

void MappedRegion::Zero(std::size_t offset, std::size_t length) {
    if (offset >= size_) {
        return;
    }
    length = std::min(length, size_ - offset);
    const std::size_t page = PageSize();
    const std::size_t first = (offset + page - 1) / page * page;
    const std::size_t last = (offset + length) / page * page;
    if (first >= last) {
        std::memset(base_ + offset, 0, length);
        return;
    }
    std::memset(base_ + offset, 0, first - offset);
    std::memset(base_ + last, 0, offset + length - last);
    if (!ReleasePages(first, last - first)) {
        std::memset(base_ + first, 0, last - first);
    }
}

}  // namespace sim
