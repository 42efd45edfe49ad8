#include "quenview/ui/usb_view_dlg.h"

#include "quenview/discovery/device_text.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "quenview/ui/control_ids.h"
#include "quenview/ui/key_guard.h"
#include "quenview/ui/port_tree_widget.h"
#include "quenview/ui/string_table.h"
#include "quenview/usbtree/port_checks.h"
#include "quenview/usbtree/topology_walk.h"

namespace quenview {
namespace {

// 306 x 296 dialog units of the dialog font.
constexpr int kDialogWidth = 532;
constexpr int kDialogHeight = 556;

const char* const kFileFilter = "Port Config Files (*.pcf)";

QPushButton* NewButton(const char* text, int controlId, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::number(controlId));
    button->setAutoDefault(false);
    return button;
}

template <typename Visit>
void ForEachWidgetPostOrder(QTreeWidgetItem* item, Visit&& visit) {
    for (int i = 0; i < item->childCount(); ++i) {
        ForEachWidgetPostOrder(item->child(i), visit);
    }
    visit(item);
}

void AddWidgetItems(QTreeWidgetItem* parent, const usbtree::TreeItem& model) {
    // Device descriptions may hold control characters: shown as "?", as in the drive list.
    auto* item = new QTreeWidgetItem(parent, QStringList(QString::fromStdString(PrintableUtf8(model.text))));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(0, Qt::Unchecked);
    for (const usbtree::TreeItem& child : model.children) {
        AddWidgetItems(item, child);
    }
}

}  // namespace

USBViewDlg::USBViewDlg(QWidget* parent, usbtree::PortConfigState& state, usbtree::PortMap& map,
                       platform::UsbMachine& machine, TimerFactory& timers)
    : QDialog(parent), state_(state), map_(map), machine_(machine), chooser_(&USBViewDlg::AskForPortFile) {
    setObjectName(QStringLiteral("139"));
    setWindowTitle(QStringLiteral("USB Port Select"));
    QFont dialogFont(QStringLiteral("Courier New"));
    dialogFont.setPixelSize((8 * logicalDpiY() + 36) / 72);
    setFont(dialogFont);
    GuardDialogKeys(this);

    treeWidget_ = new PortTreeWidget(this);
    treeWidget_->setObjectName(QString::number(id::kPortTree));
    enableBox_ = new QCheckBox(QStringLiteral("Enable Port Config"), this);
    enableBox_->setObjectName(QString::number(id::kEnablePortConfig));
    QPushButton* load = NewButton("Load", id::kLoad, this);
    QPushButton* save = NewButton("Save", id::kSave, this);
    QPushButton* ok = NewButton("OK", id::kOk, this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(enableBox_);
    buttons->addStretch(1);
    buttons->addWidget(load);
    buttons->addWidget(save);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(treeWidget_, 1);
    layout->addLayout(buttons);
    // Like the main dialog: no resizing edge, no maximize.
    setFixedSize(kDialogWidth, kDialogHeight);

    connect(treeWidget_, &PortTreeWidget::itemHit, this, &USBViewDlg::OnTreeClick);
    connect(load, &QPushButton::clicked, this, &USBViewDlg::LoadPortConfig);
    connect(save, &QPushButton::clicked, this, &USBViewDlg::SavePortConfig);
    connect(ok, &QPushButton::clicked, this, &USBViewDlg::OnPortOk);

    refreshTimer_ = timers.Create(kRefreshTimerId, [this] {
        refreshTimer_->Stop();
        OnPortOk();
    });
    OnInitDialog();
}

USBViewDlg::~USBViewDlg() = default;

void USBViewDlg::OnInitDialog() {
    state_.closedByOk = 0;
    tree_ = usbtree::BuildUsbTree(machine_.Usb(), machine_.Tree());
    BuildWidgetTree();
    treeWidget_->expandAll();
    enableBox_->setChecked(true);
    usbtree::ApplyPortMap(tree_, map_);
    ShowCheckMarks();
    if (state_.interactive == 0) {
        refreshTimer_->Start(kRefreshPeriodMs);
    }
}

void USBViewDlg::RebuildTree() {
    usbtree::UsbTree fresh = usbtree::BuildUsbTree(machine_.Usb(), machine_.Tree());
    usbtree::CarryPortChecks(tree_, fresh);
    tree_ = std::move(fresh);
    usbtree::CollectPortMap(tree_, map_);
    usbtree::ApplyPortMap(tree_, map_);
    BuildWidgetTree();
    treeWidget_->expandAll();
    ShowCheckMarks();
}

void USBViewDlg::BuildWidgetTree() {
    treeWidget_->clear();
    items_.clear();
    for (const usbtree::TreeItem& top : tree_.topLevel) {
        AddWidgetItems(treeWidget_->invisibleRootItem(), top);
    }
    std::vector<usbtree::TreeItem*> models;
    usbtree::ForEachPostOrder(tree_.topLevel,
                              [&models](usbtree::TreeItem& item) { models.push_back(&item); });
    std::vector<QTreeWidgetItem*> widgets;
    QTreeWidgetItem* root = treeWidget_->invisibleRootItem();
    for (int i = 0; i < root->childCount(); ++i) {
        ForEachWidgetPostOrder(root->child(i),
                               [&widgets](QTreeWidgetItem* item) { widgets.push_back(item); });
    }
    for (std::size_t i = 0; i < models.size() && i < widgets.size(); ++i) {
        items_.emplace_back(models[i], widgets[i]);
    }
}

void USBViewDlg::ShowCheckMarks() {
    for (auto& [model, widget] : items_) {
        widget->setCheckState(0, model->checked ? Qt::Checked : Qt::Unchecked);
    }
}

usbtree::TreeItem* USBViewDlg::ModelItemFor(QTreeWidgetItem* item) const {
    for (const auto& [model, widget] : items_) {
        if (widget == item) {
            return model;
        }
    }
    return nullptr;
}

void USBViewDlg::OnTreeClick(QTreeWidgetItem* item, bool /*onCheckBox*/) {
    // The tree never toggles a box by itself here, so a hit on the box needs no undo afterwards.
    usbtree::TreeItem* model = ModelItemFor(item);
    if (model == nullptr) {
        return;
    }
    treeWidget_->setCurrentItem(item);
    state_.saveMode = 0;
    usbtree::ToggleItem(tree_, *model, map_);
    ShowCheckMarks();
}

void USBViewDlg::LoadPortConfig() {
    const QString chosen = chooser_(this, false);
    if (chosen.isEmpty()) {
        return;
    }
    path_ = chosen;
    std::string error;
    switch (
        usbtree::LoadPortConfig(std::filesystem::path(chosen.toStdString()), tree_, map_, state_, error)) {
        case usbtree::LoadResult::Loaded:
            ShowCheckMarks();
            return;
        case usbtree::LoadResult::CannotOpen:
            ShowLoadError(QString::fromStdString(error));
            return;
        case usbtree::LoadResult::NoUsableLine:
            ShowLoadError(LoadString(kStrNoUsableLine).arg(chosen));
            return;
    }
}

void USBViewDlg::ShowLoadError(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kLoadErrorCaption), text, QMessageBox::Ok,
                    this);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

void USBViewDlg::SavePortConfig() {
    const QString chosen = chooser_(this, true);
    if (chosen.isEmpty()) {
        return;
    }
    const auto written = usbtree::SavePortConfig(chosen.toStdString(), tree_, map_, state_);
    path_ = QString::fromStdString(usbtree::PortConfigSavePath(chosen.toStdString()).string());
    (void)written;  // a file that cannot be created is not reported; the map is collected anyway
    ShowCheckMarks();
}

void USBViewDlg::OnPortOk() {
    state_.saveMode = 0;
    usbtree::CollectPortMap(tree_, map_);
    const bool enabled = enableBox_->isChecked();
    state_.enabled = enabled ? 1 : 0;
    state_.confirmedEnabled = enabled ? 1 : 0;
    state_.closedByOk = 1;
    accept();
}

void USBViewDlg::done(int result) {
    if (!destroyed_) {
        destroyed_ = true;
        refreshTimer_->Stop();
        if (state_.closedByOk == 0) {
            state_.enabled = state_.confirmedEnabled;
        }
    }
    QDialog::done(result);
}

QString USBViewDlg::AskForPortFile(QWidget* parent, bool save) {
    const QString filter = QString::fromLatin1(kFileFilter);
    if (save) {
        return QFileDialog::getSaveFileName(parent, QString(), QString(), filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    }
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

}  // namespace quenview
