#include "quenview/ui/button_face_style.h"

#include <algorithm>
#include <cmath>

namespace quenview {
namespace {

double Clamp(double value, double low, double high) {
    return std::min(std::max(value, low), high);
}

int Channel(double face, int faceC, double ring, int ringC, double outside, int outsideC) {
    const double sum = face * faceC + ring * ringC + outside * outsideC;
    return std::clamp(static_cast<int>(std::trunc(sum)), 0, 255);
}

// Nearest-neighbour copy of a source rectangle onto a destination rectangle.
void StretchCopy(const QImage& src, QRect from, QImage& dst, QRect to) {
    if (to.width() <= 0 || to.height() <= 0) {
        return;
    }
    for (int y = 0; y < to.height(); ++y) {
        const int sy = from.top() + y * from.height() / to.height();
        for (int x = 0; x < to.width(); ++x) {
            const int sx = from.left() + x * from.width() / to.width();
            dst.setPixel(to.left() + x, to.top() + y, src.pixel(sx, sy));
        }
    }
}

}  // namespace

double ButtonFaceStyle::InnerRadius() const {
    return Clamp(radius * (1.0 - borderRatio), 0.0, radius);
}

int ButtonFaceStyle::Grid() const {
    return static_cast<int>(std::ceil(radius + antialiasWidth / 2.0));
}

const QImage& ButtonFaceStyle::Pattern() const {
    if (pattern_.isNull()) {
        pattern_ = BuildPattern();
    }
    return pattern_;
}

QImage ButtonFaceStyle::BuildPattern() const {
    const int g = Grid();
    const int side = 2 * g + 1;
    const double v = InnerRadius();
    const double a = antialiasWidth;
    const double faceBase = faceShade < 0 ? 1.0 + faceShade : 1.0;
    QImage image(side, side * kFaceStateCount, QImage::Format_RGB32);
    for (int s = 0; s < kFaceStateCount; ++s) {
        const QColor fc = faceColor[s];
        const QColor rc = ringColor[s];
        const QColor oc = outsideColor[s];
        for (int y = -g; y <= g; ++y) {
            for (int x = -g; x <= g; ++x) {
                const double d = std::hypot(x, y);
                const double h = std::hypot(x - highlightX, y - highlightY);
                const double t = (d - radius) / a;
                const double k = (d - v) / a;
                const double outside = Clamp(2 * t + 0.5, 0, 1);
                const double insideOuter = Clamp(0.5 - 2 * t, 0, 1);
                const double outsideInner = Clamp(2 * k + 0.5, 0, 1);
                const double insideInner = Clamp(0.5 - 2 * k, 0, 1);
                const double dip = (v + radius - 2 * d) / (radius - v);
                const double ring = outsideInner * insideOuter * (1 - ringDip * dip * dip);
                const double highlight = Clamp(1 - faceShade * h / highlightRadius, -1, 1);
                const double face = insideInner * (faceBase - faceShade * (d / v) * (d / v)) *
                                    (1 + highlightStrength * highlight);
                const QRgb pixel = qRgb(Channel(face, fc.red(), ring, rc.red(), outside, oc.red()),
                                        Channel(face, fc.green(), ring, rc.green(), outside, oc.green()),
                                        Channel(face, fc.blue(), ring, rc.blue(), outside, oc.blue()));
                image.setPixel(g + x, g + y + s * side, pixel);
            }
        }
    }
    return image;
}

int FaceCornerSize(int grid, int width, int height) {
    return std::min({grid, width / 2, height / 2});
}

QImage ComposeButtonFaces(const ButtonFaceStyle& style, int width, int height) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    const QImage& pattern = style.Pattern();
    const int g = style.Grid();
    const int side = 2 * g + 1;
    const int c = FaceCornerSize(g, width, height);
    const int midW = width - 2 * c;
    const int midH = height - 2 * c;
    QImage faces(width, height * kFaceStateCount, QImage::Format_RGB32);
    for (int s = 0; s < kFaceStateCount; ++s) {
        const int py = s * side;    // top of the pattern band
        const int by = s * height;  // top of the face band
        // Corners.
        StretchCopy(pattern, QRect(0, py, g, g), faces, QRect(0, by, c, c));
        StretchCopy(pattern, QRect(g + 1, py, g, g), faces, QRect(width - c, by, c, c));
        StretchCopy(pattern, QRect(0, py + g + 1, g, g), faces, QRect(0, by + height - c, c, c));
        StretchCopy(pattern, QRect(g + 1, py + g + 1, g, g), faces, QRect(width - c, by + height - c, c, c));
        // Edges: the middle column along top and bottom, the middle row along left and right.
        StretchCopy(pattern, QRect(g, py, 1, g), faces, QRect(c, by, midW, c));
        StretchCopy(pattern, QRect(g, py + g + 1, 1, g), faces, QRect(c, by + height - c, midW, c));
        StretchCopy(pattern, QRect(0, py + g, g, 1), faces, QRect(0, by + c, c, midH));
        StretchCopy(pattern, QRect(g + 1, py + g, g, 1), faces, QRect(width - c, by + c, c, midH));
        // Inside: the centre pixel.
        StretchCopy(pattern, QRect(g, py + g, 1, 1), faces, QRect(c, by + c, midW, midH));
    }
    return faces;
}

}  // namespace quenview
