#pragma once
// Chooses the interface language from the user's locale: Traditional Chinese, Simplified Chinese
// or English, like the resource loader's choice among the three string tables.
#include <QLocale>
#include <QString>

class QTranslator;

namespace quenview {

// Base name of the compiled translation for a locale: "quenview_zh_TW", "quenview_zh_CN" or
// "quenview_en".
QString TranslationNameFor(const QLocale& locale);

// Loads the translation for `locale` into `translator` from the program's resources.
bool LoadTranslation(QTranslator& translator, const QLocale& locale);

}  // namespace quenview
