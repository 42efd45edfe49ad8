// The USB topology walk: items, texts, order and the failures that only remove a branch.
#include <gtest/gtest.h>

#include "tests/quenview/usbtree/usb_fixture.h"

namespace {

using quenview::usbtree::ItemKind;
using quenview::usbtree::TreeItem;

std::vector<std::string> Texts(const std::vector<TreeItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) {
        out.push_back(i.text);
    }
    return out;
}

TEST(TopologyWalk, HubWithDriveEmptyPortsAndChildHub) {
    auto m = qtest::MakeFourPortMachine();
    const auto tree = quenview::usbtree::BuildUsbTree(m.Usb(), m.Tree());
    ASSERT_EQ(tree.topLevel.size(), 1u);
    const TreeItem& controller = tree.topLevel[0];
    EXPECT_EQ(controller.text, "Host A");
    EXPECT_EQ(controller.record->kind, ItemKind::HostController);
    ASSERT_EQ(controller.children.size(), 1u);
    const TreeItem& root = controller.children[0];
    EXPECT_EQ(root.text, "RootHub");
    EXPECT_EQ(root.record->kind, ItemKind::RootHub);
    EXPECT_EQ(Texts(root.children),
              (std::vector<std::string>{"[Port1]NoDeviceConnected", "[Port2]DeviceConnected :  Flash Disk",
                                        "[Port3]NoDeviceConnected", "Port4DeviceConnected :  Generic Hub"}));
    EXPECT_EQ(root.children[1].record->driverKeyName, "key-drive");
    EXPECT_FALSE(root.children[0].record->driverKeyName.has_value());
    const TreeItem& hub = root.children[3];
    EXPECT_EQ(hub.record->kind, ItemKind::ExternalHub);
    EXPECT_EQ(hub.record->connection->connectionIndex, 4u);
    EXPECT_EQ(Texts(hub.children),
              (std::vector<std::string>{"[Port1]DeviceConnected", "[Port2]NoDeviceConnected",
                                        "[Port3]DeviceFailedEnumeration"}));
    EXPECT_EQ(hub.children[0].record->driverKeyName, "key-x") << "a key without a description is still kept";
    EXPECT_FALSE(hub.children[2].record->driverKeyName.has_value());
}

TEST(TopologyWalk, ControllerWithTwoInterfacesIsShownOnce) {
    auto m = qtest::MakeFourPortMachine();
    m.controllers.push_back({"\\\\?\\pci#A-second", "hc-A", "root-A"});
    qtest::AddController(m, "B", "Host B");
    m.hubs["root-B"].ports = {qtest::FakeMachine::Port{}};
    const auto tree = quenview::usbtree::BuildUsbTree(m.Usb(), m.Tree());
    EXPECT_EQ(Texts(tree.topLevel), (std::vector<std::string>{"Host A", "Host B"}));
}

TEST(TopologyWalk, FailuresRemoveOnlyTheirBranch) {
    auto m = qtest::MakeFourPortMachine();
    m.hubs["hub-1"].nodeFails = true;          // external hub missing
    m.hubs["root-A"].ports[0].exFails = true;  // falls back to the older query
    m.hubs["root-A"].ports[0].lowSpeed = true;
    m.hubs["root-A"].ports[2].exFails = true;  // both queries fail: port missing
    m.hubs["root-A"].ports[2].legacyFails = true;
    m.controllers.push_back({"no-key", std::nullopt, "root-A"});       // no driver key: not shown
    m.controllers.push_back({"closed", "hc-closed", "root-A", true});  // cannot be opened
    m.controllers.push_back({"\\\\?\\pci#nodesc", "hc-nodesc", "missing-root"});
    const auto tree = quenview::usbtree::BuildUsbTree(m.Usb(), m.Tree());
    ASSERT_EQ(tree.topLevel.size(), 2u);
    EXPECT_EQ(tree.topLevel[1].text, "\\\\?\\pci#nodesc") << "no description: the path";
    EXPECT_TRUE(tree.topLevel[1].children.empty()) << "root hub cannot be opened";
    const auto& ports = tree.topLevel[0].children[0].children;
    EXPECT_EQ(Texts(ports),
              (std::vector<std::string>{"[Port1]NoDeviceConnected", "[Port2]DeviceConnected :  Flash Disk"}));
    EXPECT_EQ(ports[0].record->connection->speed, 0) << "low speed from the older reply";
}

TEST(TopologyWalk, StatusNames) {
    EXPECT_EQ(quenview::usbtree::ConnectionStatusName(4), "DeviceCausedOvercurrent");
    EXPECT_EQ(quenview::usbtree::ConnectionStatusName(5), "DeviceNotEnoughPower");
    EXPECT_EQ(quenview::usbtree::ConnectionStatusName(6), "UnknownStatus6");
    EXPECT_EQ(quenview::usbtree::PortText(7, 0xFFFFFFFF, std::string("D")),
              "[Port7]UnknownStatus4294967295 :  D");
}

TEST(TopologyWalk, DescriptionSearchVisitsDeepNodesAndUncles) {
    qtest::FakeMachine m;
    const auto a = m.AddNode(0, "A");
    const auto a1 = m.AddNode(a, "A1");
    m.AddNode(a1, "A1x", "deep", "Deep");
    m.AddNode(0, "B", "uncle", "Uncle");
    quenview::usbtree::TopologyWalk walk(m.Usb(), m.Tree());
    EXPECT_EQ(walk.FindDeviceByDriverKey("deep"), "Deep");
    EXPECT_EQ(walk.FindDeviceByDriverKey("uncle"), "Uncle");
    EXPECT_EQ(walk.FindDeviceByDriverKey("Uncle"), std::nullopt) << "case-sensitive";
}

}  // namespace
