#pragma once
// "USB Port Select": the machine's USB tree with a check box at every item. The checked ports, in
// walk order, become the port map; the map is loaded from and saved to ".pcf" files. Run without
// the user (not interactive) it re-collects the map and closes itself at once through timer 22.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/usb_machine.h"
#include "quenview/ui/interval_timer.h"
#include "quenview/usbtree/port_map.h"
#include "quenview/usbtree/usb_tree.h"

class QCheckBox;
class QPushButton;
class QTreeWidgetItem;

namespace quenview {

class PortTreeWidget;

// Asks the user for a port configuration file to open (save = false) or to save; empty when
// the user cancels.
using PortFileChooser = std::function<QString(QWidget* parent, bool save)>;

class USBViewDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kRefreshTimerId = 22;
    static constexpr int kRefreshPeriodMs = 1;

    USBViewDlg(QWidget* parent, usbtree::PortConfigState& state, usbtree::PortMap& map,
               platform::UsbMachine& machine, TimerFactory& timers);
    ~USBViewDlg() override;

    void SetFileChooser(PortFileChooser chooser) { chooser_ = std::move(chooser); }

    // Handlers, public so that the owner and tests can drive them.
    void OnTreeClick(QTreeWidgetItem* item, bool onCheckBox);
    void LoadPortConfig();
    void SavePortConfig();
    void OnPortOk();
    // A device came or went: the tree is walked again, each port keeping the user's check by
    // where it sits, and the map collected from it, so that OK never collects a tree that is gone.
    void RebuildTree();

    const usbtree::UsbTree& Tree() const { return tree_; }
    PortTreeWidget* TreeWidget() const { return treeWidget_; }
    const QString& PortConfigPath() const { return path_; }

    // The file chooser of the program: Qt's open and save dialogs with the ".pcf" filter.
    static QString AskForPortFile(QWidget* parent, bool save);

    // Caption and text of the box that reports a file Load cannot open.
    static constexpr const char* kLoadErrorCaption = "Load Port Config Error";

  public slots:
    void done(int result) override;

  private:
    void OnInitDialog();
    void BuildWidgetTree();
    void ShowCheckMarks();
    // The Load error box: caption kLoadErrorCaption, exclamation icon, always on top.
    void ShowLoadError(const QString& text);
    usbtree::TreeItem* ModelItemFor(QTreeWidgetItem* item) const;

    usbtree::PortConfigState& state_;
    usbtree::PortMap& map_;
    platform::UsbMachine& machine_;
    usbtree::UsbTree tree_;
    // Model and widget items in the same post-order walk.
    std::vector<std::pair<usbtree::TreeItem*, QTreeWidgetItem*>> items_;
    QString path_;
    PortFileChooser chooser_;
    std::unique_ptr<IntervalTimer> refreshTimer_;
    PortTreeWidget* treeWidget_ = nullptr;
    QCheckBox* enableBox_ = nullptr;
    bool destroyed_ = false;
};

}  // namespace quenview
