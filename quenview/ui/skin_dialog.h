#pragma once
// A dialog painted with a background bitmap (five placement modes), movable by dragging its
// background, and optionally shaped so that pixels of one key colour are see-through.
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QPoint>

namespace quenview {

enum class BackgroundMode : int {
    TopLeft = 0,    // unscaled at the client area's top-left corner
    Tiled = 1,      // tiled in rows from the top, each row left to right
    Centered = 2,   // unscaled, centred
    Stretched = 3,  // stretched to the client area
    FitWindow = 4,  // as TopLeft, and the window takes the bitmap's size
};

class SkinDialog : public QDialog {
    Q_OBJECT
  public:
    explicit SkinDialog(QWidget* parent = nullptr);

    void SetDraggable(bool on) { draggable_ = on; }
    // Mode numbers outside 0..4 paint like mode 0.
    void SetBackgroundMode(int mode);
    // Loads the bitmap (resource path or file); a bitmap without a size leaves no background.
    void SetBackgroundBitmap(const QString& path);
    void SetBackgroundImage(const QImage& image);
    // Makes pixels of exactly the key colour transparent (enable) or shows the whole window again.
    // Returns false when the window system cannot shape windows.
    bool SetLayered(const QColor& key, bool enable);

    const QImage& Background() const { return background_; }
    int Mode() const { return mode_; }

    // The background as painted into an area of the given size (the key colour included).
    QImage RenderBackground(QSize size) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void PaintBackground(QPainter& painter, QSize size) const;
    void UpdateMask();

    bool draggable_ = true;
    QImage background_;
    QString backgroundPath_;  // the bitmap file background_ came from, if any
    int mode_ = 0;
    bool layered_ = false;
    QColor key_;
    bool dragging_ = false;
    QPoint dragOffset_;
};

}  // namespace quenview
