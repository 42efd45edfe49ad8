#include "quenview/ui/drive_info_dlg.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QMenu>
#include <QShowEvent>
#include <QStringList>

#include "platform/system_menu.h"
#include "quenview/ui/about_dlg.h"
#include "quenview/ui/control_ids.h"
#include "quenview/ui/drive_text.h"
#include "quenview/ui/key_guard.h"
#include "quenview/ui/main_dialog_layout.h"
#include "quenview/ui/resources.h"
#include "quenview/ui/skin_button.h"
#include "quenview/ui/skin_label.h"
#include "quenview/ui/skin_look.h"
#include "quenview/ui/string_table.h"

namespace quenview {
namespace {

constexpr int kPrescanRows = static_cast<int>(id::kPrescanTexts.size());
constexpr int kLevelRows = static_cast<int>(id::kVoltageTexts.size());

}  // namespace

DriveInfoDlg::DriveInfoDlg(DriveTable& table, platform::UsbMachine& machine, TimerFactory& timers,
                           QWidget* parent)
    : SkinDialog(parent), table_(table), machine_(machine), timers_(timers) {
    setObjectName(QStringLiteral("102"));
    setWindowTitle(look::kMainCaption);
    // A system menu and a minimize box only: the window is as large as its bitmap, no larger.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    QFont dialogFont(look::kFace);
    dialogFont.setPixelSize((look::kTemplatePoints * logicalDpiY() + 36) / 72);
    setFont(dialogFont);
    GuardDialogKeys(this);
    portFileChooser_ = &USBViewDlg::AskForPortFile;

    appIcon_ = LoadIconResource(kIconApp);
    checkIcon_ = LoadIconResource(kIconCheck);
    emptyIcon_ = LoadIconResource(kIconEmpty);
    noEntryIcon_ = LoadIconResource(kIconNoEntry);

    rescanTimer_ = timers_.Create(kRescanTimerId, [this] { OnRescanTimer(); });
    pollTimer_ = timers_.Create(kDevicePollTimerId, [this] { PollDeviceEvents(); });
    scanTimer_ = timers_.Create(kScanTimerId, [this] { OnScanTimer(); });
    CreateControls();
    OnInitDialog();
    pollTimer_->Start(kDevicePollPeriodMs);
}

// A scan still running is waited for: its workers use the machine and the table's drives.
DriveInfoDlg::~DriveInfoDlg() {
    scan_.reset();
    retired_.clear();
}

void DriveInfoDlg::CreateControls() {
    resize(kMainDialogWidth, kMainDialogHeight);
    for (const ControlSpec& spec : MainDialogControls()) {
        QWidget* widget = nullptr;
        const QString text = QString::fromUtf8(spec.text);
        switch (spec.kind) {
            case ControlKind::GroupBox:
                widget = new QGroupBox(this);
                break;
            case ControlKind::DropDownList:
                driveList_ = new QComboBox(this);
                driveList_->setEditable(false);
                widget = driveList_;
                break;
            case ControlKind::SkinnedButton:
                portButton_ = new SkinButton(this);
                portButton_->setText(text);
                portButton_->setFocusPolicy(Qt::TabFocus);
                widget = portButton_;
                break;
            case ControlKind::Label: {
                auto* label = new SkinLabel(this);
                label->setText(text);
                label->setAlignment(spec.align | Qt::AlignVCenter);
                labels_[spec.id] = label;
                widget = label;
                break;
            }
        }
        widget->setObjectName(QString::number(spec.id));
        widget->setGeometry(spec.x, spec.y, spec.width, spec.height);
    }
    // The markers never show their text, only an icon.
    for (int marker : id::kPrescanMarkers) {
        Label(marker)->SetLabelIcon(&emptyIcon_);
    }
    for (const auto& markers : {id::kVoltageMarkers, id::kRevertMarkers}) {
        for (int marker : markers) {
            Label(marker)->SetLabelIcon(&emptyIcon_);
        }
    }
    Label(id::kStatusIcon)->SetLabelIcon(&emptyIcon_);

    connect(driveList_, &QComboBox::activated, this, &DriveInfoDlg::OnSelChange);
    driveList_->installEventFilter(this);
    connect(portButton_, &QPushButton::clicked, this, &DriveInfoDlg::OpenPortDialog);
}

SkinLabel* DriveInfoDlg::Label(int controlId) const {
    const auto found = labels_.find(controlId);
    return found == labels_.end() ? nullptr : found->second;
}

void DriveInfoDlg::OnInitDialog() {
    setWindowIcon(appIcon_);
    ApplySkin();
    // Fixed size hints: the window manager offers no maximize and no resizing edge.
    setFixedSize(size());
    portButton_->SetFaceStyle(&faceStyle_);
    LoadLocalizedTexts();
    tickCount_ = 0;
    portState_.enabled = 0;
    portState_.confirmedEnabled = 0;
    for (usbtree::PortMapEntry& entry : portMap_) {
        entry.used = 0;
        entry.MapPortIndex = kNone;
    }
    selected_ = 0;
    FillDeviceList();
    ShowDrive();
}

void DriveInfoDlg::ApplySkin() {
    SetDraggable(true);
    SetBackgroundBitmap(BitmapResourcePath(kBitmapBackground));
    SetBackgroundMode(static_cast<int>(BackgroundMode::FitWindow));
    SetLayered(look::kColorKey, true);
}

void DriveInfoDlg::LoadLocalizedTexts() {
    for (int i = 0; i < kLocalizedControlCount; ++i) {
        const LocalizedControl& entry = kLocalizedControls[i];
        if (SkinLabel* label = Label(entry.controlId)) {
            label->setText(LoadString(entry.stringId));
        }
    }
}

void DriveInfoDlg::ShowHiddenCount(int hidden) {
    if (rescanTimer_->IsActive()) {
        return;  // the status line says a rescan is coming
    }
    SkinLabel* status = Label(id::kStatusText);
    if (hidden == 0 && table_.unopened.empty()) {
        status->setText(QString());
        return;
    }
    // Drives left out of the list should not look like drives that are not there.
    status->SetLabelColor(look::kLabelGrey);
    status->SetLabelBold(false);
    status->SetLabelFont(look::kFace, look::kTemplatePoints);
    QStringList parts;
    if (!table_.unopened.empty()) {
        QStringList nodes;
        for (const std::string& note : table_.unopened) {
            nodes << QString::fromStdString(note);
        }
        parts << LoadString(kStrUnopenedNodes).arg(nodes.join(QStringLiteral("; ")));
    }
    if (hidden != 0) {
        parts << LoadString(kStrHiddenDrives).arg(hidden);
    }
    status->setText(parts.join(QStringLiteral(" | ")));
}

void DriveInfoDlg::FillDeviceList() {
    driveList_->clear();
    if (table_.driveCount == 0) {
        selected_ = kNone;
        ShowHiddenCount(0);
        return;
    }
    const bool portsEnabled = portState_.enabled != 0;
    if (portsEnabled) {
        usbtree::AssignPorts(table_, portMap_);
    }
    const int count = std::min<int>(table_.driveCount, static_cast<int>(kMaxDrives));
    int hidden = 0;
    for (int slot = 0; slot < count; ++slot) {
        const auto entry = DriveListEntry(table_.records[static_cast<std::size_t>(slot)], portsEnabled);
        if (entry) {
            driveList_->addItem(*entry, slot);
        } else {
            ++hidden;
        }
    }
    ShowHiddenCount(hidden);
    if (driveList_->count() == 0) {
        selected_ = kNone;
        return;
    }
    int index = driveList_->findData(static_cast<int>(selected_));
    if (index < 0) {
        // The drive to show is not listed (its port is not mapped): show the first listed one
        // rather than the settings of a drive the list does not name.
        index = 0;
        selected_ = static_cast<std::uint8_t>(driveList_->itemData(0).toInt());
    }
    driveList_->setCurrentIndex(index);
}

void DriveInfoDlg::OnSelChange(int listIndex) {
    if (listIndex < 0) {
        return;
    }
    const int slot = driveList_->itemData(listIndex).toInt();
    if (slot == selected_) {
        return;
    }
    selected_ = static_cast<std::uint8_t>(slot);
    ShowDrive();
}

void DriveInfoDlg::ResetFields() {
    for (int id : {id::kTestDevice, id::kPrescanTitle, id::kVoltageTitle, id::kRevertTitle}) {
        Label(id)->SetLabelColor(look::kLabelGrey);
    }
    Label(id::kVoltageTitle)->SetLabelFont(look::kFace, look::kCaptionPoints);
    auto resetRow = [this](int textId, int markerId) {
        SkinLabel* text = Label(textId);
        text->SetLabelColor(look::kDimGrey);
        text->SetLabelBold(false);
        text->SetLabelFont(look::kFace, look::kTemplatePoints);
        Label(markerId)->SetLabelIcon(&emptyIcon_);
    };
    for (int row = 0; row < kPrescanRows; ++row) {
        resetRow(id::kPrescanTexts[row], id::kPrescanMarkers[row]);
    }
    for (int row = 0; row < kLevelRows; ++row) {
        resetRow(id::kVoltageTexts[row], id::kVoltageMarkers[row]);
        resetRow(id::kRevertTexts[row], id::kRevertMarkers[row]);
    }
    for (std::size_t field = 0; field < id::kFieldValues.size(); ++field) {
        SkinLabel* value = Label(id::kFieldValues[field]);
        value->SetLabelColor(look::kDimGrey);
        value->SetLabelBold(false);
        value->SetLabelFont(look::kFace, look::kTemplatePoints);
        value->setText(kNoValue);
        value->setToolTip(QString());
        SkinLabel* caption = Label(id::kFieldCaptions[field]);
        caption->SetLabelColor(look::kCaptionGrey);
        caption->SetLabelFont(look::kFace, look::kCaptionPoints);
        Label(id::kFieldColons[field])->SetLabelColor(look::kCaptionGrey);
    }
    ApplySkin();
}

void DriveInfoDlg::Highlight(int textId, int markerId) {
    SkinLabel* text = Label(textId);
    text->SetLabelColor(look::kWhite);
    text->SetLabelBold(true);
    text->SetLabelFont(look::kFace, look::kHighlightPoints);
    Label(markerId)->SetLabelIcon(&checkIcon_);
}

void DriveInfoDlg::SetValue(int controlId, const QString& text) {
    Label(controlId)->setText(text);
}

void DriveInfoDlg::ShowElided(int controlId, const QString& text) {
    // A text wider than its field ends in "…" and is shown whole when the mouse rests on it.
    SkinLabel* label = Label(controlId);
    const QString shown = QFontMetrics(label->LabelFont()).elidedText(text, Qt::ElideRight, label->width());
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : text);
}

void DriveInfoDlg::ShowDrive() {
    ++showDriveRuns_;
    ResetFields();
    if (selected_ == kNone || selected_ >= kMaxDrives || !table_.records[selected_].infoFound) {
        return;
    }
    const DriveRecord& record = table_.records[selected_];
    // Levels and options that name no row mark nothing.
    if (record.voltageLevel < kLevelRows) {
        Highlight(id::kVoltageTexts[record.voltageLevel], id::kVoltageMarkers[record.voltageLevel]);
    }
    SetValue(id::kValueMpVersion, MpVersionText(record));
    SetValue(id::kValueDate, DateText(record));
    SetValue(id::kValueController, ControllerText(record));
    SetValue(id::kValueFlashId, FlashIdText(record));
    SetValue(id::kValueCacheProgram, EnableText(record.CacheProgram));
    SetValue(id::kValueCopyBack, EnableText(record.CopyBack));
    SetValue(id::kValuePlane, PlaneText(record.TwoPlane));
    SetValue(id::kValueRwCycle, RwCycleText(record.rwCycleCode));
    SetValue(id::kValueStress, StressText(record));
    for (int value : id::kFieldValues) {
        SkinLabel* label = Label(value);
        label->SetLabelColor(look::kWhite);
        label->SetLabelBold(true);
        label->SetLabelFont(look::kFace, look::kHighlightPoints);
    }
    ShowElided(id::kValueSerial, SerialNumberText(record));
    if (record.prescanOption < kPrescanRows) {
        Highlight(id::kPrescanTexts[record.prescanOption], id::kPrescanMarkers[record.prescanOption]);
    }
    SkinLabel* ecc = Label(id::kValueEcc);
    if (record.prescanOption == 1 || record.prescanOption == 4) {
        ecc->setText(EccText(record));
        if (record.revertLevel < kLevelRows) {
            Highlight(id::kRevertTexts[record.revertLevel], id::kRevertMarkers[record.revertLevel]);
        }
    } else {
        ecc->SetLabelColor(look::kCaptionGrey);
    }
    ApplySkin();
}

void DriveInfoDlg::OnDeviceChange(platform::DeviceChange change) {
    if (openPortDialog_ != nullptr) {
        openPortDialog_->RebuildTree();
    }
    StartRescanWait(change);
}

void DriveInfoDlg::StartRescanWait(platform::DeviceChange change) {
    Label(id::kStatusIcon)->SetLabelIcon(&noEntryIcon_);
    SkinLabel* status = Label(id::kStatusText);
    status->SetLabelColor(look::kWhite);
    status->SetLabelBold(true);
    status->SetLabelFont(look::kFace, look::kHighlightPoints);
    status->setText(look::kRescanWaiting);
    driveList_->setEnabled(false);
    portButton_->setEnabled(false);
    ApplySkin();
    rescanTimer_->Stop();
    if (change == platform::DeviceChange::RemoveComplete) {
        tickCount_ = 0;
        rescanTimer_->Start(kRemovalPeriodMs);
    } else {
        rescanTimer_->Start(kArrivalPeriodMs);
    }
}

void DriveInfoDlg::OnRescanTimer() {
    ++tickCount_;
    if (tickCount_ >= kRescanTicks) {
        tickCount_ = 0;
        rescanTimer_->Stop();
        Rescan();
    }
}

void DriveInfoDlg::Rescan() {
    StartScan();
    scanIsRescan_ = true;
}

void DriveInfoDlg::StartScan() {
    if (scan_) {
        retired_.push_back(std::move(scan_));  // its results are no longer wanted
    }
    scan_ = table_.StartScan();
    scanIsRescan_ = false;
    scanElapsedMs_ = 0;
    scanShown_ = 0;
    scanTimer_->Start(kScanPollMs);
}

void DriveInfoDlg::WaitForScan() {
    if (scan_) {
        scan_->Wait();
        FinishScan();
    }
}

void DriveInfoDlg::OnScanTimer() {
    std::erase_if(retired_, [](const std::unique_ptr<DriveScan>& old) { return old->Finished(); });
    if (!scan_) {
        scanTimer_->Stop();
        return;
    }
    if (scan_->Finished()) {
        FinishScan();
        return;
    }
    scanElapsedMs_ += kScanPollMs;
    // Drives found so far join the list in their places; a slow drive holds back only its row.
    if (const std::size_t finished = scan_->FinishedCount(); finished != scanShown_) {
        scanShown_ = finished;
        table_.ApplyScan(*scan_);
        FillDeviceList();
        ShowDrive();
    }
    if (scanElapsedMs_ >= kScanQuietMs) {
        SkinLabel* status = Label(id::kStatusText);
        status->SetLabelColor(look::kWhite);
        status->SetLabelBold(true);
        status->SetLabelFont(look::kFace, look::kHighlightPoints);
        status->setText(LoadString(kStrScanningDrives).arg(scan_->OpenedCount()));
    }
}

void DriveInfoDlg::FinishScan() {
    scanTimer_->Stop();
    table_.ApplyScan(*scan_);
    scan_.reset();
    if (rescanTimer_->IsActive()) {
        FillDeviceList();  // another device change came meanwhile: its rescan finishes the job
        return;
    }
    if (scanIsRescan_) {
        AfterRescan();
        return;
    }
    Label(id::kStatusText)->setText(QString());
    selected_ = 0;
    FillDeviceList();
    ShowDrive();
}

void DriveInfoDlg::AfterRescan() {
    if (openPortDialog_ != nullptr) {
        // The user's dialog is the refresh: its tree follows the machine, and its OK collects.
        openPortDialog_->RebuildTree();
    } else if (portState_.enabled != 0) {
        portState_.interactive = 0;
        portState_.saveMode = 0;
        RunPortDialog();
    }
    Label(id::kStatusIcon)->SetLabelIcon(&emptyIcon_);
    Label(id::kStatusText)->setText(QString());
    driveList_->setEnabled(true);
    portButton_->setEnabled(true);
    selected_ = 0;
    FillDeviceList();
    ShowDrive();
}

void DriveInfoDlg::OpenPortDialog() {
    portState_.enabled = 1;
    portState_.saveMode = 0;
    portState_.interactive = 1;
    RunPortDialog();
    selected_ = 0;
    FillDeviceList();
    ShowDrive();
}

void DriveInfoDlg::RunPortDialog() {
    USBViewDlg dialog(this, portState_, portMap_, machine_, timers_);
    dialog.SetFileChooser(portFileChooser_);
    if (portDialogHook_) {
        portDialogHook_(dialog);
    }
    USBViewDlg* const outer = openPortDialog_;
    if (portState_.interactive != 0) {
        openPortDialog_ = &dialog;
    }
    dialog.exec();
    openPortDialog_ = outer;
}

void DriveInfoDlg::ShowAboutBox() {
    AboutDlg about(this);
    about.exec();
}

void DriveInfoDlg::PollDeviceEvents() {
    for (platform::DeviceChange change : machine_.Events().Poll()) {
        OnDeviceChange(change);
    }
}

bool DriveInfoDlg::eventFilter(QObject* watched, QEvent* event) {
    // Every time the list gets the focus it is filled again (not when its own pop-up returns it).
    if (watched == driveList_ && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        FillDeviceList();
    }
    return SkinDialog::eventFilter(watched, event);
}

void DriveInfoDlg::contextMenuEvent(QContextMenuEvent* event) {
    // The title bar's menu carries the entry only where the window system lets us add to it.
    const QString about = LoadString(kStrAboutMenu);
    if (about.isEmpty()) {
        return;
    }
    QMenu menu(this);
    menu.addAction(about, this, &DriveInfoDlg::ShowAboutBox);
    menu.exec(event->globalPos());
}

void DriveInfoDlg::showEvent(QShowEvent* event) {
    SkinDialog::showEvent(event);
    AddSystemMenuEntry();
}

void DriveInfoDlg::AddSystemMenuEntry() {
    // The native window exists once the dialog is shown; a new one (the toolkit may recreate it)
    // starts with a plain system menu again.
    const WId window = winId();
    if (window == systemMenuWindow_) {
        return;
    }
    systemMenuWindow_ = window;
    const QString about = LoadString(kStrAboutMenu);
    if (!about.isEmpty()) {
        platform::AppendSystemMenuEntry(static_cast<std::uintptr_t>(window), id::kAboutCommand,
                                        about.toStdU16String());
    }
}

bool DriveInfoDlg::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    if (platform::IsSystemMenuCommand(message, id::kAboutCommand)) {
        ShowAboutBox();
        *result = 0;
        return true;
    }
    return SkinDialog::nativeEvent(eventType, message, result);
}

void DriveInfoDlg::changeEvent(QEvent* event) {
    SkinDialog::changeEvent(event);
    // Some window systems maximize a window whatever its size hints say; the bitmap would then
    // float in a grey field, so the window goes back to its own size.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        setWindowState(windowState() & ~Qt::WindowMaximized);
        resize(minimumSize());
    }
}

}  // namespace quenview
