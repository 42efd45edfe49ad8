#include "quenview/ui/skin_dialog.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace quenview {

SkinDialog::SkinDialog(QWidget* parent) : QDialog(parent) {}

// The dialog sets its skin again every time it shows a drive: what is already so is not decoded,
// rendered and masked again (that blocked the window for milliseconds while a scan ran).
void SkinDialog::SetBackgroundMode(int mode) {
    if (mode == mode_ && (mode != static_cast<int>(BackgroundMode::FitWindow) || background_.isNull() ||
                          size() == background_.size())) {
        return;
    }
    mode_ = mode;
    if (mode == static_cast<int>(BackgroundMode::FitWindow) && !background_.isNull()) {
        resize(background_.size());
    }
    UpdateMask();
    update();
}

void SkinDialog::SetBackgroundBitmap(const QString& path) {
    if (path == backgroundPath_ && !background_.isNull()) {
        return;
    }
    SetBackgroundImage(QImage(path));
    backgroundPath_ = background_.isNull() ? QString() : path;
}

void SkinDialog::SetBackgroundImage(const QImage& image) {
    backgroundPath_.clear();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        background_ = QImage();
    } else {
        background_ = image.convertToFormat(QImage::Format_RGB32);
    }
    UpdateMask();
    update();
}

bool SkinDialog::SetLayered(const QColor& key, bool enable) {
    if (enable == layered_ && key == key_) {
        return true;
    }
    layered_ = enable;
    key_ = key;
    if (enable) {
        UpdateMask();
    } else {
        clearMask();
    }
    update();
    return true;
}

void SkinDialog::PaintBackground(QPainter& painter, QSize size) const {
    if (background_.isNull()) {
        return;
    }
    const int bw = background_.width();
    const int bh = background_.height();
    switch (static_cast<BackgroundMode>(mode_)) {
        case BackgroundMode::Tiled:
            for (int y = 0; y < size.height(); y += bh) {
                for (int x = 0; x < size.width(); x += bw) {
                    painter.drawImage(QPoint(x, y), background_);
                }
            }
            break;
        case BackgroundMode::Centered:
            painter.drawImage(QPoint((size.width() - bw) / 2, (size.height() - bh) / 2), background_);
            break;
        case BackgroundMode::Stretched:
            painter.drawImage(QRect(QPoint(0, 0), size), background_);
            break;
        default:
            painter.drawImage(QPoint(0, 0), background_);
            break;
    }
}

QImage SkinDialog::RenderBackground(QSize size) const {
    QImage image(size, QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Window));
    QPainter painter(&image);
    PaintBackground(painter, size);
    return image;
}

void SkinDialog::UpdateMask() {
    if (!layered_) {
        return;
    }
    const QImage shown = RenderBackground(size());
    const QBitmap mask = QBitmap::fromImage(shown.createMaskFromColor(key_.rgb(), Qt::MaskInColor));
    setMask(mask);
}

void SkinDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    PaintBackground(painter, size());
}

void SkinDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!background_.isNull()) {
        UpdateMask();
        update();
    }
}

void SkinDialog::mousePressEvent(QMouseEvent* event) {
    if (draggable_ && event->button() == Qt::LeftButton) {
        // Let the window manager move the window; where it cannot, follow the mouse ourselves.
        QWindow* handle = windowHandle();
        if (handle == nullptr || !handle->startSystemMove()) {
            dragging_ = true;
            dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        }
    }
    QDialog::mousePressEvent(event);
}

void SkinDialog::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - dragOffset_);
    }
    QDialog::mouseMoveEvent(event);
}

void SkinDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
    }
    QDialog::mouseReleaseEvent(event);
}

}  // namespace quenview
