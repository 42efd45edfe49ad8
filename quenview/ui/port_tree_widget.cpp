#include "quenview/ui/port_tree_widget.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace quenview {

PortTreeWidget::PortTreeWidget(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    // Long item texts scroll sideways instead of being cut.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
}

PortTreeWidget::HitPart PortTreeWidget::HitTest(QTreeWidgetItem* item, QPoint viewportPos) {
    if (item == nullptr) {
        return HitPart::None;
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualItemRect(item);
    option.text = item->text(0);
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.checkState = item->checkState(0);
    const QRect check = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
    if (check.contains(viewportPos)) {
        return HitPart::CheckBox;
    }
    QRect label = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, this) + 1;
    label.setWidth(option.fontMetrics.horizontalAdvance(option.text) + 2 * margin);
    return label.contains(viewportPos) ? HitPart::Label : HitPart::None;
}

void PortTreeWidget::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    const HitPart part = HitTest(item, pos);
    if (part != HitPart::None) {
        emit itemHit(item, part == HitPart::CheckBox);
    }
}

}  // namespace quenview
