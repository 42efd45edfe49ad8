#include "platform/linux/sg_node.h"

#include <system_error>

namespace platform::linux_host {

std::optional<std::string> GenericNodeOf(unsigned major, unsigned minor,
                                         const std::filesystem::path& sysRoot) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path block =
        fs::canonical(sysRoot / "dev" / "block" / (std::to_string(major) + ":" + std::to_string(minor)), ec);
    if (ec) {
        return std::nullopt;
    }
    // A partition's disk is its parent directory.
    if (fs::exists(block / "partition", ec)) {
        block = block.parent_path();
    }
    for (const auto& entry : fs::directory_iterator(block / "device" / "scsi_generic", ec)) {
        return "/dev/" + entry.path().filename().string();
    }
    return std::nullopt;
}

}  // namespace platform::linux_host
