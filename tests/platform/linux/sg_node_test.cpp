// The sg node of a disk, found through a fixture of the sysfs device-number links.
#include "platform/linux/sg_node.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;

struct SysTree {
    fs::path root = fs::temp_directory_path() / ("sg-node-" + std::to_string(std::random_device{}()));
    SysTree() {
        // A disk with a partition and its sg node, and a disk (a RAM disk) without one.
        const fs::path disk = root / "devices/pci0/usb1/1-1/host0/target0:0:0/0:0:0:0/block/sdb";
        fs::create_directories(disk / "sdb1");
        std::ofstream(disk / "sdb1" / "partition") << "1\n";
        fs::create_directories(root / "devices/pci0/usb1/1-1/host0/target0:0:0/0:0:0:0/scsi_generic/sg3");
        fs::create_symlink("../../../0:0:0:0", disk / "device");
        fs::create_directories(root / "devices/virtual/block/ram0");
        fs::create_directories(root / "dev/block");
        fs::create_symlink("../../devices/pci0/usb1/1-1/host0/target0:0:0/0:0:0:0/block/sdb",
                           root / "dev/block/8:16");
        fs::create_symlink("../../devices/pci0/usb1/1-1/host0/target0:0:0/0:0:0:0/block/sdb/sdb1",
                           root / "dev/block/8:17");
        fs::create_symlink("../../devices/virtual/block/ram0", root / "dev/block/1:0");
    }
    ~SysTree() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

TEST(SgNode, ADiskAndItsPartitionsNameTheDisksGenericNode) {
    SysTree sys;
    EXPECT_EQ(platform::linux_host::GenericNodeOf(8, 16, sys.root), "/dev/sg3");
    EXPECT_EQ(platform::linux_host::GenericNodeOf(8, 17, sys.root), "/dev/sg3");
    EXPECT_EQ(platform::linux_host::GenericNodeOf(1, 0, sys.root), std::nullopt);
    EXPECT_EQ(platform::linux_host::GenericNodeOf(8, 32, sys.root), std::nullopt);
}

}  // namespace
