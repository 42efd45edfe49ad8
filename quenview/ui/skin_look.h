#pragma once
// Colours, fonts and skin settings of the main dialog.
#include <QColor>
#include <QString>

#include "quenview/version_text.h"

namespace quenview::look {

inline const QColor kLabelGrey(210, 210, 210);
inline const QColor kDimGrey(120, 120, 120);
inline const QColor kCaptionGrey(191, 191, 191);
inline const QColor kWhite(255, 255, 255);
inline const QColor kColorKey(0, 255, 0);  // pixels of this colour are see-through

inline const QString kFace = QStringLiteral("Courier New");
inline constexpr int kTemplatePoints = 8;  // the dialogs' font
inline constexpr int kCaptionPoints = 9;
inline constexpr int kHighlightPoints = 10;

inline const QString kMainCaption = QString::fromLatin1(kMainCaptionText);
inline const QString kRescanWaiting = QStringLiteral("Rescan Device, Waiting ...");

}  // namespace quenview::look
