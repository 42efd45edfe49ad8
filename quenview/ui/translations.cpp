#include "quenview/ui/translations.h"

#include <QTranslator>

namespace quenview {

QString TranslationNameFor(const QLocale& locale) {
    if (locale.language() != QLocale::Chinese) {
        return QStringLiteral("quenview_en");
    }
    const bool traditional = locale.script() == QLocale::TraditionalChineseScript ||
                             locale.territory() == QLocale::Taiwan ||
                             locale.territory() == QLocale::HongKong || locale.territory() == QLocale::Macao;
    return traditional ? QStringLiteral("quenview_zh_TW") : QStringLiteral("quenview_zh_CN");
}

bool LoadTranslation(QTranslator& translator, const QLocale& locale) {
    return translator.load(TranslationNameFor(locale), QStringLiteral(":/quenview/i18n"));
}

}  // namespace quenview
