#pragma once
// The viewer's main window: the list of found drives and the production settings of the selected
// one, the delayed rescan after a device change, and the way into the port dialog.
#include <QIcon>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/device_events.h"
#include "platform/usb_machine.h"
#include "quenview/discovery/drive_scan.h"
#include "quenview/discovery/drive_table.h"
#include "quenview/ui/button_face_style.h"
#include "quenview/ui/interval_timer.h"
#include "quenview/ui/skin_dialog.h"
#include "quenview/ui/usb_view_dlg.h"
#include "quenview/usbtree/port_map.h"

class QComboBox;
class QGroupBox;

namespace quenview {

class SkinButton;
class SkinLabel;

class DriveInfoDlg : public SkinDialog {
    Q_OBJECT
  public:
    static constexpr int kRescanTimerId = 44;
    static constexpr int kArrivalPeriodMs = 1000;
    static constexpr int kRemovalPeriodMs = 200;
    static constexpr int kRescanTicks = 6;  // the rescan runs when the count passes 5
    static constexpr int kDevicePollTimerId = 45;
    static constexpr int kDevicePollPeriodMs = 100;
    // The scan runs on worker threads; the window looks at it on this timer.
    static constexpr int kScanTimerId = 46;
    static constexpr int kScanPollMs = 50;
    static constexpr int kScanQuietMs = 500;  // a scan this long says so in the status line

    // `timers` runs the rescan wait, the device poll and the refresh of every port dialog it opens.
    DriveInfoDlg(DriveTable& table, platform::UsbMachine& machine, TimerFactory& timers,
                 QWidget* parent = nullptr);
    ~DriveInfoDlg() override;

    // Handlers, public so that the application and tests can drive them.
    void FillDeviceList();
    void ShowDrive();
    void OnSelChange(int listIndex);
    void OnDeviceChange(platform::DeviceChange change);
    void StartRescanWait(platform::DeviceChange change);
    void OnRescanTimer();
    void Rescan();
    // Starts a scan of the drives (the first one, or a rescan's); the list fills as drives are
    // found, in scan order, and the rest of the rescan runs when the scan ends.
    void StartScan();
    bool Scanning() const { return scan_ != nullptr; }
    // Blocks until the running scan ends and finishes it (tests, and closing the window).
    void WaitForScan();
    void OpenPortDialog();
    void ShowAboutBox();

    // What the dialog shows and holds.
    std::uint8_t Selected() const { return selected_; }
    std::uint8_t TickCount() const { return tickCount_; }
    const IntervalTimer& RescanTimer() const { return *rescanTimer_; }
    usbtree::PortMap& PortMap() { return portMap_; }
    usbtree::PortConfigState& PortState() { return portState_; }
    // How often the fields were written since the dialog started.
    int ShowDriveRuns() const { return showDriveRuns_; }
    SkinLabel* Label(int controlId) const;
    QComboBox* DriveList() const { return driveList_; }
    SkinButton* PortButton() const { return portButton_; }
    const QIcon& CheckIcon() const { return checkIcon_; }
    const QIcon& EmptyIcon() const { return emptyIcon_; }
    const QIcon& NoEntryIcon() const { return noEntryIcon_; }

    // Port dialogs opened from here use this chooser (tests answer without a file dialog).
    void SetPortFileChooser(PortFileChooser chooser) { portFileChooser_ = std::move(chooser); }
    // Called with every port dialog just before it runs (tests and pictures look at it).
    void SetPortDialogHook(std::function<void(USBViewDlg&)> hook) { portDialogHook_ = std::move(hook); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    void OnInitDialog();
    void CreateControls();
    void ApplySkin();
    void LoadLocalizedTexts();
    void ResetFields();
    void Highlight(int textId, int markerId);
    void SetValue(int controlId, const QString& text);
    void ShowElided(int controlId, const QString& text);
    void ShowHiddenCount(int hidden);
    void PollDeviceEvents();
    void OnScanTimer();
    void FinishScan();
    void AfterRescan();
    void RunPortDialog();
    void AddSystemMenuEntry();

    DriveTable& table_;
    platform::UsbMachine& machine_;
    TimerFactory& timers_;
    usbtree::PortMap portMap_{};
    usbtree::PortConfigState portState_{};
    std::uint8_t selected_ = kNone;
    std::uint8_t tickCount_ = 0;
    int showDriveRuns_ = 0;

    ButtonFaceStyle faceStyle_;
    QIcon appIcon_;
    QIcon checkIcon_;
    QIcon emptyIcon_;
    QIcon noEntryIcon_;

    std::map<int, SkinLabel*> labels_;
    QComboBox* driveList_ = nullptr;
    SkinButton* portButton_ = nullptr;
    std::unique_ptr<IntervalTimer> rescanTimer_;
    std::unique_ptr<IntervalTimer> pollTimer_;
    std::unique_ptr<IntervalTimer> scanTimer_;
    std::unique_ptr<DriveScan> scan_;
    // Scans replaced by a newer one, kept until their last request returns.
    std::vector<std::unique_ptr<DriveScan>> retired_;
    bool scanIsRescan_ = false;
    int scanElapsedMs_ = 0;
    std::size_t scanShown_ = 0;  // finished candidates the list shows
    PortFileChooser portFileChooser_;
    std::function<void(USBViewDlg&)> portDialogHook_;
    // The port dialog the user has open, if any: a device change rebuilds its tree.
    USBViewDlg* openPortDialog_ = nullptr;
    WId systemMenuWindow_ = 0;  // the native window whose system menu has the About entry
};

}  // namespace quenview
