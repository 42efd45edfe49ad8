#include "quenview/ui/resources.h"

#include <array>
#include <initializer_list>

namespace quenview {
namespace {

struct IconResource {
    int id;
    const char* stem;
    std::initializer_list<int> sizes;
};

const std::array<IconResource, 4> kIcons{{
    {kIconApp, "app", {16, 24, 32, 48, 64, 128, 256}},
    {kIconCheck, "check", {16, 32}},
    {kIconEmpty, "empty", {16, 32}},
    {kIconNoEntry, "noentry", {16, 32}},
}};

}  // namespace

QIcon LoadIconResource(int id) {
    QIcon icon;
    for (const IconResource& entry : kIcons) {
        if (entry.id != id) {
            continue;
        }
        for (int size : entry.sizes) {
            icon.addFile(
                QStringLiteral(":/quenview/images/%1_%2.png").arg(QLatin1String(entry.stem)).arg(size),
                QSize(size, size));
        }
    }
    return icon;
}

QString BitmapResourcePath(int id) {
    if (id == kBitmapBackground) {
        return QStringLiteral(":/quenview/images/background.png");
    }
    return {};
}

}  // namespace quenview
