// The application: the first scan in the window, the three string tables.
#include <gtest/gtest.h>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include "quenview/ui/drive_info_dlg.h"
#include "quenview/ui/drive_text.h"
#include "quenview/ui/string_table.h"
#include "quenview/ui/translations.h"
#include "quenview/ui/viewer_app.h"
#include "tests/quenview/ui/viewer_fixture.h"
#include "tests/support/borrowed_machine.h"

namespace qtest {
namespace {

TEST(ViewerApp, TheDialogScansOnceItRunsAndEndsWhenItCloses) {
    ViewerFixture viewer;
    viewer.AddDrive("E");
    viewer.AddDrive("G");
    quenview::ViewerApp app(std::make_unique<testsupport::BorrowedMachine>(viewer.machine()));
    int listedAtStart = -1;
    bool scanningAtStart = false;
    app.SetDialogHook([&](quenview::DriveInfoDlg& dialog) {
        scanningAtStart = dialog.Scanning();
        // The scan ends on the window's own timer, in the running event loop.
        auto* poll = new QTimer(&dialog);
        QObject::connect(poll, &QTimer::timeout, &dialog, [&dialog, &listedAtStart] {
            if (!dialog.Scanning()) {
                listedAtStart = dialog.DriveList()->count();
                dialog.reject();
            }
        });
        poll->start(10);
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(scanningAtStart);
    EXPECT_EQ(listedAtStart, 2);
    ASSERT_NE(app.Table(), nullptr);
    EXPECT_EQ(app.Table()->driveCount, 2);
}

TEST(Translations, LocaleChoosesTheStringTable) {
    const struct {
        const char* locale;
        const char* name;
    } cases[] = {
        {"en_US", "quenview_en"},    {"de_DE", "quenview_en"},    {"zh_TW", "quenview_zh_TW"},
        {"zh_HK", "quenview_zh_TW"}, {"zh_CN", "quenview_zh_CN"}, {"zh_SG", "quenview_zh_CN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quenview::TranslationNameFor(QLocale(QString::fromLatin1(c.locale))).toStdString(), c.name)
            << c.locale;
    }
}

QString StringIn(const char* locale, int id) {
    QTranslator translator;
    EXPECT_TRUE(quenview::LoadTranslation(translator, QLocale(QString::fromLatin1(locale)))) << locale;
    QCoreApplication::installTranslator(&translator);
    QString text = quenview::LoadString(id);
    QCoreApplication::removeTranslator(&translator);
    return text;
}

TEST(Translations, StringsOfTheThreeTables) {
    EXPECT_EQ(StringIn("en_US", 111), QStringLiteral("[ Prescan option ]"));
    EXPECT_EQ(StringIn("en_US", 101), QStringLiteral("&About Quenview..."));
    EXPECT_EQ(StringIn("zh_TW", 102), QStringLiteral("測試裝置列表 :"));
    EXPECT_EQ(StringIn("zh_TW", 115), QStringLiteral("中 Medium "));  // ends in one space
    EXPECT_EQ(StringIn("zh_TW", 116), QStringLiteral("高 High "));
    EXPECT_EQ(StringIn("zh_TW", 104), QStringLiteral("Rebuild BAD blk TBL before initial"));
    EXPECT_EQ(StringIn("zh_CN", 104), QStringLiteral("低格+开卡"));
    EXPECT_EQ(StringIn("zh_CN", 120), QStringLiteral("SN号"));
    EXPECT_EQ(StringIn("zh_CN", 115), QStringLiteral("中 Medium"));
    EXPECT_EQ(quenview::LoadString(999), QString());
}

TEST(Translations, TextsOfOurOwnAreInTheThreeTables) {
    const struct {
        const char* locale;
        const char* unknown;
        const char* hidden;
        const char* unopened;
        const char* noUsableLine;
    } cases[] = {
        {"en_US", "Unknown (7)", "Not on a mapped port, not listed: 2", "Cannot open, not listed: /dev/sg1",
         "a.pcf has no usable line; each line reads \"PortIndex:N MapPortIndex:M\" with N from 0 to 15. The "
         "port "
         "map was not changed."},
        {"zh_TW", "未知 (7)", "不在已選連接埠上，未列出: 2", "無法開啟，未列出: /dev/sg1",
         "a.pcf 中沒有可用的行；每行應為 \"PortIndex:N MapPortIndex:M\"，N 為 0 到 15。連接埠對應未變更。"},
        {"zh_CN", "未知 (7)", "不在已选端口上，未列出: 2", "无法打开，未列出: /dev/sg1",
         "a.pcf 中没有可用的行；每行应为 \"PortIndex:N MapPortIndex:M\"，N 为 0 到 15。端口映射未更改。"},
    };
    for (const auto& c : cases) {
        QTranslator translator;
        ASSERT_TRUE(quenview::LoadTranslation(translator, QLocale(QString::fromLatin1(c.locale))));
        QCoreApplication::installTranslator(&translator);
        EXPECT_EQ(quenview::RwCycleText(7), QString::fromUtf8(c.unknown)) << c.locale;
        EXPECT_EQ(quenview::LoadString(quenview::kStrHiddenDrives).arg(2), QString::fromUtf8(c.hidden))
            << c.locale;
        EXPECT_EQ(quenview::LoadString(quenview::kStrUnopenedNodes).arg(QStringLiteral("/dev/sg1")),
                  QString::fromUtf8(c.unopened))
            << c.locale;
        EXPECT_EQ(quenview::LoadString(quenview::kStrNoUsableLine).arg(QStringLiteral("a.pcf")),
                  QString::fromUtf8(c.noUsableLine))
            << c.locale;
        QCoreApplication::removeTranslator(&translator);
    }
}

TEST(Translations, MainDialogLoadsTheLocalizedTexts) {
    QTranslator translator;
    ASSERT_TRUE(quenview::LoadTranslation(translator, QLocale(QStringLiteral("zh_CN"))));
    QCoreApplication::installTranslator(&translator);
    ViewerFixture viewer;
    viewer.Open();
    EXPECT_EQ(viewer.Text(1000), QStringLiteral("测试装置列表 :"));
    EXPECT_EQ(viewer.Text(1061), QStringLiteral("低 Low"));
    EXPECT_EQ(viewer.Text(1036), QStringLiteral("Flash ID"));  // not in the table: template text
    QCoreApplication::removeTranslator(&translator);
}

}  // namespace
}  // namespace qtest
