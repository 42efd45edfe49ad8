// The main dialog on a small fake machine: the drive list, the fields of the selected drive, the
// rescan wait after device changes, and Enter and Escape.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QTranslator>
#include <chrono>
#include <future>
#include <sstream>
#include <thread>

#include "quenview/command_line.h"
#include "quenview/ui/about_dlg.h"
#include "quenview/ui/control_ids.h"
#include "quenview/ui/skin_button.h"
#include "quenview/ui/translations.h"
#include "tests/quenview/ui/viewer_fixture.h"

namespace qtest {
namespace {

namespace id = quenview::id;
using platform::DeviceChange;
using quenview::SkinLabel;

const QColor kWhite(255, 255, 255);
const QColor kDimGrey(120, 120, 120);
const QColor kCaptionGrey(191, 191, 191);

class MainDialogTest : public testing::Test {
  protected:
    ViewerFixture viewer;
};

TEST_F(MainDialogTest, ListsEveryDriveAndShowsTheFirst) {
    viewer.AddDrive("E");
    viewer.AddBlankDrive("G");
    auto& dialog = viewer.Open();
    EXPECT_EQ(viewer.Entries(), QStringList({"[E], VENDOR   FLASH DISK      ", "[G], (No CIS)"}));
    EXPECT_EQ(dialog.Selected(), 0);
    EXPECT_EQ(dialog.DriveList()->currentIndex(), 0);
    EXPECT_EQ(viewer.Text(id::kValueMpVersion), QStringLiteral("1.65.13.11"));
    EXPECT_EQ(viewer.Text(id::kValueDate), QStringLiteral("2008 / 09 / 24"));
    EXPECT_EQ(viewer.Text(id::kValueSerial), QStringLiteral("SNE"));
    EXPECT_EQ(viewer.Text(id::kValueController), QStringLiteral("715"));
    EXPECT_EQ(viewer.Text(id::kValueFlashId),
              QStringLiteral("EC,F1,0,95,40"));  // the bench's slc2k part, "%X" each
    EXPECT_EQ(viewer.Text(id::kValueRwCycle), QStringLiteral("50 ns"));
    EXPECT_EQ(viewer.Text(id::kValueStress), QStringLiteral("50 %"));
    EXPECT_EQ(dialog.size(), QSize(708, 471));
}

TEST_F(MainDialogTest, NoCisDriveShowsOnlyTheResetState) {
    viewer.AddBlankDrive("E");
    auto& dialog = viewer.Open();
    ASSERT_EQ(viewer.Entries(), QStringList({"[E], (No CIS)"}));
    for (int value : id::kFieldValues) {
        EXPECT_EQ(viewer.Text(value), QStringLiteral("-"));
        EXPECT_EQ(dialog.Label(value)->LabelColor(), kDimGrey);
        EXPECT_FALSE(dialog.Label(value)->LabelBold());
    }
    for (int marker : id::kPrescanMarkers) {
        EXPECT_EQ(dialog.Label(marker)->LabelIcon(), &dialog.EmptyIcon());
    }
}

TEST_F(MainDialogTest, NoDriveShowsAnEmptyList) {
    auto& dialog = viewer.Open();
    EXPECT_EQ(dialog.DriveList()->count(), 0);
    EXPECT_EQ(dialog.Selected(), quenview::kNone);
    EXPECT_EQ(viewer.Text(id::kValueDate), QStringLiteral("-"));
}

struct PrescanCase {
    std::uint8_t prescan;
    bool showsEccAndRevert;
};

class ShowDriveTest : public MainDialogTest, public testing::WithParamInterface<PrescanCase> {};

TEST_P(ShowDriveTest, HighlightsTheStoredOptions) {
    const PrescanCase c = GetParam();
    viewer.AddDrive("E", {.prescan = c.prescan, .ecc = 24, .voltage = 2, .revert = 1});
    auto& dialog = viewer.Open();
    for (int row = 0; row < 9; ++row) {
        const bool chosen = row == c.prescan;
        SkinLabel* text = dialog.Label(id::kPrescanTexts[static_cast<std::size_t>(row)]);
        EXPECT_EQ(text->LabelColor(), chosen ? kWhite : kDimGrey) << row;
        EXPECT_EQ(text->LabelBold(), chosen) << row;
        EXPECT_EQ(dialog.Label(id::kPrescanMarkers[static_cast<std::size_t>(row)])->LabelIcon(),
                  chosen ? &dialog.CheckIcon() : &dialog.EmptyIcon())
            << row;
    }
    EXPECT_EQ(dialog.Label(id::kVoltageMarkers[2])->LabelIcon(), &dialog.CheckIcon());
    EXPECT_EQ(dialog.Label(id::kVoltageTexts[2])->LabelColor(), kWhite);
    EXPECT_EQ(dialog.Label(id::kVoltageMarkers[1])->LabelIcon(), &dialog.EmptyIcon());

    SkinLabel* ecc = dialog.Label(id::kValueEcc);
    EXPECT_TRUE(ecc->LabelBold());
    if (c.showsEccAndRevert) {
        EXPECT_EQ(ecc->text(), QStringLiteral("24 bit"));
        EXPECT_EQ(ecc->LabelColor(), kWhite);
        EXPECT_EQ(dialog.Label(id::kRevertMarkers[1])->LabelIcon(), &dialog.CheckIcon());
        EXPECT_EQ(dialog.Label(id::kRevertTexts[1])->LabelColor(), kWhite);
    } else {
        EXPECT_EQ(ecc->text(), QStringLiteral("-"));
        EXPECT_EQ(ecc->LabelColor(), kCaptionGrey);
        for (int marker : id::kRevertMarkers) {
            EXPECT_EQ(dialog.Label(marker)->LabelIcon(), &dialog.EmptyIcon());
        }
    }
    for (int value : id::kFieldValues) {
        EXPECT_TRUE(dialog.Label(value)->LabelBold());
        EXPECT_EQ(dialog.Label(value)->LabelFont().pixelSize(), (10 * dialog.logicalDpiY() + 36) / 72);
    }
}

INSTANTIATE_TEST_SUITE_P(PrescanOptions, ShowDriveTest,
                         testing::Values(PrescanCase{1, true}, PrescanCase{4, true}, PrescanCase{5, false}));

TEST_F(MainDialogTest, LevelsAndOptionsOutOfRangeMarkNothing) {
    viewer.AddDrive("E", {.prescan = 9, .voltage = 3, .rwCycle = 7, .revert = 200});
    auto& dialog = viewer.Open();
    for (const auto& markers : {std::vector<int>(id::kPrescanMarkers.begin(), id::kPrescanMarkers.end()),
                                std::vector<int>(id::kVoltageMarkers.begin(), id::kVoltageMarkers.end()),
                                std::vector<int>(id::kRevertMarkers.begin(), id::kRevertMarkers.end())}) {
        for (int marker : markers) {
            EXPECT_EQ(dialog.Label(marker)->LabelIcon(), &dialog.EmptyIcon()) << marker;
        }
    }
    EXPECT_EQ(viewer.Text(id::kValueRwCycle), QStringLiteral("Unknown (7)"));
    EXPECT_EQ(viewer.Text(id::kValueDate), QStringLiteral("2008 / 09 / 24"));
}

TEST_F(MainDialogTest, SelectingTheShownEntryDoesNothing) {
    viewer.AddDrive("E");
    viewer.AddBlankDrive("F");
    auto& dialog = viewer.Open();
    const int runs = dialog.ShowDriveRuns();
    dialog.OnSelChange(0);
    EXPECT_EQ(dialog.ShowDriveRuns(), runs);
    dialog.OnSelChange(1);
    EXPECT_EQ(dialog.ShowDriveRuns(), runs + 1);
    EXPECT_EQ(dialog.Selected(), 1);
    EXPECT_EQ(viewer.Text(id::kValueMpVersion), QStringLiteral("-"));
}

TEST_F(MainDialogTest, FocusOnTheListFillsItAgain) {
    viewer.AddDrive("E");
    auto& dialog = viewer.Open();
    viewer.AddDrive("F");
    viewer.table.RescanDrives();
    dialog.show();
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(dialog.DriveList(), &focus);
    EXPECT_EQ(dialog.DriveList()->count(), 2);
}

class RescanTest : public MainDialogTest {
  protected:
    void SetUp() override {
        viewer.AddDrive("E");
        viewer.Open();
    }
    bool Waiting() const { return !viewer.dialog->DriveList()->isEnabled(); }
    // A new drive appears only once the rescan has run.
    void PlugAnotherDrive() { viewer.AddDrive("F"); }
    int Listed() const { return viewer.dialog->DriveList()->count(); }
};

TEST_F(RescanTest, WaitDisablesTheControlsAndShowsTheStatus) {
    auto& dialog = *viewer.dialog;
    dialog.StartRescanWait(DeviceChange::Arrival);
    EXPECT_TRUE(Waiting());
    EXPECT_FALSE(dialog.PortButton()->isEnabled());
    EXPECT_EQ(dialog.PortButton()->CurrentState(), quenview::FaceState::Disabled);
    EXPECT_EQ(dialog.Label(id::kStatusIcon)->LabelIcon(), &dialog.NoEntryIcon());
    EXPECT_EQ(viewer.Text(id::kStatusText), QStringLiteral("Rescan Device, Waiting ..."));
    EXPECT_EQ(dialog.Label(id::kStatusText)->LabelColor(), kWhite);
    EXPECT_TRUE(dialog.RescanTimer().IsActive());
    EXPECT_EQ(dialog.RescanTimer().PeriodMs(), 1000);

    viewer.timers.AdvanceMs(6000);
    EXPECT_TRUE(dialog.Scanning());
    EXPECT_TRUE(Waiting()) << "the controls come back when the scan ends";
    dialog.WaitForScan();
    EXPECT_FALSE(Waiting());
    EXPECT_TRUE(dialog.PortButton()->isEnabled());
    EXPECT_EQ(dialog.Label(id::kStatusIcon)->LabelIcon(), &dialog.EmptyIcon());
    EXPECT_EQ(viewer.Text(id::kStatusText), QString());
    EXPECT_FALSE(dialog.RescanTimer().IsActive());
}

TEST_F(RescanTest, SecondArrivalKeepsTheCount) {
    auto& dialog = *viewer.dialog;
    dialog.OnDeviceChange(DeviceChange::Arrival);
    viewer.timers.AdvanceMs(3000);
    EXPECT_EQ(dialog.TickCount(), 3);
    PlugAnotherDrive();
    dialog.OnDeviceChange(DeviceChange::Arrival);
    viewer.timers.AdvanceMs(2999);
    EXPECT_TRUE(Waiting());
    EXPECT_EQ(Listed(), 1);
    viewer.timers.AdvanceMs(1);  // six ticks after the first arrival
    dialog.WaitForScan();
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(Listed(), 2);
    EXPECT_EQ(dialog.TickCount(), 0);
}

TEST_F(RescanTest, RemovalRestartsTheCountAtTheShortPeriod) {
    auto& dialog = *viewer.dialog;
    dialog.OnDeviceChange(DeviceChange::Arrival);
    viewer.timers.AdvanceMs(2500);
    PlugAnotherDrive();
    dialog.OnDeviceChange(DeviceChange::RemoveComplete);
    EXPECT_EQ(dialog.TickCount(), 0);
    EXPECT_EQ(dialog.RescanTimer().PeriodMs(), 200);
    viewer.timers.AdvanceMs(1199);
    EXPECT_TRUE(Waiting());
    viewer.timers.AdvanceMs(1);  // 1.2 s after the removal
    dialog.WaitForScan();
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(Listed(), 2);
}

TEST_F(RescanTest, PlatformEventsArePolled) {
    viewer.machine().pendingEvents.push_back(DeviceChange::RemoveComplete);
    viewer.timers.AdvanceMs(100);
    EXPECT_TRUE(Waiting());
    EXPECT_EQ(viewer.dialog->RescanTimer().PeriodMs(), 200);
}

// A serial number wider than its field ends in "…" and is shown whole in the tooltip.
TEST_F(MainDialogTest, LongSerialNumberIsElidedWithATooltip) {
    const struct {
        std::string serial;
        bool elided;
    } cases[] = {{"SN42", false}, {std::string(30, 'W'), true}, {"0123456789ABCDEF0123456789ABCD", true}};
    for (const auto& c : cases) {
        ViewerFixture local;
        local.AddDrive("E", {}, c.serial);
        auto& dialog = local.Open();
        SkinLabel* label = dialog.Label(id::kValueSerial);
        const QString shown = label->text();
        if (c.elided) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << c.serial;
            EXPECT_EQ(label->toolTip().toStdString(), c.serial);
            EXPECT_LE(QFontMetrics(label->LabelFont()).horizontalAdvance(shown), label->width()) << c.serial;
        } else {
            EXPECT_EQ(shown.toStdString(), c.serial);
            EXPECT_TRUE(label->toolTip().isEmpty()) << c.serial;
        }
    }
}

// The dialog is as large as its bitmap: no maximize box, and no resize or maximize changes it.
TEST_F(MainDialogTest, WindowSizeCannotChange) {
    viewer.AddDrive("E");
    auto& dialog = viewer.Open();
    const QSize bitmap(708, 471);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(dialog.minimumSize(), bitmap);
    EXPECT_EQ(dialog.maximumSize(), bitmap);
    dialog.show();
    dialog.resize(1000, 700);
    EXPECT_EQ(dialog.size(), bitmap);
    dialog.showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(dialog.size(), bitmap);
    dialog.showNormal();
    dialog.ShowDrive();  // applying the skin again keeps the size
    EXPECT_EQ(dialog.size(), bitmap);
    dialog.hide();

    quenview::AboutDlg about(&dialog);
    about.show();
    QApplication::processEvents();
    EXPECT_FALSE(about.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    const QSize aboutSize = about.size();
    about.resize(aboutSize + QSize(200, 200));
    EXPECT_EQ(about.size(), aboutSize);
    about.hide();
}

// The title and the About box keep their texts, built from the project's version, and
// --version prints the About box's line.
TEST_F(MainDialogTest, TitleAboutBoxAndVersionOptionNameTheSameVersion) {
    auto& dialog = viewer.Open();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quenview - v1.0.0.2"));

    quenview::AboutDlg about(&dialog);
    QStringList texts;
    for (const auto* label : about.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            texts << label->text();
        }
    }
    ASSERT_EQ(texts, QStringList{QStringLiteral("Quenview Version 1.0")});

    std::ostringstream out, err;
    int status = -1;
    EXPECT_FALSE(quenview::ParseCommandLine({"--version"}, out, err, status));
    EXPECT_EQ(status, quenview::kExitOk);
    EXPECT_TRUE(QString::fromStdString(out.str()).startsWith(texts.front() + QStringLiteral(" (1.0.0.2)")))
        << out.str();
    EXPECT_EQ(err.str(), "");
}

// The background's menu offers About (the title bar's menu does too where the window system
// lets us add to it), and choosing it runs the About box.
TEST_F(MainDialogTest, RightClickOpensTheAboutBox) {
    auto& dialog = viewer.Open();
    dialog.show();
    QStringList entries;
    bool aboutRan = false;
    QTimer::singleShot(0, &dialog, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        for (QAction* action : menu->actions()) {
            entries << action->text();
        }
        QTimer::singleShot(0, &dialog, [&] {
            if (auto* about = qobject_cast<quenview::AboutDlg*>(QApplication::activeModalWidget())) {
                aboutRan = true;
                about->accept();
            }
        });
        if (!menu->actions().isEmpty()) {
            menu->setActiveAction(menu->actions().front());
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &enter);
        }
        menu->close();
    });
    const QPoint inside(20, 20);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, inside, dialog.mapToGlobal(inside));
    QApplication::sendEvent(&dialog, &rightClick);
    QApplication::processEvents();
    EXPECT_EQ(entries, QStringList({"&About Quenview..."}));
    EXPECT_TRUE(aboutRan);
    EXPECT_TRUE(dialog.isVisible());
    dialog.hide();
}

TEST_F(MainDialogTest, EnterAndEscapeNeverCloseTheDialog) {
    viewer.AddDrive("E");
    auto& dialog = viewer.Open();
    quenview::KeyGuard guard;
    qApp->installEventFilter(&guard);
    dialog.show();
    for (QWidget* target : {static_cast<QWidget*>(&dialog), static_cast<QWidget*>(dialog.DriveList())}) {
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            EXPECT_TRUE(dialog.isVisible()) << key;
        }
    }
    qApp->removeEventFilter(&guard);
    // Without the guard Escape would have closed it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &escape);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace qtest

namespace qtest {
namespace {

// A scan where G answers nothing until the test lets its request fail.
class SlowScanTest : public MainDialogTest {
  protected:
    void SetUp() override {
        viewer.AddDrive("E");
        viewer.AddDrive("F");
        viewer.Open();
        testsupport::BenchDrive& g = viewer.AddDrive("G");
        g.volume.responder = [hung = released.get_future().share()](const testsupport::SentRequest&) {
            hung.wait();
            testsupport::Reply timedOut;
            timedOut.ok = false;
            timedOut.lastError = 110;
            return timedOut;
        };
    }
    void TearDown() override { Release(); }
    void Release() {
        if (!releasedOnce) {
            releasedOnce = true;
            released.set_value();
        }
    }
    // Ticks the window's timers until the list shows `count` entries (the workers run meanwhile).
    bool ListedSoon(int count) {
        for (int i = 0; i < 400 && viewer.dialog->DriveList()->count() != count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            viewer.timers.AdvanceMs(quenview::DriveInfoDlg::kScanPollMs);
        }
        return viewer.dialog->DriveList()->count() == count;
    }
    std::promise<void> released;
    bool releasedOnce = false;
};

TEST_F(SlowScanTest, TheOtherDrivesAreListedWhileOneHangs) {
    auto& dialog = *viewer.dialog;
    dialog.StartScan();
    ASSERT_TRUE(ListedSoon(2));
    EXPECT_TRUE(dialog.Scanning());
    EXPECT_EQ(viewer.Entries(),
              QStringList({"[E], VENDOR   FLASH DISK      ", "[F], VENDOR   FLASH DISK      "}));
    // The list answers meanwhile.
    dialog.OnSelChange(1);
    EXPECT_EQ(dialog.Selected(), 1);
    Release();
    dialog.WaitForScan();
    EXPECT_FALSE(dialog.Scanning());
    EXPECT_EQ(dialog.DriveList()->count(), 2);  // G's requests failed: not ours
}

TEST_F(SlowScanTest, AScanLongerThanHalfASecondSaysSoInTheUsersLanguage) {
    const struct {
        const char* locale;
        QString text;
    } cases[] = {
        {"en_US", QStringLiteral("Scanning 3 drives…")},
        {"zh_TW", QStringLiteral("正在掃描 3 個磁碟機…")},
        {"zh_CN", QStringLiteral("正在扫描 3 个驱动器…")},
    };
    auto& dialog = *viewer.dialog;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        QTranslator translator;
        ASSERT_TRUE(quenview::LoadTranslation(translator, QLocale(QString::fromLatin1(c.locale))));
        QCoreApplication::installTranslator(&translator);
        dialog.StartScan();
        ASSERT_TRUE(ListedSoon(2));  // E and F are done; G hangs
        viewer.timers.AdvanceMs(quenview::DriveInfoDlg::kScanQuietMs);
        EXPECT_EQ(viewer.Text(id::kStatusText), c.text);
        QCoreApplication::removeTranslator(&translator);
    }
    Release();
    dialog.WaitForScan();
    EXPECT_EQ(viewer.Text(id::kStatusText), QString());
}

TEST_F(MainDialogTest, AShortScanLeavesTheStatusLineAlone) {
    viewer.AddDrive("E");
    auto& dialog = viewer.Open();
    dialog.StartScan();
    viewer.timers.AdvanceMs(quenview::DriveInfoDlg::kScanQuietMs - quenview::DriveInfoDlg::kScanPollMs);
    EXPECT_EQ(viewer.Text(id::kStatusText), QString());
    dialog.WaitForScan();
    EXPECT_EQ(viewer.Entries(), QStringList({"[E], VENDOR   FLASH DISK      "}));
}

}  // namespace
}  // namespace qtest
