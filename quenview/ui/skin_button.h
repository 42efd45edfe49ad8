#pragma once
// A push button drawn from a computed round face (ButtonFaceStyle): five state images cached per
// size and caption, the caption centred on one line in the state's colour.
#include <QFont>
#include <QImage>
#include <QPushButton>
#include <array>

#include "quenview/ui/button_face_style.h"

namespace quenview {

class SkinButton : public QPushButton {
    Q_OBJECT
  public:
    explicit SkinButton(QWidget* parent = nullptr);

    // The face style is owned by the dialog; setting it marks the cache stale.
    void SetFaceStyle(const ButtonFaceStyle* style);

    void SetToggle(bool on) { toggle_ = on; }
    void SetStayChecked(bool on) { stayChecked_ = on; }
    bool IsFaceChecked() const { return checked_; }

    // The state the next paint shows.
    FaceState CurrentState() const;
    // The cached faces with captions for the current size and text (rebuilt when stale).
    const QImage& Faces();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    const ButtonFaceStyle* style_ = nullptr;
    bool styleChanged_ = true;
    QImage cache_;
    QSize cacheSize_;
    QString cachedText_;
    QFont captionFont_;
    std::array<QColor, kFaceStateCount> textColor_{QColor(64, 64, 64), QColor(0, 0, 0), QColor(0, 0, 0),
                                                   QColor(0, 0, 0), QColor(0, 0, 0)};
    bool toggle_ = false;
    bool stayChecked_ = false;
    bool checked_ = false;
};

}  // namespace quenview
