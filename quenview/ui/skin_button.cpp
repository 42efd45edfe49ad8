#include "quenview/ui/skin_button.h"

#include <QMouseEvent>
#include <QPainter>

namespace quenview {

SkinButton::SkinButton(QWidget* parent) : QPushButton(parent) {
    // Tahoma where it exists, else a metric-compatible sans serif of similar width.
    captionFont_.setFamilies(
        {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    captionFont_.setPixelSize(16);
    captionFont_.setWeight(QFont::Bold);
    captionFont_.setStyleStrategy(QFont::PreferAntialias);
}

void SkinButton::SetFaceStyle(const ButtonFaceStyle* style) {
    style_ = style;
    styleChanged_ = true;
    update();
}

FaceState SkinButton::CurrentState() const {
    // No button turns hot tracking on, so the hot face is never shown.
    FaceState state = FaceState::Normal;
    if (!isEnabled()) {
        state = FaceState::Disabled;
    } else if (isDown()) {
        state = FaceState::Pressed;
    } else if (checked_) {
        state = FaceState::Checked;
    }
    return state;
}

const QImage& SkinButton::Faces() {
    if (style_ == nullptr) {
        cache_ = QImage();
        return cache_;
    }
    if (!styleChanged_ && cacheSize_ == size() && cachedText_ == text() && !cache_.isNull()) {
        return cache_;
    }
    const int w = width();
    const int h = height();
    cache_ = ComposeButtonFaces(*style_, w, h);
    if (!cache_.isNull()) {
        QPainter painter(&cache_);
        painter.setFont(captionFont_);
        for (int s = 0; s < kFaceStateCount; ++s) {
            painter.setPen(textColor_[s]);
            painter.drawText(QRect(0, s * h, w, h), Qt::AlignCenter | Qt::TextSingleLine, text());
        }
    }
    cacheSize_ = size();
    cachedText_ = text();
    styleChanged_ = false;
    return cache_;
}

void SkinButton::paintEvent(QPaintEvent* /*event*/) {
    const QImage& faces = Faces();
    if (faces.isNull()) {
        return;
    }
    const int band = static_cast<int>(CurrentState());
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), faces, QRect(0, band * height(), width(), height()));
}

void SkinButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        if (toggle_) {
            checked_ = !checked_;
        }
        if (stayChecked_) {
            checked_ = true;
        }
    }
    QPushButton::mouseReleaseEvent(event);
}

}  // namespace quenview
