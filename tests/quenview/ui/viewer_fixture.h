#pragma once
// The main dialog on a small fake machine: bench drives with and without stored settings, one
// host controller whose root hub has four ports, timers on the test's clock.
#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QTreeWidgetItem>
#include <functional>
#include <memory>
#include <string>

#include "quenview/ui/drive_info_dlg.h"
#include "quenview/ui/key_guard.h"
#include "quenview/ui/port_tree_widget.h"
#include "quenview/ui/skin_label.h"
#include "quenview/ui/usb_view_dlg.h"
#include "tests/quenview/discovery/bench_usb_drives.h"
#include "tests/quenview/discovery/stored_blocks.h"
#include "tests/quenview/ui/manual_timers.h"

namespace qtest {

struct StoredSettings {
    std::uint8_t prescan = 0;
    std::uint8_t ecc = 8;
    std::uint8_t voltage = 1;
    std::uint8_t rwCycle = 2;
    std::uint8_t stress = 50;
    std::uint8_t revert = 2;
};

class ViewerFixture {
  public:
    ViewerFixture() {
        machine().controllers.push_back({"\\\\?\\pci#hc1", "{hc}\\0000", "ROOT_HUB1", false});
        FakeMachine::Hub hub;
        hub.ports.resize(4);
        machine().hubs["ROOT_HUB1"] = hub;
    }

    FakeMachine& machine() { return fakes.machine; }

    // A drive with an information block and a production record; the serial number is "SN" and
    // the letter unless given.
    testsupport::BenchDrive& AddDrive(const std::string& letter, const StoredSettings& s = {},
                                      const std::string& serial = "") {
        testsupport::BenchDrive& drive = fakes.AddBenchDrive(letter);
        drive.PutSector(0, MakeInfoBlock("VENDOR", "FLASH DISK", serial.empty() ? "SN" + letter : serial,
                                         0x44, 0x11, 0x20));
        drive.PutSector(3,
                        MakeProductionRecord(8, 9, 24, {0x01, 0x65, 0x13, 0x11},
                                             {s.prescan, s.ecc, s.voltage, s.rwCycle, s.stress, s.revert}));
        return drive;
    }
    // A drive whose flash holds no information block: "(No CIS)".
    testsupport::BenchDrive& AddBlankDrive(const std::string& letter) { return fakes.AddBenchDrive(letter); }

    // Plugs the drive of `letter` into root hub port `port` (1..4).
    void Plug(const std::string& letter, int port) {
        auto& p = machine().hubs["ROOT_HUB1"].ports[static_cast<std::size_t>(port - 1)];
        p.status = 1;
        p.driverKey = FakeUsbDrives::DriverKeyOf(letter);
    }

    quenview::DriveInfoDlg& Open() {
        table.RescanDrives();
        dialog = std::make_unique<quenview::DriveInfoDlg>(table, machine(), timers);
        return *dialog;
    }

    QStringList Entries() const {
        QStringList entries;
        for (int i = 0; i < dialog->DriveList()->count(); ++i) {
            entries << dialog->DriveList()->itemText(i);
        }
        return entries;
    }
    QString Text(int id) const { return dialog->Label(id)->text(); }

    // Runs `act` on the port dialog once it runs modally (opened by the button).
    void WithPortDialog(std::function<void(quenview::USBViewDlg&)> act) {
        dialog->SetPortDialogHook([act](quenview::USBViewDlg& port) {
            QTimer::singleShot(0, &port, [act, &port] {
                act(port);
                if (port.isVisible()) {
                    port.reject();
                }
            });
        });
    }

    BenchUsbDrives fakes;
    ManualTimers timers;
    quenview::DriveTable table{fakes.machine};
    std::unique_ptr<quenview::DriveInfoDlg> dialog;
};

// The widget item of the tree item reached by child indexes from the top level.
inline QTreeWidgetItem* ItemAt(quenview::USBViewDlg& port, std::initializer_list<int> path) {
    QTreeWidgetItem* item = nullptr;
    for (int index : path) {
        item = item == nullptr ? static_cast<QTreeWidget*>(port.TreeWidget())->topLevelItem(index)
                               : item->child(index);
    }
    return item;
}

}  // namespace qtest
