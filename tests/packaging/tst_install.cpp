/*
 * Installs the build folder into a temporary prefix and checks the resulting files, then has cpack
 * make a Debian package from the same build folder and checks its contents, name, dependencies and
 * scripts. initTestCase() runs first and fills m_prefix and m_installed, which the tests of the
 * installed tree read. The package is made on first demand by buildDebianPackage(), whose outcome
 * stays in m_package or m_packageError for later tests. expectedFiles() is the one list that both
 * the tree and the package are held against. udevReadsRules() uses neither and only checks path
 * rules.
 */
#include "base/InstallLayout.h"
#include "base/Version.h"
#include "tests/support/TestMain.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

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
    void desktopEntry_data();
    void desktopEntry();
    void manPageCoversHelp();
    void helpGuide_data();
    void helpGuide();
    void debianPackage();
    void packageNamesAgree();
    void debianDepends_data();
    void debianDepends();
    void debianScripts_data();
    void debianScripts();
    void udevReadsRules_data();
    void udevReadsRules();

private:
    static QStringList expectedFiles();

    // Builds the Debian package once, into a folder of the test's own;
    // false without the Debian tools (m_packageError stays empty) or when
    // cpack failed (m_packageError says how).
    bool buildDebianPackage();
    static QByteArray run(const QString &program, const QStringList &arguments, bool *ok = nullptr);

    // Lives as long as the test object, so the installed files are there for each test function
    // and are deleted at the end.
    QTemporaryDir m_prefix;
    // Paths relative to m_prefix, sorted; filled once by initTestCase() and only read afterwards.
    QStringList m_installed;
    // Kept apart from m_prefix and used for cpack's output alone, so that the *.deb files counted
    // here come from this run.
    QTemporaryDir m_packageDir;
    // Full path of the .deb; empty until a build has succeeded.
    QString m_package;
    // At most one of m_package and this is set, and either one ends further build attempts.
    QString m_packageError;
};

// The tests of the package: without the Debian tools they are skipped (a
// failure in CI); a cpack that fails fails them.
#define REQUIRE_DEBIAN_PACKAGE()                                                                             \
    do {                                                                                                     \
        if (!buildDebianPackage()) {                                                                         \
            if (m_packageError.isEmpty())                                                                    \
                PRESENTER_MISSING_TOOL(                                                                      \
                    "dpkg-deb and dpkg-shlibdeps (Debian package dpkg-dev) are not installed");              \
            QFAIL(qPrintable(m_packageError));                                                               \
        }                                                                                                    \
    } while (false)

// Paths are relative to the install prefix. installedFile() makes a row of each,
// nothingElseInstalled() strikes them from what was found, and debianPackage() puts ./usr/ in
// front. A file added to the install rules therefore has to be added here too, or the last two
// fail.
QStringList TestInstall::expectedFiles()
{
    QStringList files = {
        QStringLiteral("bin/presenter"),
        QStringLiteral("share/applications/presenter.desktop"),
        QStringLiteral("share/icons/hicolor/scalable/apps/presenter.svg"),
        QStringLiteral("share/dbus-1/interfaces/io.github.presenter.Presenter.xml"),
        QStringLiteral("lib/udev/rules.d/70-presenter.rules"),
        QStringLiteral("share/man/man1/presenter.1.gz"),
        QStringLiteral("share/doc/presenter/copyright"),
        QStringLiteral("share/doc/presenter/changelog.gz"),
        QStringLiteral("share/doc/presenter/presenter-guide-en.pdf"),
        QStringLiteral("share/doc/presenter/presenter-guide-zh_CN.pdf"),
    };
    // One arg() fills both places of %1, so 16 gives hicolor/16x16/apps. iconSizes_data() repeats
    // these sizes and has to change with them.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        files << QStringLiteral("share/icons/hicolor/%1x%1/apps/presenter.png").arg(size);
    return files;
}

// A failure here makes Qt Test skip the test functions, since none could rely on the prefix.
void TestInstall::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    QProcess install;
    // Brings stderr into readAll(), so that the failure message below shows why the install
    // stopped.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(PRESENTER_CMAKE),
        {QStringLiteral("--install"), QStringLiteral(PRESENTER_BUILD_DIR), QStringLiteral("--prefix"),
            m_prefix.path()});
    QVERIFY(install.waitForFinished(60000));
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
        install.readAll().constData());

    // Hidden files are listed as well, so that a stray dot file shows up in
    // nothingElseInstalled(). Folders are not listed, so an empty one goes unnoticed.
    QDirIterator it(m_prefix.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        m_installed << QDir(m_prefix.path()).relativeFilePath(it.next());
    // The iterator promises no order; sorting keeps the failure messages stable.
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
    // The name check alone would accept an empty file.
    QVERIFY(QFileInfo(m_prefix.filePath(path)).size() > 0);
}

// Works on a copy and removes each expected path; what is left was installed without being listed.
// installedFile() covers the other direction, a listed path that was not installed.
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
    // A file that cannot be read gives a null image of size 0x0, so this comparison ends the row
    // before pixel() is asked for a point that does not exist.
    QCOMPARE(icon.size(), QSize(size, size));
    // Drawn, not blank: the centre is opaque, the rounded corner clear.
    QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
}

void TestInstall::desktopEntry_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("type") << "Type"
                          << "Application";
    // Found on PATH and in the theme, wherever the prefix is.
    QTest::newRow("exec") << "Exec"
                          << "presenter";
    QTest::newRow("icon") << "Icon"
                          << "presenter";
    QTest::newRow("name") << "Name"
                          << "Presenter";
    QTest::newRow("Chinese name") << "Name[zh_CN]"
                                  << "数码翻页笔";
    // One main category: one place in the menu.
    QTest::newRow("menu") << "Categories"
                          << "Office;Presentation;";
}

// The menu entry starts the application in the desktop's language.
void TestInstall::desktopEntry()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFile file(m_prefix.filePath(QStringLiteral("share/applications/presenter.desktop")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // The group header has to be the very first line; a comment or blank line above it fails here.
    QCOMPARE(lines.value(0), QStringLiteral("[Desktop Entry]"));
    // Whole lines are compared: "Exec=presenter" is not met by a line with a full path or with
    // arguments after the name.
    QVERIFY2(lines.contains(key + u'=' + value), qPrintable(lines.join(u'\n')));
}

// Every option and verb the program's --help lists has its entry.
void TestInstall::manPageCoversHelp()
{
    // Starts the installed binary, not the one in the build folder, so it also has to run from the
    // prefix.
    QProcess help;
    help.start(m_prefix.filePath(QStringLiteral("bin/presenter")), {QStringLiteral("--help")});
    QVERIFY(help.waitForFinished(10000));
    const QString text = QString::fromUtf8(help.readAllStandardOutput());

    QProcess unpack;
    // With -dc gzip writes the page to stdout and leaves the installed file as it is.
    unpack.start(QStringLiteral("gzip"),
        {QStringLiteral("-dc"), m_prefix.filePath(QStringLiteral("share/man/man1/presenter.1.gz"))});
    QVERIFY(unpack.waitForFinished(10000));
    QString page = QString::fromUtf8(unpack.readAllStandardOutput());
    QVERIFY(page.startsWith(QLatin1String(".TH PRESENTER 1")));
    // Manual pages write a literal dash as \-, so \-\-command becomes --command, the spelling the
    // help text uses.
    page.replace(QLatin1String("\\-"), QLatin1String("-"));

    // Stops at the first character that is neither a small letter nor a dash: "--command=quit"
    // yields "--command".
    static const QRegularExpression option(QStringLiteral("--[a-z][a-z-]+"));
    int options = 0;
    for (auto it = option.globalMatch(text); it.hasNext(); ++options) {
        const QString name = it.next().captured();
        QVERIFY2(page.contains(name), qPrintable(name));
    }
    // Without output from --help the loop above would find nothing and pass; at least six matches
    // are demanded, repeated mentions included.
    QVERIFY(options > 5);
    // The verbs are looked for from the first "--command" on, so the same word earlier in the help
    // does not count. Unlike the options they are listed by hand, so a new verb has to be added
    // below.
    const qsizetype verbs = text.indexOf(QLatin1String("--command"));
    QVERIFY(verbs >= 0);
    for (const QString &verb :
        {QStringLiteral("settings"), QStringLiteral("black-screen"), QStringLiteral("screen-timer"),
            QStringLiteral("markup"), QStringLiteral("quit"), QStringLiteral("check-update"),
            QStringLiteral("timer-restart"), QStringLiteral("timer-pause"), QStringLiteral("timer-resume")}) {
        QVERIFY2(text.indexOf(verb, verbs) > 0, qPrintable(verb));
        // The bold macro has to stand before the verb; a mention in running text is not enough.
        QVERIFY2(page.contains(QStringLiteral(".B ") + verb), qPrintable(verb));
    }
}

// Answers stdout whatever happened and leaves stderr out, so that warnings do not mix with text
// that is parsed. A program that does not start, runs over a minute, crashes or exits with another
// code than 0 sets ok to false; a caller that passes no ok has to notice from the output.
QByteArray TestInstall::run(const QString &program, const QStringList &arguments, bool *ok)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

bool TestInstall::buildDebianPackage()
{
    // The first successful call pays for the build; later tests and data rows reuse its file.
    if (!m_package.isEmpty())
        return true;
    // A failed build is not repeated, as each attempt may take up to two minutes.
    if (!m_packageError.isEmpty())
        return false;
    // Leaves both members empty, which is how REQUIRE_DEBIAN_PACKAGE() tells missing tools from a
    // failed cpack.
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("dpkg-shlibdeps")).isEmpty())
        return false;
    // Takes the cpack beside the cmake that did the install, not whichever comes first on PATH.
    const QString cpack = QFileInfo(QStringLiteral(PRESENTER_CMAKE)).dir().filePath(QStringLiteral("cpack"));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(cpack,
        {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
            QStringLiteral(PRESENTER_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"),
            m_packageDir.path()});
    const bool finished = process.waitForFinished(120000);
    const QString output = QString::fromLocal8Bit(process.readAll());
    const QStringList debs = QDir(m_packageDir.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    // Exactly one package has to come out: with none, first() would have nothing to answer, and
    // with several the choice would be arbitrary. The message set otherwise is never empty, even
    // when cpack printed nothing, so the failure is remembered as one.
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
        && debs.size() == 1)
        m_package = QDir(m_packageDir.path()).filePath(debs.first());
    else
        m_packageError = QStringLiteral("cpack -G DEB failed (status %1, %2 packages):\n%3")
                             .arg(process.exitCode())
                             .arg(debs.size())
                             .arg(output);
    return !m_package.isEmpty();
}

// The package holds the install tree under /usr and nothing else: no
// bundle marker, no build folder.
void TestInstall::debianPackage()
{
    // This has to be a macro: the return inside QFAIL() must leave this function, not a helper.
    REQUIRE_DEBIAN_PACKAGE();
    bool ok = false;
    const QString listing
        = QString::fromUtf8(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_package}, &ok));
    QVERIFY(ok);
    QStringList files;
    for (const QString &line : listing.split(u'\n', Qt::SkipEmptyParts)) {
        // The listing looks like that of tar: a leading dash marks a regular file, so folders and
        // links drop out. The last field is the path, for example ./usr/bin/presenter, which holds
        // as long as no path contains a space.
        if (line.startsWith(u'-'))
            files << line.section(u' ', -1);
    }
    files.sort();
    QStringList expected;
    for (const QString &path : expectedFiles())
        expected << QStringLiteral("./usr/") + path;
    expected.sort();
    // Both lists are sorted, so a missing, an extra or a doubled file each makes them differ.
    QCOMPARE(files, expected);
    // Files belong to root even when an ordinary user builds the package.
    QVERIFY(listing.contains(QLatin1String("-rwxr-xr-x root/root")));
}

// The Debian package and the release archive carry the same version, the
// running one, in their names.
void TestInstall::packageNamesAgree()
{
    // A failed cpack only skips this test, since debianPackage() already fails on it.
    if (!buildDebianPackage())
        QSKIP("no dpkg-deb and dpkg-shlibdeps, or cpack failed");
    QFile config(QStringLiteral(PRESENTER_BUILD_DIR "/CPackConfig.cmake"));
    QVERIFY(config.open(QIODevice::ReadOnly));
    // Captures what stands between "presenter-" and "-linux-": a name such as
    // presenter-1.2.0-linux-x86_64 gives 1.2.0.
    static const QRegularExpression archiveName(
        QStringLiteral("set\\(CPACK_PACKAGE_FILE_NAME \"presenter-([^\"]+)-linux-[^\"]+\"\\)"));
    const QRegularExpressionMatch archive = archiveName.match(QString::fromUtf8(config.readAll()));
    QVERIFY(archive.hasMatch());
    const QString deb = QFileInfo(m_package).fileName();
    // The underscore after the version closes it off, so 1.2 does not pass for a package named
    // presenter_1.2.0_amd64.deb.
    QVERIFY2(deb.startsWith(QStringLiteral("presenter_%1_").arg(archive.captured(1))),
        qPrintable(deb + QStringLiteral(" against ") + archive.captured(0)));
    QCOMPARE(archive.captured(1), runningVersion());
}

void TestInstall::debianDepends_data()
{
    QTest::addColumn<QString>("library");
    for (const char *package : {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6",
             "libqt6network6", "libqt6multimedia6", "libudev1", "libx11-6", "libxcb1"})
        QTest::newRow(package) << QString::fromLatin1(package);
    // No library links it: the plugin that reads the TIFF logo cache.
    QTest::newRow("qt6-image-formats-plugins") << "qt6-image-formats-plugins";
}

// Found by dpkg-shlibdeps from what the binary links, with versions, and
// the plugins the program loads.
void TestInstall::debianDepends()
{
    QFETCH(QString, library);
    REQUIRE_DEBIAN_PACKAGE();
    // No ok is passed: if dpkg-deb fails the text is empty and the lookup below fails.
    const QString depends = QString::fromUtf8(
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_package, QStringLiteral("Depends")})
            .trimmed());
    const QStringList entries = depends.split(QStringLiteral(", "));
    // Compares the whole name before the first space, so "libc6 (>= 2.34)" counts as libc6, while
    // libqt6gui6 is not found in a longer name that merely starts with it.
    const auto entry = std::find_if(entries.begin(), entries.end(),
        [&](const QString &each) { return each.section(u' ', 0, 0) == library; });
    QVERIFY2(entry != entries.end(), qPrintable(depends));
}

void TestInstall::debianScripts_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("install") << QStringLiteral("postinst");
    QTest::newRow("removal") << QStringLiteral("postrm");
}

// udev applies the rule at once, on install and on removal alike.
void TestInstall::debianScripts()
{
    QFETCH(QString, script);
    REQUIRE_DEBIAN_PACKAGE();
    QTemporaryDir control;
    bool ok = false;
    // Unpacks the control files, with their modes, into a DEBIAN folder that is fresh for each
    // row.
    run(QStringLiteral("dpkg-deb"),
        {QStringLiteral("-e"), m_package, control.filePath(QStringLiteral("DEBIAN"))}, &ok);
    QVERIFY(ok);
    QFile file(control.filePath(QStringLiteral("DEBIAN/") + script));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // dpkg executes the script itself, so the mode bit matters as much as the text.
    QVERIFY(file.permissions() & QFileDevice::ExeOwner);
    const QString body = QString::fromUtf8(file.readAll());
    QVERIFY(body.startsWith(QLatin1String("#!/bin/sh\n")));
    // The reload makes udev read the changed rules; the trigger below applies them to hidraw
    // devices that are already plugged in.
    QVERIFY(body.contains(QLatin1String("udevadm control --reload-rules")));
    QVERIFY(body.contains(QLatin1String("udevadm trigger --action=change --subsystem-match=hidraw")));
    // A machine without udev running (a container, a chroot) still installs.
    QVERIFY(body.contains(QLatin1String("[ -d /run/udev ]")));
}

void TestInstall::helpGuide_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << QStringLiteral("en");
    QTest::newRow("Chinese") << QStringLiteral("zh_CN");
}

// A PDF of six pages (start, scenes, black screen and markup, keys and
// settings, files, troubleshooting) with its fonts embedded, so that it
// reads the same on a machine without them.
void TestInstall::helpGuide()
{
    QFETCH(QString, language);
    QFile file(m_prefix.filePath(QStringLiteral("share/doc/presenter/presenter-guide-%1.pdf").arg(language)));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    QVERIFY(pdf.startsWith("%PDF-"));
    // A file cut short lacks this end mark; trimmed() allows for a line break after it.
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    // The lookahead keeps "/Type /Pages", the node of the page tree, from being counted as a page.
    // The search runs over the raw bytes, so it relies on page objects that are not compressed.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    QCOMPARE(QString::fromLatin1(pdf).count(page), 6);
    // The key under which a PDF holds an embedded TrueType font.
    QVERIFY(pdf.contains("/FontFile2"));
    // Pictures and text, not empty pages.
    QVERIFY(pdf.size() > 20000);
}

void TestInstall::udevReadsRules_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("read");
    // True stands for folders udev searches for rules; a copy under a home folder or /opt lies
    // outside them and has no effect there.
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

// The moc file is included below because the class with Q_OBJECT is defined in this .cpp, and it
// has to follow that definition.
PRESENTER_TEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
