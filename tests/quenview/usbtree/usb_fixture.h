#pragma once
// A USB bus for the walk and port-map tests: one controller whose root hub has four ports,
// ports 1 and 3 empty, a drive on port 2 and an external hub with three ports on port 4.
#include "quenview/usbtree/topology_walk.h"
#include "tests/quenview/discovery/fake_machine.h"

namespace qtest {

inline void AddController(FakeMachine& m, const std::string& name, const std::string& description) {
    m.AddNode(0, "PCI\\" + name, "hc-" + name, description);
    m.controllers.push_back({"\\\\?\\pci#" + name, "hc-" + name, "root-" + name});
}

inline FakeMachine MakeFourPortMachine() {
    FakeMachine m;
    AddController(m, "A", "Host A");
    m.AddNode(0, "USB\\VID_1\\drive", "key-drive", "Flash Disk");
    m.AddNode(0, "USB\\VID_2\\hub", "key-hub", "Generic Hub");
    m.hubs["root-A"].ports = {FakeMachine::Port{}, FakeMachine::Port{1, false, "", "key-drive"},
                              FakeMachine::Port{}, FakeMachine::Port{1, true, "hub-1", "key-hub"}};
    m.hubs["hub-1"].ports = {FakeMachine::Port{1, false, "", "key-x"}, FakeMachine::Port{},
                             FakeMachine::Port{2, false, "", std::nullopt}};
    return m;
}

}  // namespace qtest
