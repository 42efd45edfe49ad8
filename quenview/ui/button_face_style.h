#pragma once
// The anti-aliased round face of the skinned push button: one small pattern per button state,
// computed pixel by pixel, and the nine-part stretch that turns a pattern into a face of any size.
#include <QColor>
#include <QImage>
#include <array>

namespace quenview {

// Index of a button state into the colours, the pattern bands and a button's cached faces.
enum class FaceState : int { Disabled = 0, Normal = 1, Checked = 2, Pressed = 3, Hot = 4 };
inline constexpr int kFaceStateCount = 5;

class ButtonFaceStyle {
  public:
    double antialiasWidth = 2.0;  // A: width of the soft edges
    double radius = 10.0;         // R: outer radius of the face disc
    double borderRatio = 0.2;     // ring width as a fraction of R
    double ringDip = 0.5;         // how much darker the ring is at its edges than at its middle
    double faceShade = 0.5;       // darkening towards the edge; also the highlight fall-off
    double highlightX = 0.0;      // highlight centre relative to the disc centre (y grows down)
    double highlightY = -7.0;
    double highlightRadius = 7.0;
    double highlightStrength = 0.4;

    std::array<QColor, kFaceStateCount> outsideColor{QColor(0, 48, 91), QColor(0, 48, 91), QColor(0, 48, 91),
                                                     QColor(0, 48, 91), QColor(0, 48, 91)};
    std::array<QColor, kFaceStateCount> ringColor{QColor(128, 128, 128), QColor(164, 128, 128),
                                                  QColor(255, 255, 0), QColor(164, 128, 128),
                                                  QColor(164, 128, 128)};
    std::array<QColor, kFaceStateCount> faceColor{QColor(128, 128, 128), QColor(164, 164, 164),
                                                  QColor(164, 164, 164), QColor(64, 64, 64),
                                                  QColor(192, 192, 192)};

    // Inner radius v of the ring, R x (1 - border ratio) clamped to 0..R.
    double InnerRadius() const;
    // Half size g of one pattern: ceil(R + A / 2).
    int Grid() const;
    // Five (2g + 1)-pixel square faces stacked vertically, state 0 on top; built on first use.
    const QImage& Pattern() const;

  private:
    QImage BuildPattern() const;
    mutable QImage pattern_;
};

// Corner size of a face of w x h pixels: min(g, w / 2, h / 2).
int FaceCornerSize(int grid, int width, int height);

// The five faces of a w x h button stacked vertically (band s at y = s x h), each made from pattern
// band s by stretching its corners, edges and centre pixel; no caption.
QImage ComposeButtonFaces(const ButtonFaceStyle& style, int width, int height);

}  // namespace quenview
