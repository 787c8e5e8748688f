#include "base/InstallLayout.h"
#include "tests/support/TestMain.h"

#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Presenter;

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installedFile_data();
    void installedFile();
    void nothingElseInstalled();
    void iconSizes_data();
    void iconSizes();
    void udevReadsRules_data();
    void udevReadsRules();

private:
    static QStringList expectedFiles();

    QTemporaryDir m_prefix;
    QStringList m_installed;
};

QStringList TestInstall::expectedFiles()
{
    QStringList files = {
        QStringLiteral("bin/presenter"),
        QStringLiteral("share/applications/presenter.desktop"),
        QStringLiteral("share/icons/hicolor/scalable/apps/presenter.svg"),
        QStringLiteral("lib/udev/rules.d/70-presenter.rules"),
    };
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        files << QStringLiteral("share/icons/hicolor/%1x%1/apps/presenter.png").arg(size);
    return files;
}

void TestInstall::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(PRESENTER_CMAKE),
        {QStringLiteral("--install"), QStringLiteral(PRESENTER_BUILD_DIR), QStringLiteral("--prefix"),
            m_prefix.path()});
    QVERIFY(install.waitForFinished(60000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
        install.readAll().constData());

    QDirIterator it(m_prefix.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        m_installed << QDir(m_prefix.path()).relativeFilePath(it.next());
    m_installed.sort();
}

void TestInstall::installedFile_data()
{
    QTest::addColumn<QString>("path");
    for (const QString &path : expectedFiles())
        QTest::newRow(qPrintable(path)) << path;
}

void TestInstall::installedFile()
{
    QFETCH(QString, path);
    QVERIFY2(m_installed.contains(path), qPrintable(m_installed.join(u'\n')));
    QVERIFY(QFileInfo(m_prefix.filePath(path)).size() > 0);
}

void TestInstall::nothingElseInstalled()
{
    QStringList extra = m_installed;
    for (const QString &path : expectedFiles())
        extra.removeAll(path);
    // The release archive's marker makes a bundle; an install is none.
    QVERIFY2(extra.isEmpty(), qPrintable(extra.join(u'\n')));
}

void TestInstall::iconSizes_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        QTest::addRow("%d", size) << size;
}

void TestInstall::iconSizes()
{
    QFETCH(int, size);
    const QImage icon(
        m_prefix.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps/presenter.png").arg(size)));
    QCOMPARE(icon.size(), QSize(size, size));
    // Drawn, not blank: the centre is opaque, the rounded corner clear.
    QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
}

void TestInstall::udevReadsRules_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("read");
    QTest::newRow("package") << QStringLiteral("/usr/lib/udev/rules.d/70-presenter.rules") << true;
    QTest::newRow("local prefix") << QStringLiteral("/usr/local/lib/udev/rules.d/70-presenter.rules") << true;
    QTest::newRow("administrator") << QStringLiteral("/etc/udev/rules.d/70-presenter.rules") << true;
    QTest::newRow("archive") << QStringLiteral(
        "/home/u/Applications/Presenter/lib/udev/rules.d/70-presenter.rules")
                             << false;
    QTest::newRow("other prefix") << QStringLiteral("/opt/presenter/lib/udev/rules.d/70-presenter.rules")
                                  << false;
}

void TestInstall::udevReadsRules()
{
    QFETCH(QString, path);
    QFETCH(bool, read);
    QCOMPARE(InstallLayout::udevReadsRulesAt(path), read);
}

PRESENTER_TEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
