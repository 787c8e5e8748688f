/*
 * Checks that localized returns the translation of a key, or the caller's default text when there
 * is none. The same lookup is tried over two routes: lookup installs a QTranslator on the
 * application itself, and installedTable goes through installLocalizableTable. Each row gives a
 * language, a key, a default and the expected text.
 */
#include "base/Localized.h"
#include "tests/support/TestMain.h"

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

class TestLocalized : public QObject
{
    Q_OBJECT

private slots:
    void lookup_data();
    void lookup();
    void installedTable_data();
    void installedTable();
};

void TestLocalized::lookup_data()
{
    QTest::addColumn<QString>("language"); // "" = no translation installed
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("defaultText");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing installed") << "" << QByteArray("HotkeyCopy") << "默认"
                                       << "默认";
    // The default is empty, so "Copy" can only have come from the table.
    QTest::newRow("english") << "en" << QByteArray("HotkeyCopy") << ""
                             << "Copy";
    QTest::newRow("chinese") << "zh_CN" << QByteArray("HotkeyCopy") << ""
                             << "复制";
    // The table is installed but lacks this key: the default comes back, not the key's name.
    QTest::newRow("untranslated key") << "en" << QByteArray("PromptNoSuchThing") << "好"
                                      << "好";
    // An empty default is returned as it is; it does not make the key's name appear instead.
    QTest::newRow("empty default") << "en" << QByteArray("HotkeyNoSuchThing") << ""
                                   << "";
}

void TestLocalized::lookup()
{
    QFETCH(QString, language);
    QFETCH(QByteArray, key);
    QFETCH(QString, defaultText);
    QFETCH(QString, expected);

    // Declared outside the branch so that it is still alive during the lookup: installTranslator
    // does not take ownership.
    QTranslator translator;
    if (!language.isEmpty()) {
        QVERIFY(translator.load(QStringLiteral(":/i18n/presenter_%1.qm").arg(language)));
        QCoreApplication::installTranslator(&translator);
    }
    QCOMPARE(Presenter::localized(key.constData(), defaultText), expected);
    // Keeps one row's language out of the next. Where no language was given the translator was
    // never installed, and removing it does nothing.
    QCoreApplication::removeTranslator(&translator);
}

void TestLocalized::installedTable_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("defaultText");
    QTest::addColumn<QString>("expected");

    // English texts that read like their keys are translations all the same.
    QTest::newRow("Quit") << "en" << QByteArray("Quit") << "退出"
                          << "Quit";
    // Key and translation are the same word and the default is Chinese. A lookup that took a
    // result equal to the key for a missing entry would return the default and fail here.
    QTest::newRow("Warning") << "en" << QByteArray("Warning") << "警告"
                             << "Warning";
    QTest::newRow("other english") << "en" << QByteArray("HotkeyCopy") << ""
                                   << "Copy";
    QTest::newRow("untranslated key") << "en" << QByteArray("PromptNoSuchThing") << "好"
                                      << "好";
    QTest::newRow("package manager, english")
        << "en" << QByteArray("PromptPackageManager") << "此安装的更新由软件包管理器提供"
        << "Updates for this installation come from your package manager";
    // Default and expected text are identical, so this row holds whether the text comes from the
    // table or from the default. The English row above is the one that proves a lookup.
    QTest::newRow("package manager, chinese")
        << "zh_CN" << QByteArray("PromptPackageManager") << "此安装的更新由软件包管理器提供"
        << "此安装的更新由软件包管理器提供";
    QTest::newRow("disk full, english")
        << "en" << QByteArray("PromptDiskFull") << "磁盘空间不足，软件升级失败"
        << "Not enough disk space; the update failed.";
    QTest::newRow("disk full, chinese")
        << "zh_CN" << QByteArray("PromptDiskFull") << "磁盘空间不足，软件升级失败"
        << "磁盘空间不足，软件升级失败";
    // As with the other Chinese rows, the default is itself the expected text; what must not
    // appear is the key or the English word.
    QTest::newRow("chinese default kept") << "zh_CN" << QByteArray("Quit") << "退出"
                                          << "退出";
}

void TestLocalized::installedTable()
{
    QFETCH(QString, language);
    QFETCH(QByteArray, key);
    QFETCH(QString, defaultText);
    QFETCH(QString, expected);
    // Nothing removes the table after a row. The rows go from English to Chinese and back, so the
    // table installed last has to win over the earlier ones: "disk full, english" runs straight
    // after a Chinese row.
    QVERIFY(Presenter::installLocalizableTable(QStringLiteral(":/i18n/presenter_%1.qm").arg(language)));
    QCOMPARE(Presenter::localized(key.constData(), defaultText), expected);
}

PRESENTER_TEST_GUILESS_MAIN(TestLocalized)
#include "tst_localized.moc"
