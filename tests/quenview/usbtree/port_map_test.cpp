// The port map on the walk's tree, and the port configuration file.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>

#include "quenview/usbtree/port_map.h"
#include "tests/quenview/usbtree/usb_fixture.h"

namespace {

namespace ut = quenview::usbtree;

std::vector<std::string> Checked(ut::UsbTree& tree) {
    std::vector<std::string> out;
    ut::ForEachPostOrder(tree.topLevel, [&](ut::TreeItem& item) {
        if (item.checked) {
            out.push_back(item.text);
        }
    });
    return out;
}

std::vector<int> MappedOrdinals(const ut::PortMap& map) {
    std::vector<int> out;
    for (const auto& e : map) {
        if (e.used != 0) {
            out.push_back(e.MapPortIndex);
        }
    }
    return out;
}

class PortMapTest : public ::testing::Test {
  protected:
    qtest::FakeMachine machine = qtest::MakeFourPortMachine();
    ut::UsbTree tree = ut::BuildUsbTree(machine.Usb(), machine.Tree());
    ut::PortMap map{};
    ut::TreeItem& controller() { return tree.topLevel[0]; }
    ut::TreeItem& rootHub() { return controller().children[0]; }
    ut::TreeItem& externalHub() { return rootHub().children[3]; }
};

TEST_F(PortMapTest, WalkOrderIsPostOrder) {
    // Ports 1-3 of the root hub, the external hub's three ports, the hub, the root hub, the controller.
    std::vector<std::string> order;
    ut::ForEachPostOrder(tree.topLevel, [&](ut::TreeItem& item) { order.push_back(item.text); });
    EXPECT_EQ(order,
              (std::vector<std::string>{"[Port1]NoDeviceConnected", "[Port2]DeviceConnected :  Flash Disk",
                                        "[Port3]NoDeviceConnected", "[Port1]DeviceConnected",
                                        "[Port2]NoDeviceConnected", "[Port3]DeviceFailedEnumeration",
                                        "Port4DeviceConnected :  Generic Hub", "RootHub", "Host A"}));
}

TEST_F(PortMapTest, CheckingTheControllerMapsEveryPortAndChecksTheHubs) {
    ut::ToggleItem(tree, controller(), map);
    EXPECT_EQ(MappedOrdinals(map), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(map[1].driverKey, "key-drive");
    EXPECT_EQ(map[3].driverKey, "key-x");
    EXPECT_EQ(map[0].driverKey, "");
    EXPECT_EQ(Checked(tree).size(), 9u) << "every port, both hubs and the controller";
}

TEST_F(PortMapTest, CheckingAHubMapsItsPortsAsPortsOneTwoThree) {
    ut::ToggleItem(tree, externalHub(), map);
    EXPECT_EQ(MappedOrdinals(map), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(map[2].PortIndex, 2);
    // The root hub's unchecked ports came first, so the hubs above are not derived as checked.
    EXPECT_FALSE(rootHub().checked);
    ut::ToggleItem(tree, rootHub().children[1], map);
    EXPECT_EQ(MappedOrdinals(map), (std::vector<int>{2, 4, 5, 6}));
}

// A hub's box toggles its whole group: the first click checks every port below it and the box,
// the second unchecks them all, whatever the ports walked before the hub show.
TEST(HubToggle, FirstClickChecksTheGroupSecondClickClearsIt) {
    struct Case {
        const char* name;
        std::size_t rootPorts;            // 0: the four-port machine with its external hub
        std::vector<std::size_t> before;  // root-hub ports toggled on before the hub
        bool clickExternalHub;            // else the root hub
        std::vector<int> mappedAfterFirst;
        std::vector<int> mappedAfterSecond;
    };
    auto range = [](int from, int to) {
        std::vector<int> v;
        for (int i = from; i <= to; ++i) {
            v.push_back(i);
        }
        return v;
    };
    const Case cases[] = {
        {"external hub after unchecked ports", 0, {}, true, {4, 5, 6}, {}},
        {"external hub after checked ports", 0, {0, 1, 2}, true, {1, 2, 3, 4, 5, 6}, {1, 2, 3}},
        {"external hub after one checked port", 0, {1}, true, {2, 4, 5, 6}, {2}},
        {"root hub with one port checked", 0, {1}, false, {1, 2, 3, 4, 5, 6}, {}},
        {"twenty-port root hub", 20, {}, false, range(1, 16), {}},
        {"twenty-port root hub, one port checked", 20, {3}, false, range(1, 16), {}},
    };
    for (const Case& c : cases) {
        qtest::FakeMachine machine = qtest::MakeFourPortMachine();
        if (c.rootPorts != 0) {
            machine = qtest::FakeMachine{};
            qtest::AddController(machine, "A", "Host A");
            machine.hubs["root-A"].ports.resize(c.rootPorts);
        }
        ut::UsbTree tree = ut::BuildUsbTree(machine.Usb(), machine.Tree());
        ut::TreeItem& root = tree.topLevel[0].children[0];
        ut::TreeItem& hub = c.clickExternalHub ? root.children[3] : root;
        ut::PortMap map{};
        for (std::size_t port : c.before) {
            ut::ToggleItem(tree, root.children[port], map);
        }

        ut::ToggleItem(tree, hub, map);
        EXPECT_TRUE(hub.checked) << c.name;
        EXPECT_EQ(MappedOrdinals(map), c.mappedAfterFirst) << c.name;

        ut::ToggleItem(tree, hub, map);
        EXPECT_FALSE(hub.checked) << c.name;
        for (const ut::TreeItem& port : hub.children) {
            EXPECT_FALSE(port.checked) << c.name << ": " << port.text;
        }
        EXPECT_EQ(MappedOrdinals(map), c.mappedAfterSecond) << c.name;
    }
}

TEST_F(PortMapTest, OnlySixteenOfTwentyPortsAreMapped) {
    qtest::FakeMachine big;
    qtest::AddController(big, "A", "Host A");
    big.hubs["root-A"].ports.resize(20);
    ut::UsbTree bigTree = ut::BuildUsbTree(big.Usb(), big.Tree());
    ut::ToggleItem(bigTree, bigTree.topLevel[0], map);
    EXPECT_EQ(MappedOrdinals(map).size(), 16u);
    EXPECT_EQ(map[15].MapPortIndex, 16);
    std::ostringstream pcf;
    ut::CollectPortMap(bigTree, map, &pcf);
    const std::string text = pcf.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
}

TEST_F(PortMapTest, FileIsWrittenExactly) {
    // Three checked ports at ordinals 2, 4 and 6.
    rootHub().children[1].checked = true;
    externalHub().children[0].checked = true;
    externalHub().children[2].checked = true;
    std::ostringstream pcf;
    ut::CollectPortMap(tree, map, &pcf);
    EXPECT_EQ(pcf.str(),
              "PortIndex:0 MapPortIndex:2\r\nPortIndex:1 MapPortIndex:4\r\nPortIndex:2 MapPortIndex:6\r\n");
}

TEST_F(PortMapTest, SaveAndLoadRoundTripThroughAFile) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("pcf_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    ut::PortConfigState state;
    rootHub().children[1].checked = true;
    externalHub().children[1].checked = true;
    const auto written = ut::SavePortConfig((dir / "line.a.txt").string(), tree, map, state);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->filename(), "line.pcf");
    EXPECT_EQ(state.saveMode, 1);

    ut::PortMap loaded{};
    ut::PortConfigState loadedState;
    std::string error;
    ut::ClearChecks(tree);
    ASSERT_EQ(ut::LoadPortConfig(*written, tree, loaded, loadedState, error), ut::LoadResult::Loaded);
    EXPECT_EQ(loadedState.enabled, 1);
    EXPECT_EQ(MappedOrdinals(loaded), (std::vector<int>{2, 5}));
    EXPECT_TRUE(rootHub().children[1].checked);
    EXPECT_TRUE(externalHub().children[1].checked);
    // The keys are those of the ports the entries now name, not of an earlier collection.
    EXPECT_EQ(loaded[0].driverKey, "key-drive");
    EXPECT_EQ(loaded[1].driverKey, "") << "an empty port";

    EXPECT_EQ(ut::LoadPortConfig(dir / "missing.pcf", tree, loaded, loadedState, error),
              ut::LoadResult::CannotOpen);
    EXPECT_EQ(error, "Can't open  " + (dir / "missing.pcf").string() + " ");

    // A file that names no entry changes nothing at all.
    std::ofstream(dir / "notes.pcf", std::ios::binary)
        << "PortIndex:16 MapPortIndex:2\r\nport 1 = line A\r\n";
    const ut::PortMap before = loaded;
    ut::ClearChecks(tree);
    EXPECT_EQ(ut::LoadPortConfig(dir / "notes.pcf", tree, loaded, loadedState, error),
              ut::LoadResult::NoUsableLine);
    EXPECT_NE(error.find("notes.pcf has no usable line"), std::string::npos) << error;
    EXPECT_EQ(MappedOrdinals(loaded), MappedOrdinals(before));
    EXPECT_EQ(loaded[0].driverKey, before[0].driverKey);
    EXPECT_EQ(loadedState.enabled, 1);
    EXPECT_FALSE(rootHub().children[1].checked) << "the tree is not applied";
    std::filesystem::remove_all(dir);
}

TEST(PortConfigSavePath, CutsAtTheFirstDotOfTheName) {
    EXPECT_EQ(ut::PortConfigSavePath("C:\\bench\\line.a.txt").string(), "C:\\bench\\line.pcf");
    EXPECT_EQ(ut::PortConfigSavePath("C:\\bench.d\\line").string(), "C:\\bench.d\\line.pcf");
    EXPECT_EQ(ut::PortConfigSavePath("/tmp/x.y/ports.cfg").string(), "/tmp/x.y/ports.pcf");
    EXPECT_EQ(ut::PortConfigSavePath("ports").string(), "ports.pcf");
}

TEST(ReadPortConfig, LenientLinesNeverReachOutsideTheMap) {
    struct Case {
        const char* text;
        std::vector<int> ordinals;  // MapPortIndex of the used entries, in entry order
        int enabled;
    };
    const Case cases[] = {
        {"PortIndex:0 MapPortIndex:2\r\nPortIndex:1 MapPortIndex:3\r\n", {2, 3}, 1},
        {"# header\nPortIndex:3 MapPortIndex:9\n", {9}, 1},
        {"x PortIndex:3 MapPortIndex:9\n", {}, 0},  // does not begin with the pattern
        {"PortIndex:16 MapPortIndex:1\nPortIndex:-1 MapPortIndex:1\n", {}, 0},
        {"PortIndex:99999999999999999999 MapPortIndex:1\n", {}, 0},
        {"PortIndex:2 MapPortIndex:300\n", {300 & 0xFF}, 1},  // low 8 bits
        {"PortIndex:2\nPortIndex:4 MapPortIndex:\n", {}, 0},  // numbers missing
        {"PortIndex:5   MapPortIndex:  7", {7}, 1},           // blanks as formatted input reads them
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        ut::PortMap map{};
        map[15].used = 1;  // cleared by every read
        map[15].MapPortIndex = 77;
        ut::PortConfigState state;
        state.enabled = 1;
        std::istringstream in(c.text);
        ut::ReadPortConfig(in, map, state);
        EXPECT_EQ(MappedOrdinals(map), c.ordinals) << c.text;
        EXPECT_EQ(state.enabled, c.enabled) << c.text;
    }
}

// A stream of zero bytes without end, counting what was taken from it.
class EndlessZeros : public std::streambuf {
  public:
    std::size_t taken = 0;

  protected:
    int_type underflow() override {
        buffer_.fill('\0');
        setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
        taken += buffer_.size();
        return 0;
    }

  private:
    std::array<char, 4096> buffer_{};
};

TEST(ReadPortConfig, OverlongLinesAreSkippedAndReadingIsBounded) {
    const std::string usable = "PortIndex:1 MapPortIndex:3";
    struct Case {
        std::string text;
        std::vector<int> ordinals;
    };
    const Case cases[] = {
        {std::string(4096 - usable.size(), ' ') + "\r\n" + usable + "\r\n", {3}},  // not too long
        {usable + std::string(4096, ' ') + "\r\n", {}},                            // one byte too many
        {std::string(5000, 'x') + usable + "\n" + usable, {3}},  // the long line only is skipped
        {std::string(2 * 1024 * 1024, '\n') + usable, {}},       // past the readable size
    };
    for (const Case& c : cases) {
        ut::PortMap map{};
        ut::PortConfigState state;
        std::istringstream in(c.text);
        ut::ReadPortConfig(in, map, state);
        EXPECT_EQ(MappedOrdinals(map), c.ordinals) << c.text.size();
    }
    EndlessZeros zeros;
    std::istream endless(&zeros);
    ut::PortMap map{};
    ut::PortConfigState state;
    ut::ReadPortConfig(endless, map, state);
    EXPECT_EQ(state.enabled, 0);
    EXPECT_LE(zeros.taken, 1024u * 1024u + 4096u);
}

TEST_F(PortMapTest, LoadedOrdinalsFollowTheTreeAsItIsNow) {
    // Map the drive's port (ordinal 2), then add a two-port hub on root port 1.
    rootHub().children[1].checked = true;
    ut::CollectPortMap(tree, map);
    ASSERT_EQ(MappedOrdinals(map), (std::vector<int>{2}));
    machine.hubs["root-A"].ports[0] = qtest::FakeMachine::Port{1, true, "hub-new", "key-new"};
    machine.hubs["hub-new"].ports.resize(2);
    ut::UsbTree grown = ut::BuildUsbTree(machine.Usb(), machine.Tree());
    ut::ApplyPortMap(grown, map);
    const auto& newHub = grown.topLevel[0].children[0].children[0];
    EXPECT_TRUE(newHub.children[1].checked) << "ordinal 2 is now the new hub's second port";
    EXPECT_FALSE(grown.topLevel[0].children[0].children[1].checked);
}

TEST_F(PortMapTest, LoadReplacesTheKeysOfAnEarlierCollection) {
    // Collected: the drive's port (ordinal 2) as entry 0 and the external hub's first port
    // (ordinal 4, key-x) as entry 1.
    rootHub().children[1].checked = true;
    externalHub().children[0].checked = true;
    ut::CollectPortMap(tree, map);
    ASSERT_EQ(map[1].driverKey, "key-x");
    struct Case {
        const char* text;
        std::vector<std::string> keys;  // of entries 0 and 1
    };
    const Case cases[] = {
        {"PortIndex:0 MapPortIndex:4\r\n", {"key-x", ""}},
        {"PortIndex:0 MapPortIndex:4\r\nPortIndex:1 MapPortIndex:2\r\n", {"key-x", ""}},  // 2 comes too late
        {"PortIndex:1 MapPortIndex:2\r\n", {"", ""}},  // entry 0 unused: nothing is reached
        {"PortIndex:0 MapPortIndex:7\r\n", {"", ""}},  // ordinal 7 is a hub
    };
    const auto file = std::filesystem::temp_directory_path() / "pcf_test_keys.pcf";
    for (const Case& c : cases) {
        ut::PortMap loaded = map;
        std::ofstream(file, std::ios::binary) << c.text;
        ut::PortConfigState state;
        std::string error;
        ASSERT_EQ(ut::LoadPortConfig(file, tree, loaded, state, error), ut::LoadResult::Loaded);
        EXPECT_EQ(loaded[0].driverKey, c.keys[0]) << c.text;
        EXPECT_EQ(loaded[1].driverKey, c.keys[1]) << c.text;
    }
    std::filesystem::remove(file);
}

TEST(PortConfigState, ClosingWithoutOkRestoresTheConfirmedValue) {
    ut::PortConfigState state;
    state.enabled = 1;  // the button sets it before the dialog opens
    ut::ClosePortDialog(state);
    EXPECT_EQ(state.enabled, 0) << "nothing confirmed yet";
    state.enabled = 1;
    ut::ConfirmPortDialog(state, true);
    ut::ClosePortDialog(state);
    EXPECT_EQ(state.enabled, 1);
    state.closedByOk = 0;
    ut::ConfirmPortDialog(state, false);
    EXPECT_EQ(state.enabled, 0);
    EXPECT_EQ(state.confirmedEnabled, 0);
}

TEST(AssignPorts, MatchesDriverKeysExactlyAndNeverEmptyOnes) {
    qtest::FakeMachine machine;
    quenview::DriveTable table(machine);
    table.driveCount = 3;
    table.driverKey = {"key-a", "", "key-b"};
    ut::PortMap map{};
    map[0] = {1, 0, 1, "key-b"};
    map[1] = {1, 1, 2, ""};
    map[2] = {1, 2, 3, "key-b"};
    map[3] = {0, 3, 4, "key-a"};  // not used
    map[4] = {1, 4, 5, "KEY-A"};
    ut::AssignPorts(table, map);
    EXPECT_EQ(table.records[0].portIndex, quenview::kNone);
    EXPECT_EQ(table.records[1].portIndex, quenview::kNone);
    EXPECT_EQ(table.records[2].portIndex, 2) << "the last matching entry wins";
}

}  // namespace
