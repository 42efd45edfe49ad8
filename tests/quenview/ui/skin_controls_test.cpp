// The skinned controls: the computed button face, the nine-part stretch, the button states,
// labels with icons and fonts, and the background modes, shape and dragging of the dialog.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>

#include "quenview/ui/button_face_style.h"
#include "quenview/ui/skin_button.h"
#include "quenview/ui/skin_dialog.h"
#include "quenview/ui/skin_label.h"

namespace quenview {
namespace {

struct PatternPixel {
    int state;
    int x, y;  // offset from the disc centre
    QRgb expected;
};

// Values worked out by hand from the face formulas with the dialog's style (R 10, v 8, A 2).
TEST(ButtonFacePattern, PixelsFollowTheFormulas) {
    const ButtonFaceStyle style;
    const QImage& pattern = style.Pattern();
    ASSERT_EQ(style.Grid(), 11);
    ASSERT_DOUBLE_EQ(style.InnerRadius(), 8.0);
    ASSERT_EQ(pattern.size(), QSize(23, 115));
    const PatternPixel cases[] = {
        {1, 0, 0, qRgb(196, 196, 196)},   // centre: face 1.2 x 164
        {3, 0, 0, qRgb(76, 76, 76)},      // pressed: 1.2 x 64
        {0, 0, 0, qRgb(153, 153, 153)},   // disabled: 1.2 x 128
        {1, 0, -7, qRgb(141, 141, 141)},  // highlight centre: (1 - 0.5 x 49/64) x 1.4 x 164
        {2, 9, 0, qRgb(255, 255, 0)},     // middle of the ring, checked colour
        {0, 0, 9, qRgb(128, 128, 128)},   // middle of the ring, disabled colour
        {1, 10, 0, qRgb(41, 56, 77)},     // outer edge: quarter ring and half outside
        {4, -11, -11, qRgb(0, 48, 91)},   // corner: outside colour only
    };
    for (const PatternPixel& c : cases) {
        const QRgb got = pattern.pixel(11 + c.x, 11 + c.y + c.state * 23);
        EXPECT_EQ(got & 0xFFFFFF, c.expected & 0xFFFFFF)
            << "state " << c.state << " at (" << c.x << ", " << c.y << "): " << qRed(got) << ","
            << qGreen(got) << "," << qBlue(got);
    }
}

TEST(ButtonFacePattern, CornerSizeIsHalfTheSmallerSideUpToTheGrid) {
    EXPECT_EQ(FaceCornerSize(11, 156, 28), 11);
    EXPECT_EQ(FaceCornerSize(11, 156, 23), 11);
    EXPECT_EQ(FaceCornerSize(11, 156, 22), 11);
    EXPECT_EQ(FaceCornerSize(11, 156, 21), 10);
    EXPECT_EQ(FaceCornerSize(11, 156, 16), 8);
    EXPECT_EQ(FaceCornerSize(11, 9, 40), 4);
}

TEST(ButtonFacePattern, NinePartStretchKeepsCornersAndFillsTheInside) {
    const ButtonFaceStyle style;
    const QImage& pattern = style.Pattern();
    const int w = 100;
    const int h = 30;
    const QImage faces = ComposeButtonFaces(style, w, h);
    ASSERT_EQ(faces.size(), QSize(w, 5 * h));
    for (int s = 0; s < 5; ++s) {
        const int band = s * h;
        const int pband = s * 23;
        // Unscaled corners (c = g = 11).
        EXPECT_EQ(faces.pixel(3, band + 4), pattern.pixel(3, pband + 4));
        EXPECT_EQ(faces.pixel(w - 11 + 5, band + h - 11 + 7), pattern.pixel(12 + 5, pband + 12 + 7));
        // Edges repeat the pattern's middle column and row.
        EXPECT_EQ(faces.pixel(50, band + 2), pattern.pixel(11, pband + 2));
        EXPECT_EQ(faces.pixel(2, band + 15), pattern.pixel(2, pband + 11));
        // The inside is the centre pixel.
        EXPECT_EQ(faces.pixel(50, band + 15), pattern.pixel(11, pband + 11));
    }
    // A low button scales its corners down: the band's top-left pixel is still the pattern's.
    const QImage low = ComposeButtonFaces(style, 60, 16);
    EXPECT_EQ(low.pixel(0, 16), pattern.pixel(0, 23));
    EXPECT_EQ(low.pixel(59, 16 + 15), pattern.pixel(22, 23 + 22));
}

class SkinButtonTest : public testing::Test {
  protected:
    SkinButtonTest() {
        button.setText(QStringLiteral("X"));
        button.setGeometry(0, 0, 80, 28);
        button.SetFaceStyle(&style);
    }
    QRgb InsidePixel() { return button.grab().toImage().pixel(13, 14) & 0xFFFFFF; }

    ButtonFaceStyle style;
    SkinButton button;
};

TEST_F(SkinButtonTest, StatesShowTheirFaces) {
    EXPECT_EQ(button.CurrentState(), FaceState::Normal);
    EXPECT_EQ(InsidePixel(), qRgb(196, 196, 196) & 0xFFFFFF);

    button.setDown(true);
    EXPECT_EQ(button.CurrentState(), FaceState::Pressed);
    EXPECT_EQ(InsidePixel(), qRgb(76, 76, 76) & 0xFFFFFF);
    button.setDown(false);

    button.setEnabled(false);
    EXPECT_EQ(button.CurrentState(), FaceState::Disabled);
    EXPECT_EQ(InsidePixel(), qRgb(153, 153, 153) & 0xFFFFFF);
}

TEST_F(SkinButtonTest, DisabledCaptionIsDarkGrey) {
    button.setEnabled(false);
    const QImage face = button.grab().toImage();
    bool darkGrey = false;
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x) {
            const QRgb p = face.pixel(x, y);
            darkGrey = darkGrey || (qRed(p) == 64 && qGreen(p) == 64 && qBlue(p) == 64);
        }
    }
    EXPECT_TRUE(darkGrey) << "the caption of a disabled button is drawn in RGB(64, 64, 64)";
}

TEST_F(SkinButtonTest, CacheFollowsSizeAndCaption) {
    const QImage first = button.Faces();
    button.resize(90, 28);
    EXPECT_EQ(button.Faces().width(), 90);
    const QImage resized = button.Faces();
    // A longer caption, not just another letter: where no font has the glyphs (the static Windows
    // build drawing offscreen), every letter is the same empty box.
    button.setText(QStringLiteral("XX XX"));
    EXPECT_NE(button.Faces(), resized);
    EXPECT_NE(first.size(), resized.size());
}

TEST_F(SkinButtonTest, ToggleAndStayCheckedOnRelease) {
    auto click = [this] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &press);
        QCoreApplication::sendEvent(&button, &release);
    };
    click();
    EXPECT_FALSE(button.IsFaceChecked());
    button.SetToggle(true);
    click();
    EXPECT_TRUE(button.IsFaceChecked());
    EXPECT_EQ(button.CurrentState(), FaceState::Checked);
    click();
    EXPECT_FALSE(button.IsFaceChecked());
    button.SetToggle(false);
    button.SetStayChecked(true);
    click();
    click();
    EXPECT_TRUE(button.IsFaceChecked());
}

TEST(SkinLabel, IconReplacesTheTextWhateverItSays) {
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QIcon icon(QPixmap::fromImage(red));
    SkinLabel withText;
    withText.setGeometry(0, 0, 60, 20);
    withText.setText(QStringLiteral("WWWWWWW"));
    withText.SetLabelColor(Qt::black);
    SkinLabel empty;
    empty.setGeometry(0, 0, 60, 20);
    const QImage textShown = withText.grab().toImage();
    withText.SetLabelIcon(&icon);
    empty.SetLabelIcon(&icon);
    const QImage iconShown = withText.grab().toImage();
    EXPECT_NE(textShown, iconShown);
    EXPECT_EQ(iconShown, empty.grab().toImage());
    EXPECT_EQ(iconShown.pixel(30, 10) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);  // centred
    EXPECT_NE(iconShown.pixel(5, 10) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
}

TEST(SkinLabel, FontSizeWeightAndColour) {
    SkinLabel label;
    label.SetLabelBold(true);
    label.SetLabelFont(QStringLiteral("Courier New"), 10);
    const int expected = (10 * label.logicalDpiY() + 36) / 72;
    EXPECT_EQ(label.LabelFont().pixelSize(), expected);
    EXPECT_EQ(label.LabelFont().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(label.LabelFont().weight(), QFont::Bold);
    label.SetLabelBold(false);
    EXPECT_EQ(label.LabelFont().weight(), QFont::Normal);
    EXPECT_EQ(label.LabelFont().pixelSize(), expected);  // only the weight changes
    label.SetLabelFont(QString(40, QLatin1Char('F')), 8);
    EXPECT_EQ(label.LabelFont().family().size(), 31);
    label.SetLabelColor(QColor(210, 210, 210));
    EXPECT_EQ(label.LabelColor(), QColor(210, 210, 210));
}

QImage TwoColourBitmap() {
    // Left half pure green (the colour key), right half blue.
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 200));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            image.setPixel(x, y, qRgb(0, 255, 0));
        }
    }
    return image;
}

TEST(SkinDialog, FitWindowModeTakesTheBitmapSize) {
    SkinDialog dialog;
    dialog.resize(300, 200);
    QImage big(708, 471, QImage::Format_RGB32);
    big.fill(Qt::blue);
    dialog.SetBackgroundImage(big);
    dialog.SetBackgroundMode(0);
    EXPECT_EQ(dialog.size(), QSize(300, 200));
    dialog.SetBackgroundMode(4);
    EXPECT_EQ(dialog.size(), QSize(708, 471));
}

TEST(SkinDialog, BackgroundModesPlaceTheBitmap) {
    SkinDialog dialog;
    QImage bitmap(10, 10, QImage::Format_RGB32);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            bitmap.setPixel(x, y, qRgb(x * 20, y * 20, 7));
        }
    }
    dialog.SetBackgroundImage(bitmap);
    const QSize area(25, 14);
    dialog.SetBackgroundMode(1);  // tiled
    QImage shown = dialog.RenderBackground(area);
    EXPECT_EQ(shown.pixel(23, 12), bitmap.pixel(3, 2));
    dialog.SetBackgroundMode(2);  // centred at ((25-10)/2, (14-10)/2) = (7, 2)
    shown = dialog.RenderBackground(area);
    EXPECT_EQ(shown.pixel(7, 2), bitmap.pixel(0, 0));
    EXPECT_EQ(shown.pixel(16, 11), bitmap.pixel(9, 9));
    dialog.SetBackgroundMode(3);  // stretched
    shown = dialog.RenderBackground(QSize(20, 20));
    EXPECT_EQ(shown.pixel(19, 19), bitmap.pixel(9, 9));
    dialog.SetBackgroundMode(0);
    shown = dialog.RenderBackground(area);
    EXPECT_EQ(shown.pixel(9, 9), bitmap.pixel(9, 9));
    EXPECT_NE(shown.pixel(12, 3), bitmap.pixel(2, 3));  // not repeated
}

TEST(SkinDialog, ColourKeyPixelsBecomeTransparent) {
    SkinDialog dialog;
    dialog.SetBackgroundImage(TwoColourBitmap());
    dialog.SetBackgroundMode(4);
    EXPECT_TRUE(dialog.SetLayered(QColor(0, 255, 0), true));
    EXPECT_FALSE(dialog.mask().contains(QPoint(2, 2)));
    EXPECT_TRUE(dialog.mask().contains(QPoint(15, 2)));
    dialog.SetLayered(QColor(0, 255, 0), false);
    EXPECT_TRUE(dialog.mask().isEmpty());  // no mask: the whole window shows
}

TEST(SkinDialog, BitmapWithoutSizeLeavesNoBackground) {
    SkinDialog dialog;
    dialog.SetBackgroundImage(TwoColourBitmap());
    dialog.SetBackgroundBitmap(QStringLiteral(":/no/such/bitmap.png"));
    EXPECT_TRUE(dialog.Background().isNull());
}

TEST(SkinDialog, DraggingTheBackgroundMovesTheWindow) {
    SkinDialog dialog;
    dialog.resize(200, 100);
    dialog.move(100, 100);
    dialog.show();
    const QPoint start = dialog.pos();
    const QPointF local(20, 20);
    const QPointF global = dialog.mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &press);
    QMouseEvent move(QEvent::MouseMove, local + QPointF(30, 15), global + QPointF(30, 15), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + QPointF(30, 15), global + QPointF(30, 15),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &release);
    EXPECT_EQ(dialog.pos(), start + QPoint(30, 15));

    dialog.SetDraggable(false);
    QCoreApplication::sendEvent(&dialog, &press);
    QCoreApplication::sendEvent(&dialog, &move);
    QCoreApplication::sendEvent(&dialog, &release);
    EXPECT_EQ(dialog.pos(), start + QPoint(30, 15));
}

}  // namespace
}  // namespace quenview
