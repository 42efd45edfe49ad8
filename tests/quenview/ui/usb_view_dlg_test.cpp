// The port dialog opened from the main dialog: check marks, the port map it leaves behind, the
// close-box rule, ".pcf" files, and the silent refresh after a rescan.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <sstream>

#include "quenview/console_list.h"
#include "quenview/ui/control_ids.h"
#include "tests/quenview/ui/viewer_fixture.h"

namespace qtest {
namespace {

using quenview::USBViewDlg;

class PortDialogTest : public testing::Test {
  protected:
    void SetUp() override {
        viewer.AddDrive("E");
        viewer.AddBlankDrive("F");
        viewer.Plug("E", 2);
        viewer.Plug("F", 4);
        viewer.Open();
    }
    // Tree: host controller (0) > root hub (0) > ports 0..3.
    static QTreeWidgetItem* Port(USBViewDlg& port, int index) { return ItemAt(port, {0, 0, index}); }
    static QTreeWidgetItem* RootHub(USBViewDlg& port) { return ItemAt(port, {0, 0}); }
    static QTreeWidgetItem* Controller(USBViewDlg& port) { return ItemAt(port, {0}); }
    static bool Checked(QTreeWidgetItem* item) { return item->checkState(0) == Qt::Checked; }

    ViewerFixture viewer;
};

TEST_F(PortDialogTest, ShowsTheUsbTreeExpanded) {
    QStringList texts;
    viewer.WithPortDialog([&](USBViewDlg& port) {
        EXPECT_TRUE(
            port.findChild<QCheckBox*>(QString::number(quenview::id::kEnablePortConfig))->isChecked());
        EXPECT_TRUE(RootHub(port)->isExpanded());
        texts << RootHub(port)->text(0);
        for (int i = 0; i < 4; ++i) {
            texts << Port(port, i)->text(0);
            EXPECT_FALSE(Checked(Port(port, i)));
        }
    });
    viewer.dialog->OpenPortDialog();
    ASSERT_EQ(texts.size(), 5);
    EXPECT_EQ(texts[0], QStringLiteral("RootHub"));
    EXPECT_EQ(texts[1], QStringLiteral("[Port1]NoDeviceConnected"));
    EXPECT_EQ(texts[2], QStringLiteral("[Port2]DeviceConnected :  Mass Storage"));
}

// A description with an escape sequence and a line break is one line, its controls as "?"; the
// dialog has a fixed size, as the main dialog.
TEST_F(PortDialogTest, ShowsControlCharactersAsQuestionMarksInAFixedSizeDialog) {
    for (auto& node : viewer.machine().nodes) {
        if (node.description) {
            node.description = "Mass\x1B[2J\nStorage\tX";
        }
    }
    QString text;
    QSize minimum, maximum, size;
    viewer.WithPortDialog([&](USBViewDlg& port) {
        text = Port(port, 1)->text(0);
        minimum = port.minimumSize();
        maximum = port.maximumSize();
        size = port.size();
    });
    viewer.dialog->OpenPortDialog();
    EXPECT_EQ(text, QStringLiteral("[Port2]DeviceConnected :  Mass?[2J?Storage?X"));
    EXPECT_EQ(minimum, size);
    EXPECT_EQ(maximum, size);
}

TEST_F(PortDialogTest, CheckingAHubChecksItsPortsAndMapsThemInOrder) {
    viewer.WithPortDialog([&](USBViewDlg& port) {
        port.OnTreeClick(RootHub(port), false);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(Checked(Port(port, i))) << i;
        }
        EXPECT_TRUE(Checked(RootHub(port)));
        EXPECT_TRUE(Checked(Controller(port)));  // every port below it is checked
        port.OnTreeClick(Port(port, 0), true);   // one port off: the hubs above lose their mark
        EXPECT_FALSE(Checked(Port(port, 0)));
        EXPECT_FALSE(Checked(RootHub(port)));
        EXPECT_FALSE(Checked(Controller(port)));
        port.OnPortOk();
    });
    viewer.dialog->OpenPortDialog();
    EXPECT_EQ(viewer.Entries(),
              QStringList({"[E], port 1, VENDOR   FLASH DISK      ", "[F], port 3, (No CIS)"}));
    EXPECT_EQ(viewer.dialog->PortState().enabled, 1);
    EXPECT_EQ(viewer.dialog->PortState().confirmedEnabled, 1);
}

// A left click at a point of the tree's viewport, as the mouse delivers it.
void ClickAt(quenview::PortTreeWidget& tree, QPoint pos) {
    QWidget* viewport = tree.viewport();
    const QPointF global = viewport->mapToGlobal(QPointF(pos));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QApplication::sendEvent(viewport, &release);
}

// The first point of the item's row that lies on the wanted part (check box or label).
QPoint PointOn(quenview::PortTreeWidget& tree, QTreeWidgetItem* item,
               quenview::PortTreeWidget::HitPart part) {
    const QRect row = tree.visualItemRect(item);
    for (int x = row.left(); x < row.right(); ++x) {
        const QPoint p(x, row.center().y());
        if (tree.HitTest(item, p) == part) {
            return p;
        }
    }
    ADD_FAILURE() << "no such part on the row";
    return row.center();
}

// On a 20-port hub only 16 ports are mapped, so the hub is never derived as checked: the box
// must still follow the clicks, by the mouse on the box or on the label.
TEST(PortDialogMouse, HubClicksToggleTheWholeGroup) {
    using Part = quenview::PortTreeWidget::HitPart;
    for (const Part part : {Part::CheckBox, Part::Label}) {
        ViewerFixture viewer;
        viewer.machine().hubs["ROOT_HUB1"].ports.resize(20);
        viewer.Open();
        std::vector<std::pair<bool, int>> seen;  // hub checked, ports checked, after each click
        viewer.WithPortDialog([&](USBViewDlg& port) {
            QTreeWidgetItem* hub = ItemAt(port, {0, 0});
            for (int click = 0; click < 3; ++click) {
                ClickAt(*port.TreeWidget(), PointOn(*port.TreeWidget(), hub, part));
                int ports = 0;
                for (int i = 0; i < hub->childCount(); ++i) {
                    ports += hub->child(i)->checkState(0) == Qt::Checked ? 1 : 0;
                }
                seen.emplace_back(hub->checkState(0) == Qt::Checked, ports);
            }
            port.OnPortOk();
        });
        viewer.dialog->OpenPortDialog();
        const std::vector<std::pair<bool, int>> expected{{true, 16}, {false, 0}, {true, 16}};
        EXPECT_EQ(seen, expected) << (part == Part::CheckBox ? "check box" : "label");
        EXPECT_EQ(viewer.dialog->PortMap()[15].MapPortIndex, 16);
    }
}

TEST_F(PortDialogTest, DrivesOnUnmappedPortsAreNotListed) {
    viewer.WithPortDialog([&](USBViewDlg& port) {
        port.OnTreeClick(Port(port, 3), false);
        port.OnPortOk();
    });
    viewer.dialog->OpenPortDialog();
    EXPECT_EQ(viewer.Entries(), QStringList({"[F], port 1, (No CIS)"}));
    EXPECT_EQ(viewer.Text(quenview::id::kStatusText), QStringLiteral("Not on a mapped port, not listed: 1"));
    // Slot 0 (E) is not listed, so the first listed drive is the one shown.
    EXPECT_EQ(viewer.dialog->Selected(), 1);
    EXPECT_EQ(viewer.dialog->DriveList()->currentIndex(), 0);
    EXPECT_EQ(viewer.Text(quenview::id::kValueMpVersion), QStringLiteral("-"));
}

TEST_F(PortDialogTest, UncheckingEnableAndOkListsWithoutPorts) {
    viewer.WithPortDialog([&](USBViewDlg& port) {
        port.OnTreeClick(Port(port, 1), false);
        port.findChild<QCheckBox*>(QString::number(quenview::id::kEnablePortConfig))->setChecked(false);
        port.OnPortOk();
    });
    viewer.dialog->OpenPortDialog();
    EXPECT_EQ(viewer.dialog->PortState().enabled, 0);
    EXPECT_EQ(viewer.Entries(), QStringList({"[E], VENDOR   FLASH DISK      ", "[F], (No CIS)"}));
    EXPECT_EQ(viewer.Text(quenview::id::kStatusText), QString()) << "nothing hidden";
    EXPECT_EQ(viewer.dialog->PortMap()[0].used, 1);  // the map stays for the next time
}

TEST_F(PortDialogTest, CloseBoxRestoresTheConfirmedState) {
    viewer.WithPortDialog([](USBViewDlg& port) { port.reject(); });
    viewer.dialog->OpenPortDialog();
    EXPECT_EQ(viewer.dialog->PortState().enabled, 0);
    EXPECT_EQ(viewer.Entries().size(), 2);
    EXPECT_FALSE(viewer.Entries()[0].contains(QStringLiteral("port")));

    viewer.WithPortDialog([&](USBViewDlg& port) {
        port.OnTreeClick(Port(port, 1), false);
        port.OnPortOk();
    });
    viewer.dialog->OpenPortDialog();
    viewer.WithPortDialog([](USBViewDlg& port) { port.reject(); });
    viewer.dialog->OpenPortDialog();
    EXPECT_EQ(viewer.dialog->PortState().enabled, 1);  // confirmed by the OK before
}

TEST_F(PortDialogTest, SaveAndLoadRoundTrip) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString chosen = dir.filePath(QStringLiteral("line.a.txt"));
    const QString saved = dir.filePath(QStringLiteral("line.pcf"));
    viewer.dialog->SetPortFileChooser([&](QWidget*, bool save) { return save ? chosen : saved; });

    viewer.WithPortDialog([&](USBViewDlg& port) {
        port.OnTreeClick(Port(port, 1), false);
        port.OnTreeClick(Port(port, 3), false);
        port.SavePortConfig();
        EXPECT_EQ(port.PortConfigPath(), saved);
        port.OnPortOk();
    });
    viewer.dialog->OpenPortDialog();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("PortIndex:0 MapPortIndex:2\r\nPortIndex:1 MapPortIndex:4\r\n"));

    // Clear everything, then load the file again.
    viewer.WithPortDialog([&](USBViewDlg& port) {
        port.OnTreeClick(Port(port, 1), false);
        port.OnTreeClick(Port(port, 3), false);
        EXPECT_FALSE(Checked(Port(port, 1)));
        port.LoadPortConfig();
        EXPECT_TRUE(Checked(Port(port, 1)));
        EXPECT_TRUE(Checked(Port(port, 3)));
        EXPECT_FALSE(Checked(Port(port, 0)));
        port.OnPortOk();
    });
    viewer.dialog->OpenPortDialog();
    EXPECT_EQ(viewer.Entries(),
              QStringList({"[E], port 1, VENDOR   FLASH DISK      ", "[F], port 2, (No CIS)"}));
}

// Loading a file and leaving the dialog by OK or by the close box labels the drives as the
// console list labels them with the same file: never with the port number of another entry.
TEST_F(PortDialogTest, LoadedFileLabelsDrivesAsTheConsoleListDoes) {
    struct Case {
        const char* text;
        QStringList entries;
    };
    const Case cases[] = {
        {"PortIndex:0 MapPortIndex:4\r\n", {"[F], port 1, (No CIS)"}},
        {"PortIndex:0 MapPortIndex:4\r\nPortIndex:1 MapPortIndex:2\r\n", {"[F], port 1, (No CIS)"}},
        {"PortIndex:0 MapPortIndex:2\r\nPortIndex:1 MapPortIndex:4\r\n",
         {"[E], port 1, VENDOR   FLASH DISK      ", "[F], port 2, (No CIS)"}},
        {"PortIndex:1 MapPortIndex:2\r\n", {}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("ports.pcf"));
    viewer.dialog->SetPortFileChooser([&](QWidget*, bool) { return file; });
    for (const Case& c : cases) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.text);
        out.close();
        std::ostringstream console, errors;
        ASSERT_EQ(quenview::RunConsoleList(std::vector<std::string>{"--list", "--pcf", file.toStdString()},
                                           &viewer.machine(), console, errors),
                  0);
        const QString consoleEntries = QString::fromStdString(console.str()).trimmed().replace('\n', '|');
        EXPECT_EQ(consoleEntries.toStdString(), c.entries.join('|').toStdString()) << c.text;
        for (const bool ok : {false, true}) {
            // An earlier OK mapped ports 2 and 4 (E as port 1, F as port 2).
            viewer.WithPortDialog([&](USBViewDlg& port) {
                port.OnTreeClick(RootHub(port), false);
                port.OnTreeClick(Port(port, 0), false);
                port.OnTreeClick(Port(port, 2), false);
                port.OnPortOk();
            });
            viewer.dialog->OpenPortDialog();
            viewer.WithPortDialog([&](USBViewDlg& port) {
                port.LoadPortConfig();
                ok ? port.OnPortOk() : port.reject();
            });
            viewer.dialog->OpenPortDialog();
            EXPECT_EQ(viewer.Entries().join('|').toStdString(), c.entries.join('|').toStdString())
                << c.text << (ok ? " OK" : " close box");
        }
    }
}

TEST_F(PortDialogTest, LoadReportsAFileItCannotOpen) {
    const QString missing = QStringLiteral("/nonexistent/dir/x.pcf");
    viewer.dialog->SetPortFileChooser([&](QWidget*, bool) { return missing; });
    QString caption;
    QString text;
    viewer.WithPortDialog([&](USBViewDlg& port) {
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                caption = box->windowTitle();
                text = box->text();
                EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
                box->accept();
            }
        });
        port.LoadPortConfig();
    });
    viewer.dialog->OpenPortDialog();
    EXPECT_EQ(caption, QStringLiteral("Load Port Config Error"));
    EXPECT_EQ(text, QStringLiteral("Can't open  /nonexistent/dir/x.pcf "));
}

// A file that names no port says so in the user's language and leaves the map, the checks and the
// list as they were, whether the dialog then closes by OK or by the close box.
TEST_F(PortDialogTest, LoadOfAFileWithoutAUsableLineSaysSoAndKeepsTheMap) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("notes.pcf"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("PortIndex:16 MapPortIndex:2\r\nport 1 = line A\r\n");
    }
    viewer.dialog->SetPortFileChooser([&](QWidget*, bool) { return file; });
    viewer.WithPortDialog([&](USBViewDlg& port) {
        port.OnTreeClick(Port(port, 1), false);
        port.OnPortOk();
    });
    viewer.dialog->OpenPortDialog();
    const QStringList mapped = {"[E], port 1, VENDOR   FLASH DISK      "};
    ASSERT_EQ(viewer.Entries(), mapped);
    const auto mapBefore = viewer.dialog->PortMap();

    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "close box");
        QString caption, text;
        bool onTop = false, stillChecked = false;
        viewer.WithPortDialog([&](USBViewDlg& port) {
            QTimer::singleShot(0, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    caption = box->windowTitle();
                    text = box->text();
                    onTop = box->windowFlags() & Qt::WindowStaysOnTopHint;
                    box->accept();
                }
            });
            port.LoadPortConfig();
            stillChecked = Checked(Port(port, 1));
            ok ? port.OnPortOk() : port.reject();
        });
        viewer.dialog->OpenPortDialog();
        EXPECT_EQ(caption, QStringLiteral("Load Port Config Error"));
        EXPECT_EQ(text,
                  file + QStringLiteral(" has no usable line; each line reads \"PortIndex:N MapPortIndex:M\" "
                                        "with N from 0 to 15. The port map was not changed."));
        EXPECT_TRUE(onTop);
        EXPECT_TRUE(stillChecked);
        EXPECT_EQ(viewer.dialog->PortState().enabled, 1);
        for (std::size_t i = 0; i < mapBefore.size(); ++i) {
            EXPECT_EQ(viewer.dialog->PortMap()[i].used, mapBefore[i].used) << i;
            EXPECT_EQ(viewer.dialog->PortMap()[i].MapPortIndex, mapBefore[i].MapPortIndex) << i;
        }
        EXPECT_EQ(viewer.Entries(), mapped);
    }
}

// While the user has the dialog open, a device that comes or goes is shown at once, every port
// keeps the user's check by where it sits, and OK collects the tree as the machine is now.
TEST_F(PortDialogTest, TheOpenDialogFollowsPlugsAndKeepsTheChecksOfItsPorts) {
    QStringList afterDrive, afterHub;
    bool port2 = false, port3 = false, hubPortsChecked = false;
    int hubPorts = 0;
    viewer.WithPortDialog([&](USBViewDlg& port) {
        port.OnTreeClick(Port(port, 1), false);  // E
        port.OnTreeClick(Port(port, 2), false);  // empty so far
        // A silent refresh opened over this dialog would close at once, as its tick does.
        viewer.dialog->SetPortDialogHook(
            [](USBViewDlg& silent) { QTimer::singleShot(0, &silent, [&silent] { silent.OnPortOk(); }); });

        // A drive comes to the checked empty port 3.
        viewer.AddDrive("G");
        viewer.Plug("G", 3);
        viewer.dialog->OnDeviceChange(platform::DeviceChange::Arrival);
        afterDrive << Port(port, 2)->text(0);
        viewer.timers.AdvanceMs(6 * quenview::DriveInfoDlg::kArrivalPeriodMs);
        viewer.dialog->WaitForScan();
        afterDrive << Port(port, 2)->text(0);

        // A hub on port 1 moves the ordinals of every later port; the checks stay on ports 2 and 3.
        FakeMachine::Hub hub;
        hub.ports.resize(2);
        viewer.machine().hubs["HUB_A"] = hub;
        auto& first = viewer.machine().hubs["ROOT_HUB1"].ports[0];
        first.status = 1;
        first.isHub = true;
        first.hubName = "HUB_A";
        viewer.dialog->OnDeviceChange(platform::DeviceChange::Arrival);
        viewer.timers.AdvanceMs(6 * quenview::DriveInfoDlg::kArrivalPeriodMs);
        viewer.dialog->WaitForScan();
        afterHub << Port(port, 0)->text(0);
        port2 = Checked(Port(port, 1));
        port3 = Checked(Port(port, 2));
        QTreeWidgetItem* hubItem = Port(port, 0);
        hubPorts = hubItem->childCount();
        for (int i = 0; i < hubPorts; ++i) {
            hubPortsChecked = hubPortsChecked || Checked(hubItem->child(i));
        }
        port.OnPortOk();
    });
    viewer.dialog->OpenPortDialog();
    ASSERT_EQ(afterDrive.size(), 2);
    EXPECT_TRUE(afterDrive[0].startsWith(QStringLiteral("[Port3]DeviceConnected")))
        << afterDrive[0].toStdString();
    EXPECT_TRUE(afterDrive[1].startsWith(QStringLiteral("[Port3]DeviceConnected")))
        << afterDrive[1].toStdString();
    ASSERT_EQ(afterHub.size(), 1);
    EXPECT_TRUE(afterHub[0].contains(QStringLiteral("Port1"))) << afterHub[0].toStdString();
    EXPECT_TRUE(port2);
    EXPECT_TRUE(port3);
    EXPECT_EQ(hubPorts, 2);
    EXPECT_FALSE(hubPortsChecked);
    EXPECT_EQ(viewer.Entries(), QStringList({"[E], port 1, VENDOR   FLASH DISK      ",
                                             "[G], port 2, VENDOR   FLASH DISK      "}));
}

TEST_F(PortDialogTest, RescanRefreshesTheMapSilently) {
    viewer.WithPortDialog([&](USBViewDlg& port) {
        port.OnTreeClick(Port(port, 1), false);
        port.OnPortOk();
    });
    viewer.dialog->OpenPortDialog();
    ASSERT_EQ(viewer.Entries(), QStringList({"[E], port 1, VENDOR   FLASH DISK      "}));

    // E and F swap ports while the map stays on port 2 of the tree.
    auto& ports = viewer.machine().hubs["ROOT_HUB1"].ports;
    std::swap(ports[1], ports[3]);  // E now on port 4, F on port 2
    int silentRuns = 0;
    viewer.dialog->SetPortDialogHook([&](USBViewDlg& port) {
        ++silentRuns;
        EXPECT_EQ(viewer.dialog->PortState().interactive, 0);
        // The silent dialog closes on its refresh tick, on the test's clock.
        QTimer::singleShot(0, &port, [&] { viewer.timers.AdvanceMs(USBViewDlg::kRefreshPeriodMs); });
    });
    viewer.dialog->OnDeviceChange(platform::DeviceChange::RemoveComplete);
    viewer.timers.AdvanceMs(1200);
    viewer.dialog->WaitForScan();
    EXPECT_EQ(silentRuns, 1);
    EXPECT_EQ(viewer.dialog->PortState().closedByOk, 1);
    // The map follows the tree position: port 2 now carries F.
    EXPECT_EQ(viewer.Entries(), QStringList({"[F], port 1, (No CIS)"}));
}

// The silent refresh runs on the timers the main dialog was given: it stays open on Qt's own
// event loop until the test's clock reaches its tick.
TEST_F(PortDialogTest, TheSilentRefreshTicksOnTheInjectedTimers) {
    viewer.dialog->PortState().enabled = 1;
    bool openBeforeTheTick = false;
    viewer.dialog->SetPortDialogHook([&](USBViewDlg& port) {
        const ManualTimers::Timer* refresh = viewer.timers.Find(USBViewDlg::kRefreshTimerId);
        ASSERT_NE(refresh, nullptr);
        EXPECT_TRUE(refresh->IsActive());
        EXPECT_EQ(refresh->PeriodMs(), USBViewDlg::kRefreshPeriodMs);
        // Well past the 1 ms period in real time, the dialog is still open.
        QTimer::singleShot(50, &port, [&] {
            openBeforeTheTick = port.isVisible();
            viewer.timers.AdvanceMs(USBViewDlg::kRefreshPeriodMs);
        });
    });
    viewer.dialog->Rescan();
    viewer.dialog->WaitForScan();
    EXPECT_TRUE(openBeforeTheTick);
    EXPECT_EQ(viewer.dialog->PortState().closedByOk, 1);
    EXPECT_EQ(viewer.timers.Find(USBViewDlg::kRefreshTimerId), nullptr) << "gone with its dialog";
}

}  // namespace
}  // namespace qtest
