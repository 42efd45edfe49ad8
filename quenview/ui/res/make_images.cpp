// Draws the viewer's pictures at build time: the dialog background, the application icon in
// several sizes, the check mark, the empty icon and the no-entry sign. No text is drawn, so no
// font or display is needed.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <string>
#include <vector>

namespace {

QImage NewIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// 708 x 471, dark blue at the top left turning lighter towards the bottom right, with a soft
// lighter band behind the drive list. The key colour (pure green) never occurs.
QImage Background() {
    QImage image(708, 471, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient base(0, 0, 300, 471);
    base.setColorAt(0.0, QColor(0, 48, 91));
    base.setColorAt(0.55, QColor(6, 62, 116));
    base.setColorAt(1.0, QColor(14, 82, 146));
    p.fillRect(image.rect(), base);
    QLinearGradient band(0, 0, 0, 60);
    band.setColorAt(0.0, QColor(255, 255, 255, 28));
    band.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(QRect(0, 0, 708, 60), band);
    QRadialGradient glow(600, 420, 360);
    glow.setColorAt(0.0, QColor(40, 120, 200, 60));
    glow.setColorAt(1.0, QColor(40, 120, 200, 0));
    p.fillRect(image.rect(), glow);
    return image;
}

// A white flash drive on a blue rounded square.
QImage AppIcon(int size) {
    QImage image = NewIcon(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    QLinearGradient fill(0, 0, 0, s);
    fill.setColorAt(0, QColor(40, 120, 210));
    fill.setColorAt(1, QColor(0, 48, 91));
    p.setBrush(fill);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.18, s * 0.18);
    p.setBrush(QColor(235, 240, 245));
    p.drawRoundedRect(QRectF(s * 0.30, s * 0.38, s * 0.40, s * 0.50), s * 0.06, s * 0.06);
    p.setBrush(QColor(190, 200, 210));
    p.drawRect(QRectF(s * 0.36, s * 0.14, s * 0.28, s * 0.24));
    p.setBrush(QColor(0, 48, 91));
    p.drawRect(QRectF(s * 0.41, s * 0.20, s * 0.06, s * 0.06));
    p.drawRect(QRectF(s * 0.53, s * 0.20, s * 0.06, s * 0.06));
    return image;
}

QImage CheckMark(int size) {
    QImage image = NewIcon(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    QPainterPath tick;
    tick.moveTo(s * 0.16, s * 0.52);
    tick.lineTo(s * 0.40, s * 0.76);
    tick.lineTo(s * 0.86, s * 0.22);
    p.setPen(QPen(QColor(0, 90, 0), s * 0.24, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    p.setPen(QPen(QColor(40, 220, 40), s * 0.15, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    return image;
}

QImage NoEntry(int size) {
    QImage image = NewIcon(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    p.setPen(QPen(QColor(120, 0, 0), s * 0.06));
    p.setBrush(QColor(220, 20, 20));
    p.drawEllipse(QRectF(s * 0.05, s * 0.05, s * 0.90, s * 0.90));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(s * 0.22, s * 0.41, s * 0.56, s * 0.18));
    return image;
}

bool Save(const QImage& image, const std::string& dir, const std::string& name) {
    const std::string path = dir + "/" + name;
    if (!image.save(QString::fromStdString(path), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

void PutLittle(QByteArray& out, unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// The Windows program's icon: one .ico holding every size as PNG data, as Windows reads it since
// Vista. A size of 256 is stored as 0.
bool SaveIcon(const std::vector<int>& sizes, const std::string& dir, const std::string& name) {
    std::vector<QByteArray> pngs;
    for (int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!AppIcon(size).save(&buffer, "PNG")) {
            std::fprintf(stderr, "cannot draw the %d-pixel icon\n", size);
            return false;
        }
        pngs.push_back(png);
    }
    QByteArray ico;
    PutLittle(ico, 0, 2);
    PutLittle(ico, 1, 2);  // an icon, not a cursor
    PutLittle(ico, static_cast<unsigned>(sizes.size()), 2);
    unsigned offset = 6 + 16 * static_cast<unsigned>(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const unsigned side = sizes[i] >= 256 ? 0 : static_cast<unsigned>(sizes[i]);
        PutLittle(ico, side, 1);
        PutLittle(ico, side, 1);
        PutLittle(ico, 0, 2);   // no palette, reserved
        PutLittle(ico, 1, 2);   // planes
        PutLittle(ico, 32, 2);  // bits per pixel
        PutLittle(ico, static_cast<unsigned>(pngs[i].size()), 4);
        PutLittle(ico, offset, 4);
        offset += static_cast<unsigned>(pngs[i].size());
    }
    for (const QByteArray& png : pngs) {
        ico.append(png);
    }
    const std::string path = dir + "/" + name;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(ico) != ico.size() || !file.flush()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = Save(Background(), dir, "background.png");
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        ok = Save(AppIcon(size), dir, "app_" + std::to_string(size) + ".png") && ok;
    }
    ok = SaveIcon({16, 24, 32, 48, 64, 128, 256}, dir, "app.ico") && ok;
    for (int size : {16, 32}) {
        const std::string suffix = "_" + std::to_string(size) + ".png";
        ok = Save(CheckMark(size), dir, "check" + suffix) && ok;
        ok = Save(NewIcon(size), dir, "empty" + suffix) && ok;
        ok = Save(NoEntry(size), dir, "noentry" + suffix) && ok;
    }
    return ok ? 0 : 1;
}
