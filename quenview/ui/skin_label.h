#pragma once
// A label that paints its own text over the dialog's background: its own colour, font and weight,
// a text offset, or an icon instead of the text. It never paints a background.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>

namespace quenview {

class SkinLabel : public QLabel {
    Q_OBJECT
  public:
    explicit SkinLabel(QWidget* parent = nullptr);

    void SetLabelColor(const QColor& color, bool redraw = false);
    void SetLabelBold(bool bold, bool redraw = false);
    // Face name (at most 31 characters are used) and size in points at the display's resolution.
    void SetLabelFont(const QString& face, int points, bool redraw = false);
    // The icon is owned by the caller; null shows the text again.
    void SetLabelIcon(const QIcon* icon, bool redraw = false);

    QColor LabelColor() const { return color_; }
    const QFont& LabelFont() const { return labelFont_; }
    bool LabelBold() const { return bold_; }
    const QIcon* LabelIcon() const { return icon_; }

    static constexpr int kIconSize = 16;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Redraw(bool now);

    QFont labelFont_;
    QColor color_;
    bool bold_ = false;
    int offsetX_ = 0;
    int offsetY_ = 0;
    bool centerImage_ = true;
    const QIcon* icon_ = nullptr;
};

}  // namespace quenview
