#include "quenview/ui/skin_label.h"

#include <QPainter>
#include <QPalette>
#include <algorithm>

namespace quenview {

SkinLabel::SkinLabel(QWidget* parent) : QLabel(parent) {
    // Start from the font the control would have had and the system's button-text colour.
    labelFont_ = font();
    color_ = palette().color(QPalette::ButtonText);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground, false);
}

void SkinLabel::Redraw(bool now) {
    if (now) {
        repaint();
    } else {
        update();
    }
}

void SkinLabel::SetLabelColor(const QColor& color, bool redraw) {
    color_ = color;
    Redraw(redraw);
}

void SkinLabel::SetLabelBold(bool bold, bool redraw) {
    bold_ = bold;
    labelFont_.setWeight(bold ? QFont::Bold : QFont::Normal);
    Redraw(redraw);
}

void SkinLabel::SetLabelFont(const QString& face, int points, bool redraw) {
    QFont font(face.left(31));
    // Height in pixels from points at the display's vertical resolution, rounded like MulDiv.
    const int dpi = logicalDpiY();
    font.setPixelSize(std::max(1, (points * dpi + 36) / 72));
    font.setWeight(bold_ ? QFont::Bold : QFont::Normal);
    labelFont_ = font;
    Redraw(redraw);
}

void SkinLabel::SetLabelIcon(const QIcon* icon, bool redraw) {
    icon_ = icon;
    Redraw(redraw);
}

void SkinLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect area = rect();
    if (icon_ != nullptr) {
        const QRect iconRect(area.left() + (area.width() - kIconSize) / 2,
                             area.top() + (area.height() - kIconSize) / 2, kIconSize, kIconSize);
        icon_->paint(&painter, iconRect);
        return;
    }
    painter.setPen(color_);
    painter.setFont(labelFont_);
    const QRect textRect = area.adjusted(offsetX_, offsetY_, 0, 0);
    int flags = static_cast<int>(alignment() & Qt::AlignHorizontal_Mask);
    if (centerImage_) {
        flags |= Qt::AlignVCenter | Qt::TextSingleLine;
    } else {
        flags |= Qt::AlignTop | Qt::TextWordWrap;
    }
    painter.drawText(textRect, flags, text());
}

}  // namespace quenview
