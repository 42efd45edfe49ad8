#pragma once
// The port dialog's tree: shows check boxes that only the dialog changes, and reports a click
// that lands on an item's check box or on its label.
#include <QTreeWidget>

namespace quenview {

class PortTreeWidget : public QTreeWidget {
    Q_OBJECT
  public:
    explicit PortTreeWidget(QWidget* parent = nullptr);

    enum class HitPart { None, CheckBox, Label };
    // Which part of `item` lies under a point of the viewport.
    HitPart HitTest(QTreeWidgetItem* item, QPoint viewportPos);

  signals:
    void itemHit(QTreeWidgetItem* item, bool onCheckBox);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace quenview
