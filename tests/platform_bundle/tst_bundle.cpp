#include "platform/bundle/ApplicationBundle.h"
#include "platform/bundle/BundleInstaller.h"
#include "platform/bundle/DiskImage.h"
#include "platform/desktop/MenuEntry.h"

#include "ArchiveWriter.h"
#include "tests/support/BundleFolder.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Presenter;
using Testing::makeBundle;

Q_DECLARE_METATYPE(QList<ArchiveEntry>)

// The release archive attached by extraction, the bundles it holds and the
// swap that installs one, in a throwaway home.
class BundleTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void entryNames_data();
    void entryNames();
    void linkTargets_data();
    void linkTargets();
    void attach();
    void attachWithoutPrivateFolder();
    void attachRefuses_data();
    void attachRefuses();
    void sizeLimit();
    void runningBundle();
    void installFresh();
    void installSwaps();
    void installFailures_data();
    void installFailures();
    void removeOnlyBundles();
    void menuEntry_data();
    void menuEntry();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Makes a bundle folder on disk with this program text.
    QStringList leftovers(const QString &folder) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void BundleTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("HOME", m_dir->path().toUtf8());
    qputenv("XDG_DATA_HOME", path(QStringLiteral("data")).toUtf8());
    // A session's runtime folder: there, and private.
    QVERIFY(QDir().mkpath(path(QStringLiteral("runtime"))));
    QVERIFY(QFile::setPermissions(
        path(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", path(QStringLiteral("runtime")).toUtf8());
}

QStringList BundleTest::leftovers(const QString &folder) const
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

void BundleTest::entryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "Presenter/bin/presenter" << true;
    QTest::newRow("dot prefix") << "./Presenter/bin" << true;
    QTest::newRow("dots inside names") << "Presenter/a..b/..c" << true;
    QTest::newRow("parent") << "../x" << false;
    QTest::newRow("parent inside") << "Presenter/../../x" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("only dots") << "./." << false;
}

void BundleTest::entryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(DiskImage::isSafeEntryName(name), safe);
}

void BundleTest::linkTargets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("safe");
    QTest::newRow("sibling") << "P/share/current"
                             << "../bin" << true;
    QTest::newRow("same folder") << "P/lib/libx.so"
                                 << "libx.so.1" << true;
    QTest::newRow("up to the top") << "P/a"
                                   << ".." << true;
    QTest::newRow("leaves the top") << "P/a"
                                    << "../.." << false;
    QTest::newRow("leaves and comes back") << "P/a"
                                           << "../../tmp/P/b" << false;
    QTest::newRow("absolute") << "P/a"
                              << "/usr/bin/presenter" << false;
    QTest::newRow("at the top") << "a"
                                << "../x" << false;
    QTest::newRow("empty") << "P/a"
                           << "" << false;
}

void BundleTest::linkTargets()
{
    QFETCH(QString, name);
    QFETCH(QString, target);
    QFETCH(bool, safe);
    QCOMPARE(DiskImage::isSafeLinkTarget(name, target), safe);
}

// With no private folder there is no mount point; an empty one must not
// name the working folder, which a failed attach would remove.
void BundleTest::attachWithoutPrivateFolder()
{
    const QString image = path(QStringLiteral("image.tar.gz"));
    QVERIFY(writeArchive(image, bundleEntries(QStringLiteral("Presenter"), "#!/bin/sh\necho new\n")));
    QCOMPARE(DiskImage::freshMountPoint(QString()), QString());
    const QString kept = path(QStringLiteral("work/kept.txt"));
    QVERIFY(QDir().mkpath(path(QStringLiteral("work"))));
    QFile file(kept);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(path(QStringLiteral("work"))));
    QString error;
    const bool attached = DiskImage::attach(image, QString(), &error);
    const bool detached = DiskImage::detach(QString());
    QDir::setCurrent(before);
    QVERIFY(!attached);
    QVERIFY(!detached);
    QCOMPARE(error, QStringLiteral("no private folder to extract into"));
    QVERIFY(QFileInfo::exists(kept));
}

void BundleTest::attach()
{
    const QString image = path(QStringLiteral("image.tar.gz"));
    QVERIFY(writeArchive(image, bundleEntries(QStringLiteral("Presenter"), "#!/bin/sh\necho new\n")));
    const QString mount = DiskImage::freshMountPoint(DiskImage::defaultMountParent());
    QVERIFY(mount.startsWith(path(QStringLiteral("runtime"))));
    QString error;
    QVERIFY2(DiskImage::attach(image, mount, &error), qPrintable(error));
    QCOMPARE(ApplicationBundle::bundlesIn(mount), QStringList{mount + QStringLiteral("/Presenter")});
    QVERIFY(QFileInfo(mount + QStringLiteral("/Presenter/share/current")).isSymLink());
    QCOMPARE(QFileInfo(mount).permissions() & (QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
    // A mount point in use is never extracted into again.
    QVERIFY(!DiskImage::attach(image, mount, &error));
    QVERIFY(QFileInfo::exists(mount + QStringLiteral("/Presenter")));
    QVERIFY(DiskImage::detach(mount));
    QVERIFY(!QFileInfo::exists(mount));
}

void BundleTest::attachRefuses_data()
{
    QTest::addColumn<QList<ArchiveEntry>>("entries");
    QTest::addColumn<QByteArray>("raw"); // bytes instead of an archive, when set
    const QList<ArchiveEntry> good = bundleEntries(QStringLiteral("Presenter"), "x");
    QTest::newRow("parent in a name")
        << (good + QList<ArchiveEntry>{{ArchiveEntry::File, "../x", "evil"}}) << QByteArray();
    QTest::newRow("absolute name") << (good
        + QList<ArchiveEntry>{{ArchiveEntry::File, "/tmp/presenter-evil", "e"}})
                                   << QByteArray();
    QTest::newRow("link leaving the folder")
        << (good + QList<ArchiveEntry>{{ArchiveEntry::Link, "Presenter/out", "../../.."}}) << QByteArray();
    QTest::newRow("absolute link") << (good
        + QList<ArchiveEntry>{{ArchiveEntry::Link, "Presenter/out", "/etc"}})
                                   << QByteArray();
    QTest::newRow("write through a link")
        << (QList<ArchiveEntry>{{ArchiveEntry::Link, "up", "."}, {ArchiveEntry::File, "up/../../x", "e"}})
        << QByteArray();
    QTest::newRow("hard link leaving")
        << (good + QList<ArchiveEntry>{{ArchiveEntry::HardLink, "Presenter/h", "../../etc/passwd"}})
        << QByteArray();
    QTest::newRow("pipe") << (good + QList<ArchiveEntry>{{ArchiveEntry::Fifo, "Presenter/fifo", {}}})
                          << QByteArray();
    QTest::newRow("garbage") << QList<ArchiveEntry>{}
                             << QByteArray("this is no archive at all, not even close\n");
    QTest::newRow("empty file") << QList<ArchiveEntry>{} << QByteArray("");
}

void BundleTest::attachRefuses()
{
    QFETCH(QList<ArchiveEntry>, entries);
    QFETCH(QByteArray, raw);
    const QString image = path(QStringLiteral("image.tar.gz"));
    if (entries.isEmpty()) {
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(raw);
    } else {
        QVERIFY(writeArchive(image, entries));
    }
    const QString mount = DiskImage::freshMountPoint(path(QStringLiteral("runtime")));
    QString error;
    QVERIFY(!DiskImage::attach(image, mount, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFileInfo::exists(mount));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("x"))));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/presenter-evil")));
}

void BundleTest::sizeLimit()
{
    const QString image = path(QStringLiteral("big.tar.gz"));
    QVERIFY(writeArchive(image,
        {{ArchiveEntry::File, "a", QByteArray(3000, 'a')},
            {ArchiveEntry::File, "b", QByteArray(3000, 'b')}}));
    const QString mount = DiskImage::freshMountPoint(path(QStringLiteral("runtime")));
    QString error;
    QVERIFY(!DiskImage::attach(image, mount, &error, {5000, 100}));
    QVERIFY(!QFileInfo::exists(mount));
    QVERIFY(!DiskImage::attach(image, mount, &error, {10000, 1}));
    QVERIFY2(DiskImage::attach(image, mount, &error, {10000, 100}), qPrintable(error));

    // A truncated archive fails as a whole.
    QFile file(image);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(file.size() / 2));
    file.close();
    const QString second = DiskImage::freshMountPoint(path(QStringLiteral("runtime")));
    QVERIFY(!DiskImage::attach(image, second, &error));
    QVERIFY(!QFileInfo::exists(second));
}

void BundleTest::runningBundle()
{
    const QString bundle = path(QStringLiteral("Applications/Presenter"));
    makeBundle(bundle, "x");
    QCOMPARE(ApplicationBundle::runningBundle(bundle + QStringLiteral("/bin/presenter")), bundle);
    QCOMPARE(ApplicationBundle::installPath(bundle), bundle);
    QCOMPARE(ApplicationBundle::installPath(QStringLiteral("/opt/Presenter-1.2")),
        path(QStringLiteral("Applications/Presenter-1.2")));

    // Without the marker it is a system install: no bundle.
    const QString system = path(QStringLiteral("usr"));
    QVERIFY(QDir().mkpath(system + QStringLiteral("/bin")));
    QFile exe(system + QStringLiteral("/bin/presenter"));
    QVERIFY(exe.open(QIODevice::WriteOnly));
    exe.close();
    QVERIFY(ApplicationBundle::runningBundle(exe.fileName()).isEmpty());
    QCOMPARE(ApplicationBundle::installPath({}), path(QStringLiteral("Applications/Presenter")));
}

void BundleTest::installFresh()
{
    const QString source = path(QStringLiteral("mount/Presenter"));
    makeBundle(source, "new");
    QVERIFY(QFile::link(QStringLiteral("bin/presenter"), source + QStringLiteral("/current")));
    const QString target = path(QStringLiteral("Applications/Presenter"));
    QString error;
    QVERIFY2(BundleInstaller::install(source, target, &error), qPrintable(error));
    QVERIFY(ApplicationBundle::isBundle(target));
    QCOMPARE(QFileInfo(target + QStringLiteral("/current")).symLinkTarget(),
        target + QStringLiteral("/bin/presenter"));
    QCOMPARE(leftovers(path(QStringLiteral("Applications"))), QStringList{"Presenter"});
}

void BundleTest::installSwaps()
{
    const QString source = path(QStringLiteral("mount/Presenter"));
    makeBundle(source, "new");
    const QString target = path(QStringLiteral("Applications/Presenter"));
    makeBundle(target, "old");
    QFile stale(target + QStringLiteral("/bin/only-in-old"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    QString error;
    QVERIFY2(BundleInstaller::install(source, target, &error), qPrintable(error));
    QFile exe(target + QStringLiteral("/bin/presenter"));
    QVERIFY(exe.open(QIODevice::ReadOnly));
    QCOMPARE(exe.readAll(), QByteArray("new"));
    QVERIFY(exe.permissions() & QFile::ExeOwner);
    QVERIFY(!stale.exists());
    QCOMPARE(leftovers(path(QStringLiteral("Applications"))), QStringList{"Presenter"});
}

void BundleTest::installFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("source is no bundle") << "nomarker";
    QTest::newRow("copy fails half-way") << "fifo";
    QTest::newRow("install path holds something else") << "foreign";
}

void BundleTest::installFailures()
{
    // Whatever fails, the old bundle stays as it was and nothing temporary
    // is left beside it.
    QFETCH(QString, fault);
    const QString source = path(QStringLiteral("mount/Presenter"));
    makeBundle(source, "new");
    const QString target = path(QStringLiteral("Applications/Presenter"));
    if (fault == u"foreign") {
        QVERIFY(QDir().mkpath(target + QStringLiteral("/documents")));
    } else {
        makeBundle(target, "old");
    }
    if (fault == u"nomarker")
        QVERIFY(QFile::remove(source + QStringLiteral("/presenter.bundle")));
    if (fault == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(source + QStringLiteral("/zz-pipe")).constData(), 0600), 0);
    QString error;
    QVERIFY(!BundleInstaller::install(source, target, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(leftovers(path(QStringLiteral("Applications"))), QStringList{"Presenter"});
    if (fault == u"foreign") {
        QVERIFY(QFileInfo::exists(target + QStringLiteral("/documents")));
    } else {
        QFile exe(target + QStringLiteral("/bin/presenter"));
        QVERIFY(exe.open(QIODevice::ReadOnly));
        QCOMPARE(exe.readAll(), QByteArray("old"));
    }
}

void BundleTest::removeOnlyBundles()
{
    const QString bundle = path(QStringLiteral("elsewhere/Presenter"));
    makeBundle(bundle, "x");
    const QString plain = path(QStringLiteral("usr"));
    QVERIFY(QDir().mkpath(plain + QStringLiteral("/bin")));
    QString error;
    QVERIFY(!BundleInstaller::removeBundle(plain, &error));
    QVERIFY(QFileInfo::exists(plain + QStringLiteral("/bin")));
    QVERIFY(BundleInstaller::removeBundle(bundle, &error));
    QVERIFY(!QFileInfo::exists(bundle));
}

void BundleTest::menuEntry_data()
{
    QTest::addColumn<QString>("executable");
    QTest::newRow("plain") << "/home/u/Applications/Presenter/bin/presenter";
    QTest::newRow("blanks") << "/home/u/My Apps/Presenter/bin/presenter";
    QTest::newRow("quotes, dollar, percent and backslash") << "/home/u/a\"b$c%d\\e/bin/presenter";
}

void BundleTest::menuEntry()
{
    QFETCH(QString, executable);
    const QString entry = MenuEntry::defaultPath();
    QCOMPARE(entry, path(QStringLiteral("data/applications/presenter.desktop")));
    QVERIFY(MenuEntry::write(entry, executable, {}));
    QCOMPARE(MenuEntry::executableOf(entry), executable);
    QCOMPARE(MenuEntry::execProgram(QStringLiteral("presenter --demo")), QStringLiteral("presenter"));
    QVERIFY(MenuEntry::executableOf(path(QStringLiteral("missing.desktop"))).isEmpty());
}

PRESENTER_TEST_GUILESS_MAIN(BundleTest)
#include "tst_bundle.moc"
