/*
 * Exercises the release path end to end on real files: an archive is extracted into a mount
 * folder, the bundles in it are found, and one is copied, tried and swapped into the install path.
 * Archives come from writeArchive and ready-made bundles from makeBundle, so a test can enter at
 * the stage it needs. The tests share no files: init builds a new temporary home and points the
 * environment at it, and the default paths under test are derived from those variables. Tests with
 * a _data partner run once per row. Most failure cases check both the reported reason and what is
 * left on disk.
 */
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
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Presenter;
using Testing::makeBundle;

// Lets a test row carry a whole archive listing: addColumn and QFETCH pass column values through
// Qt's meta-type system, so the list type has to be known there.
Q_DECLARE_METATYPE(QList<ArchiveEntry>)

// The release archive attached by extraction, the bundles it holds and the
// swap that installs one, in a throwaway home.
class BundleTest : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this slot before each test function and again before each data row, so rows do
    // not see one another's files. The slots ending in _data are not tests; they fill the table
    // for the slot of the same name.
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
    void hardLinksCount();
    void hardLinksOnSmallDisk();
    void freeSpace_data();
    void freeSpace();
    void copyBudget();
    void trial_data();
    void trial();
    void keepOldAndRestore();
    void leftoversCleared_data();
    void leftoversCleared();
    void menuEntry_data();
    void menuEntry();

private:
    // Gives an absolute path inside the current temporary home and creates nothing, so callers
    // make the folders they need. It dereferences m_dir and is therefore usable only after init
    // has run.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Makes a bundle folder on disk with this program text.
    QStringList leftovers(const QString &folder) const;

    // Owns the throwaway home. Replacing it in init destroys the previous QTemporaryDir, which
    // deletes that folder and its contents from disk.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Prepares a fresh home for the coming test or row. The variables stay set in this process until
// the next call overwrites them, so code that reads them during a test sees this folder and not
// the user's own home.
void BundleTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("HOME", m_dir->path().toUtf8());
    qputenv("XDG_DATA_HOME", path(QStringLiteral("data")).toUtf8());
    // A session's runtime folder: there, and private.
    QVERIFY(QDir().mkpath(path(QStringLiteral("runtime"))));
    // Owner-only access, mode 0700, is what a session's runtime folder has. The attach test relies
    // on DiskImage::defaultMountParent accepting this folder.
    QVERIFY(QFile::setPermissions(
        path(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", path(QStringLiteral("runtime")).toUtf8());
}

// Lists the names directly in the folder, so a test can compare against the exact set it expects
// and notice a stray temporary copy as well as a missing bundle.
QStringList BundleTest::leftovers(const QString &folder) const
{
    // The Hidden flag matters because the installer's working copies start with a dot. System adds
    // pipes, other special files and dangling links, which a plain listing would omit.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

void BundleTest::entryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "Presenter/bin/presenter" << true;
    QTest::newRow("dot prefix") << "./Presenter/bin" << true;
    // Only a path component that is exactly two dots means the parent; dots inside a longer name,
    // as in a..b or ..c, are ordinary characters and must not cause a refusal.
    QTest::newRow("dots inside names") << "Presenter/a..b/..c" << true;
    QTest::newRow("parent") << "../x" << false;
    // Counting depth shows why this is refused: Presenter gives 1, the first parent step 0, the
    // second -1, which is above the extraction folder.
    QTest::newRow("parent inside") << "Presenter/../../x" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("empty") << "" << false;
    // Made up only of current-folder components, so like the empty string it names no entry at
    // all.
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
    // A target is judged from the folder that holds the link: P/share/current pointing to ../bin
    // means P/bin, still inside.
    QTest::newRow("sibling") << "P/share/current"
                             << "../bin" << true;
    QTest::newRow("same folder") << "P/lib/libx.so"
                                 << "libx.so.1" << true;
    // The link sits in P at depth 1, so one parent step reaches depth 0, the top itself. That is
    // the furthest a target may climb.
    QTest::newRow("up to the top") << "P/a"
                                   << ".." << true;
    QTest::newRow("leaves the top") << "P/a"
                                    << "../.." << false;
    // Climbing above the top is refused at once, whatever follows. From P the two parent steps
    // reach depth -1, and the later tmp/P/b cannot make up for it, since the path then depends on
    // what lies outside.
    QTest::newRow("leaves and comes back") << "P/a"
                                           << "../../tmp/P/b" << false;
    QTest::newRow("absolute") << "P/a"
                              << "/usr/bin/presenter" << false;
    // A link at the top has no folder of its own to climb out of, so a single parent step already
    // leaves.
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
    // The working folder belongs to the whole process, so it is saved here and put back before any
    // check on the results. QVERIFY returns from the function on failure, and an early return
    // would leave later tests running inside a folder that is about to be deleted.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(path(QStringLiteral("work"))));
    QString error;
    const bool attached = DiskImage::attach(image, QString(), &error);
    const bool detached = DiskImage::detach(QString());
    QDir::setCurrent(before);
    QVERIFY(!attached);
    QVERIFY(!detached);
    QCOMPARE(error, QStringLiteral("no private folder to extract into"));
    // kept.txt lies in what was the working folder during both calls, so its survival shows that
    // neither the failed attach nor the detach took the empty path to mean that folder.
    QVERIFY(QFileInfo::exists(kept));
}

void BundleTest::attach()
{
    const QString image = path(QStringLiteral("image.tar.gz"));
    QVERIFY(writeArchive(image, bundleEntries(QStringLiteral("Presenter"), "#!/bin/sh\necho new\n")));
    const QString mount = DiskImage::freshMountPoint(DiskImage::defaultMountParent());
    // The parent comes from XDG_RUNTIME_DIR, which init pointed at the private runtime folder.
    QVERIFY(mount.startsWith(path(QStringLiteral("runtime"))));
    QString error;
    QVERIFY2(DiskImage::attach(image, mount, &error), qPrintable(error));
    QCOMPARE(ApplicationBundle::bundlesIn(mount), QStringList{mount + QStringLiteral("/Presenter")});
    // The link from the archive must arrive as a link, not as a copy of what it points to.
    QVERIFY(QFileInfo(mount + QStringLiteral("/Presenter/share/current")).isSymLink());
    // Masks out all but the read and write bits for others and expects none: other users may
    // neither list the extracted files nor add to them.
    QCOMPARE(QFileInfo(mount).permissions() & (QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
    // A mount point in use is never extracted into again.
    QVERIFY(!DiskImage::attach(image, mount, &error));
    // Refusing a mount point already in use must not clean it up either; the extraction made by
    // the first call is still there and still detachable.
    QVERIFY(QFileInfo::exists(mount + QStringLiteral("/Presenter")));
    QVERIFY(DiskImage::detach(mount));
    QVERIFY(!QFileInfo::exists(mount));
}

void BundleTest::attachRefuses_data()
{
    QTest::addColumn<QList<ArchiveEntry>>("entries");
    QTest::addColumn<QByteArray>("raw"); // bytes instead of an archive, when set
    // The bad entry is appended to a complete, valid bundle, so it is met after entries that could
    // already be on disk. The refusal then has to cover the whole extraction and not just the one
    // entry.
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
    // Here the name and the file system disagree. The link makes up the mount folder itself, so
    // two parent steps from it lead past the runtime folder to the throwaway home, which is where
    // attachRefuses looks for x. With up as a real folder the same name would end one level lower.
    QTest::newRow("write through a link")
        << (QList<ArchiveEntry>{{ArchiveEntry::Link, "up", "."}, {ArchiveEntry::File, "up/../../x", "e"}})
        << QByteArray();
    // A hard link's target in a tar archive is a name counted from the archive's top, not from the
    // link's own folder, so this one climbs two levels above the extraction folder.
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
    // An empty entry list selects the raw bytes, which may themselves be empty. The QFile goes out
    // of scope at the end of the branch, and that flushes and closes it before attach reads the
    // image.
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
    // A refused archive leaves no mount folder behind, not even an empty one, so the caller has
    // nothing to detach.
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
    // The limits are total bytes, then number of entries. Two files of 3000 bytes make 6000, over
    // 5000, so the first call is refused; the next allows 10000 bytes but only one entry; the last
    // allows both. The same mount path serves all three because a refused attach leaves it unused.
    QVERIFY(!DiskImage::attach(image, mount, &error, {5000, 100}));
    QVERIFY(!QFileInfo::exists(mount));
    QVERIFY(!DiskImage::attach(image, mount, &error, {10000, 1}));
    QVERIFY2(DiskImage::attach(image, mount, &error, {10000, 100}), qPrintable(error));

    // A truncated archive fails as a whole.
    QFile file(image);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Half of the compressed file still begins like a proper archive, so the damage shows only
    // once reading is under way. What was extracted up to then must go too.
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
    // The bundle is found from the program's own path, two levels up from bin/presenter, and
    // counts only if the folder carries the presenter.bundle marker.
    QCOMPARE(ApplicationBundle::runningBundle(bundle + QStringLiteral("/bin/presenter")), bundle);
    QCOMPARE(ApplicationBundle::installPath(bundle), bundle);
    // The install path keeps the bundle's folder name and places it in Applications under HOME:
    // /opt/Presenter-1.2 becomes Applications/Presenter-1.2. An empty path, meaning no bundle is
    // running, falls back to the name Presenter.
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
    // The link text is relative, so where it leads depends on where the link lies.
    QVERIFY(QFile::link(QStringLiteral("bin/presenter"), source + QStringLiteral("/current")));
    const QString target = path(QStringLiteral("Applications/Presenter"));
    QString error;
    QVERIFY2(BundleInstaller::install(source, target, &error), qPrintable(error));
    QVERIFY(ApplicationBundle::isBundle(target));
    // symLinkTarget returns an absolute path resolved from the link's place. Getting the path
    // under target shows the copy kept the relative text; a link rewritten to the source would
    // still lead into the mount, which goes away on detach.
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
    // A file only the old bundle has tells a swap from a merge: copying new files over the old
    // folder would leave it in place.
    QFile stale(target + QStringLiteral("/bin/only-in-old"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    QString error;
    QVERIFY2(BundleInstaller::install(source, target, &error), qPrintable(error));
    QFile exe(target + QStringLiteral("/bin/presenter"));
    QVERIFY(exe.open(QIODevice::ReadOnly));
    QCOMPARE(exe.readAll(), QByteArray("new"));
    // The copy must carry the execute permission over, or the installed program could not be
    // started.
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
        // A folder without the marker stands at the install path. It may hold anything, so install
        // has to refuse it and leave its contents alone.
        QVERIFY(QDir().mkpath(target + QStringLiteral("/documents")));
    } else {
        makeBundle(target, "old");
    }
    if (fault == u"nomarker")
        QVERIFY(QFile::remove(source + QStringLiteral("/presenter.bundle")));
    // A pipe is neither file, folder nor link, so the tree cannot be copied whole. mkfifo returns
    // 0 on success, and the QCOMPARE makes sure the obstacle is really there.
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

// Removal depends on the marker and not on the place: a bundle outside Applications may go, while
// a folder with a bin but no marker is refused and keeps its contents.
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

namespace {

// A PID no process has any more: a child that was started and has ended.
qint64 endedPid()
{
    // Returns 0 if the child could not be started or did not end in time; the caller must check
    // for that.
    QProcess child;
    child.start(QStringLiteral("/bin/true"), {});
    if (!child.waitForStarted(10000))
        return 0;
    // The PID is read while QProcess still counts the child as running, because processId gives 0
    // once the end has been noticed. waitForFinished then also reaps the child, so its PID does
    // not linger as a zombie.
    const qint64 pid = child.processId();
    return child.waitForFinished(10000) ? pid : qint64(0);
}

} // namespace

void BundleTest::hardLinksCount()
{
    // A hard link costs the size of its file, as the copy into place will
    // write it whole: 3000 bytes and one link to them are 6000.
    const QString image = path(QStringLiteral("links.tar.gz"));
    QVERIFY(writeArchive(image,
        {{ArchiveEntry::Folder, "P", {}, 0755}, {ArchiveEntry::File, "P/a", QByteArray(3000, 'a')},
            {ArchiveEntry::HardLink, "P/b", "P/a"}}));
    QString error;
    const QString refused = DiskImage::freshMountPoint(path(QStringLiteral("runtime")));
    // The limit is inclusive: 5999 is one byte too few and 6000 just enough. Without charging the
    // link, the archive would count as 3000 bytes and pass both times.
    QVERIFY(!DiskImage::attach(image, refused, &error, {5999, 100}));
    QCOMPARE(error, QStringLiteral("more than 5999 bytes"));
    QVERIFY(!QFileInfo::exists(refused));
    const QString mount = DiskImage::freshMountPoint(path(QStringLiteral("runtime")));
    QVERIFY2(DiskImage::attach(image, mount, &error, {6000, 100}), qPrintable(error));
    // treeBytes counts every name at full size, even when two share the same data, and adds
    // nothing for folders. The installer's measure of the tree thus agrees with the limit applied
    // during extraction.
    QCOMPARE(BundleInstaller::treeBytes(mount), qint64(6000));
}

void BundleTest::hardLinksOnSmallDisk()
{
    // One 1 MiB file and 2000 hard links to it would copy as 2001 MiB: the
    // archive is refused while extracting, before anything is copied.
    const QString image = path(QStringLiteral("links.tar.gz"));
    QList<ArchiveEntry> entries = bundleEntries(QStringLiteral("Presenter"), "#!/bin/sh\necho 2.0\n");
    entries << ArchiveEntry{ArchiveEntry::File, "Presenter/blob", QByteArray(1 << 20, 'x')};
    for (int n = 0; n < 2000; ++n)
        entries << ArchiveEntry{
            ArchiveEntry::HardLink, QStringLiteral("Presenter/link%1").arg(n), "Presenter/blob"};
    QVERIFY(writeArchive(image, entries));
    const QString mount = DiskImage::freshMountPoint(path(QStringLiteral("runtime")));
    QString error;
    QVERIFY(!DiskImage::attach(image, mount, &error));
    // The default cap is 1024 MiB, so the 2001 MiB are refused part of the way through the links.
    // On disk they would hardly take more than the one blob.
    QCOMPARE(error, QStringLiteral("more than 1073741824 bytes"));
    QVERIFY(!QFileInfo::exists(mount));

    // Under the cap (1 MiB and 40 links, 41 MiB) but on a home with 48 MiB
    // free: refused before the copy, with the figures, the old bundle
    // untouched. (No tmpfs is mounted: the free space is the installer's
    // to ask, and here it is told.)
    entries = bundleEntries(QStringLiteral("Presenter"), "#!/bin/sh\necho 2.0\n");
    entries << ArchiveEntry{ArchiveEntry::File, "Presenter/blob", QByteArray(1 << 20, 'x')};
    for (int n = 0; n < 40; ++n)
        entries << ArchiveEntry{
            ArchiveEntry::HardLink, QStringLiteral("Presenter/link%1").arg(n), "Presenter/blob"};
    QVERIFY(writeArchive(image, entries));
    QVERIFY2(DiskImage::attach(image, mount, &error), qPrintable(error));
    const QString target = path(QStringLiteral("Applications/Presenter"));
    makeBundle(target, "old");
    BundleInstaller::Options options;
    // Takes the place of the real disk query. The shift is done on a qint64 so that larger figures
    // would not overflow an int.
    options.freeBytes = [](const QString &) { return qint64(48) << 20; };
    QVERIFY(!BundleInstaller::install(mount + QStringLiteral("/Presenter"), target, &error, options));
    // 41 MiB of blob and links plus the 32 MiB margin is 73 MiB, and the few bytes of the program
    // text push it over, so the rounded-up figure is 74.
    QCOMPARE(error, QStringLiteral("not enough disk space: 74 MiB needed, 48 MiB free"));
    QCOMPARE(leftovers(path(QStringLiteral("Applications"))), QStringList{"Presenter"});
    // The old bundle still measures 3 bytes, the text "old"; the marker from makeBundle adds none.
    QCOMPARE(BundleInstaller::treeBytes(target), qint64(3));
}

void BundleTest::freeSpace_data()
{
    // The bundle below is 29 bytes: 19 of program, 10 of marker; with the
    // 32 MiB margin it needs 33554461 bytes free.
    QTest::addColumn<qint64>("free");
    QTest::addColumn<QString>("error");
    QTest::newRow("at the limit") << qint64(33554461) << QString();
    // The need is rounded up and the free space down. 33554461 bytes is a little over 32 MiB and
    // shows as 33, while 33554460 shows as 32, so even a shortage of one byte reads as a shortage.
    QTest::newRow("one byte short") << qint64(33554460)
                                    << "not enough disk space: 33 MiB needed, 32 MiB free";
    QTest::newRow("nothing free") << qint64(0) << "not enough disk space: 33 MiB needed, 0 MiB free";
}

void BundleTest::freeSpace()
{
    QFETCH(qint64, free);
    QFETCH(QString, error);
    const QString source = path(QStringLiteral("mount/Presenter"));
    makeBundle(source, "#!/bin/sh\necho 2.0\n");
    // Overwrites the marker with 10 known bytes so that the total is fixed at 29 and the rows can
    // hit the limit exactly.
    QFile marker(source + QStringLiteral("/presenter.bundle"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.write("Presenter\n");
    marker.close();
    QCOMPARE(BundleInstaller::treeBytes(source), qint64(29));
    const QString target = path(QStringLiteral("Applications/Presenter"));
    makeBundle(target, "old");
    BundleInstaller::Options options;
    QString asked;
    options.freeBytes = [&asked, free](const QString &folder) {
        asked = folder;
        return free;
    };
    QString why;
    // An empty expected text stands for success, so one comparison serves both outcomes, and the
    // message must then stay empty as well.
    QCOMPARE(BundleInstaller::install(source, target, &why, options), error.isEmpty());
    QCOMPARE(why, error);
    // The question must be about the folder that will receive the copy. The source may lie on
    // another disk, whose free space says nothing about the install.
    QCOMPARE(asked, path(QStringLiteral("Applications")));
    QCOMPARE(leftovers(path(QStringLiteral("Applications"))), QStringList{"Presenter"});
}

void BundleTest::copyBudget()
{
    // The copy itself writes no more than it may, at the limit and one past.
    const QString source = path(QStringLiteral("tree"));
    QVERIFY(QDir().mkpath(source));
    for (const char *name : {"a", "b"}) {
        QFile file(source + u'/' + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, 'x'));
    }
    QString error;
    // The budget is passed by pointer and reduced by what is written: two files of 1000 bytes take
    // 2000 down to 0. Starting at 1999, the first file leaves 999 and the second no longer fits.
    qint64 budget = 2000;
    QVERIFY2(
        BundleInstaller::copyTree(source, path(QStringLiteral("copy1")), &error, &budget), qPrintable(error));
    QCOMPARE(budget, qint64(0));
    budget = 1999;
    QVERIFY(!BundleInstaller::copyTree(source, path(QStringLiteral("copy2")), &error, &budget));
    QVERIFY2(error.contains(QStringLiteral("limit")), qPrintable(error));
}

void BundleTest::trial_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("error"); // how the reason begins; empty for a pass
    QTest::newRow("tells its version") << QByteArray("#!/bin/sh\necho 2.0\n") << 10000 << QString();
    // Blanks and line ends around the version are trimmed before it is compared, so only the text
    // itself counts.
    QTest::newRow("blanks around it")
        << QByteArray("#!/bin/sh\nprintf '  2.0 \\n\\n'\n") << 10000 << QString();
    QTest::newRow("another version") << QByteArray("#!/bin/sh\necho 1.9\n") << 10000
                                     << "the new release's program says it is version \"1.9\", not 2.0";
    QTest::newRow("nothing") << QByteArray("#!/bin/sh\n") << 10000
                             << "the new release's program says it is version \"\", not 2.0";
    // Prints the right version but exits with 3: the exit status has to be good as well as the
    // answer.
    QTest::newRow("fails") << QByteArray("#!/bin/sh\necho 2.0\nexit 3\n") << 10000
                           << "the new release's program ended with status 3 at --version";
    QTest::newRow("crashes") << QByteArray("#!/bin/sh\nkill -SEGV $$\n") << 10000
                             << "the new release's program crashed at --version";
    // With exec, sleep takes the shell's place and keeps its PID, so ending the process that was
    // started ends the sleep too instead of leaving it behind for 30 seconds.
    QTest::newRow("hangs") << QByteArray("#!/bin/sh\nexec sleep 30\n") << 500
                           << "the new release's program did not answer --version within 500 ms";
    // The literal is split because a hexadecimal escape takes in every hex digit that follows, and
    // the E of ELF is one.
    QTest::newRow("not a program") << QByteArray("\x7f"
                                                 "ELF garbage")
                                   << 10000 << "the new release's program does not start";
    // Ten million characters and no line end: the trial has to finish with a reason and not hang
    // on the output. The row gives only the beginning of the message, which trial compares as a
    // prefix.
    QTest::newRow("a flood") << QByteArray("#!/bin/sh\nhead -c 10000000 /dev/zero | tr '\\0' x\n") << 10000
                             << "the new release's program says it is version \"xxxx";
    // The script answers only if all three variables are empty. HOME is set by init and DISPLAY by
    // trial, so both really exist in the parent and passing means they were kept from the child.
    QTest::newRow("display and home withheld")
        << QByteArray("#!/bin/sh\n[ -z \"$DISPLAY$WAYLAND_DISPLAY$HOME\" ] && echo 2.0\n") << 10000
        << QString();
}

void BundleTest::trial()
{
    QFETCH(QByteArray, program);
    QFETCH(int, timeoutMs);
    QFETCH(QString, error);
    const QString bundle = path(QStringLiteral("Presenter"));
    makeBundle(bundle, program);
    // A display named in our environment never reaches the program; none
    // is opened.
    const QByteArray display = qgetenv("DISPLAY");
    // qgetenv returns an empty value for an unset variable as well as for an empty one, so whether
    // it was set is remembered separately to restore it exactly.
    const bool hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
    qputenv("DISPLAY", ":99");
    const QString why = BundleInstaller::tryVersion(bundle, QStringLiteral("2.0"), timeoutMs);
    // The environment is put back before the result is checked, since a failing check returns at
    // once and would leave the made-up display set for the tests that follow.
    if (hadDisplay)
        qputenv("DISPLAY", display);
    else
        qunsetenv("DISPLAY");
    if (error.isEmpty())
        QCOMPARE(why, QString());
    else
        QVERIFY2(why.startsWith(error), qPrintable(why));
}

void BundleTest::keepOldAndRestore()
{
    // The old bundle waits aside, hidden, and comes back on request; the
    // release that failed goes.
    const QString source = path(QStringLiteral("mount/Presenter"));
    makeBundle(source, "new");
    const QString target = path(QStringLiteral("Applications/Presenter"));
    makeBundle(target, "old");
    BundleInstaller::Options options;
    options.keepOld = true;
    QStringList tried;
    // Records which path is tried. The name starting with .Presenter.new- shows that the trial
    // runs on the hidden copy, not on the source or the install path.
    options.trial = [&tried](const QString &bundle, QString *) {
        tried << bundle;
        return true;
    };
    QString error, aside;
    QVERIFY2(BundleInstaller::install(source, target, &error, options, &aside), qPrintable(error));
    QCOMPARE(tried.size(), 1);
    QVERIFY2(QFileInfo(tried.first()).fileName().startsWith(QStringLiteral(".Presenter.new-")),
        qPrintable(tried.first()));
    // The process number in the name lets removeLeftovers tell a bundle set aside by a running
    // program from one whose program has ended.
    QVERIFY2(QFileInfo(aside).fileName().startsWith(
                 QStringLiteral(".Presenter.old-%1-").arg(QCoreApplication::applicationPid())),
        qPrintable(aside));
    QFile exe(target + QStringLiteral("/bin/presenter"));
    QVERIFY(exe.open(QIODevice::ReadOnly));
    QCOMPARE(exe.readAll(), QByteArray("new"));
    // The file has to be closed before the restore, since an open QFile cannot be opened again and
    // would stay tied to the new release's file. Opening it anew by path reads whatever bundle
    // stands there then.
    exe.close();
    QVERIFY(BundleInstaller::restore(target, aside, &error));
    QVERIFY(exe.open(QIODevice::ReadOnly));
    QCOMPARE(exe.readAll(), QByteArray("old"));
    QCOMPARE(leftovers(path(QStringLiteral("Applications"))), QStringList{"Presenter"});

    // A trial that fails installs nothing.
    options.trial = [](const QString &, QString *why) {
        *why = QStringLiteral("no");
        return false;
    };
    QVERIFY(!BundleInstaller::install(source, target, &error, options, &aside));
    QCOMPARE(error, QStringLiteral("no"));
    // aside still held the name from the first install, so this shows that a failed install clears
    // it. A caller cannot take an outdated path for something to restore.
    QVERIFY(aside.isEmpty());
    QCOMPARE(leftovers(path(QStringLiteral("Applications"))), QStringList{"Presenter"});

    // With nothing there before, restoring removes the new one.
    const QString fresh = path(QStringLiteral("Applications/Other"));
    // Assigning empty options within the call drops the failing trial set above.
    QVERIFY(BundleInstaller::install(source, fresh, &error, options = {}, &aside));
    QVERIFY(aside.isEmpty());
    // An empty aside path says that nothing was there before, so going back means removing the
    // bundle just installed.
    QVERIFY(BundleInstaller::restore(fresh, {}, &error));
    QVERIFY(!QFileInfo::exists(fresh));
}

void BundleTest::leftoversCleared_data()
{
    QTest::addColumn<bool>("installPathThere");
    QTest::newRow("install path in place") << true;
    QTest::newRow("install path missing") << false;
}

void BundleTest::leftoversCleared()
{
    // Only our hidden copies and extraction folders whose process ended go;
    // a bundle aside comes back when the install path lost its own.
    QFETCH(bool, installPathThere);
    const qint64 ended = endedPid();
    if (ended == 0)
        QSKIP("no ended process to borrow a PID from");
    const qint64 ours = QCoreApplication::applicationPid();
    const QString apps = path(QStringLiteral("Applications"));
    const QString target = apps + QStringLiteral("/Presenter");
    // The second row leaves Presenter missing, as after a swap cut off between moving the old
    // bundle away and moving the new one in.
    if (installPathThere)
        makeBundle(target, "current");
    makeBundle(apps + QStringLiteral("/.Presenter.old-%1-0000000a").arg(ended), "aside");
    // Of the names that follow, only this one is to be cleared. The others each miss one
    // condition: a process still running, x in place of a number, no number at all, another
    // bundle's name, and a link in place of a folder.
    QVERIFY(QDir().mkpath(apps + QStringLiteral("/.Presenter.new-%1-0000000b/bin").arg(ended)));
    QVERIFY(QDir().mkpath(apps + QStringLiteral("/.Presenter.new-%1-0000000c").arg(ours)));
    QVERIFY(QDir().mkpath(apps + QStringLiteral("/.Presenter.new-x-0000000d")));
    QVERIFY(QDir().mkpath(apps + QStringLiteral("/.Presenter.keep")));
    QVERIFY(QDir().mkpath(apps + QStringLiteral("/.Other.new-%1-0000000e").arg(ended)));
    QVERIFY(QDir().mkpath(path(QStringLiteral("elsewhere/kept"))));
    // The name fits and the process has ended, but this is a link. It stays, and the folder it
    // points to must keep its contents, as the check on elsewhere/kept confirms.
    QVERIFY(QFile::link(
        path(QStringLiteral("elsewhere")), apps + QStringLiteral("/.Presenter.new-%1-0000000f").arg(ended)));

    const QStringList cleared = BundleInstaller::removeLeftovers(target);
    // Two in both rows: the unfinished new copy, and the old bundle, which is deleted if the
    // install path is there and moved back to it if not. Putting a bundle back thus counts as
    // clearing it.
    QCOMPARE(cleared.size(), 2);
    QStringList expected{QStringLiteral(".Other.new-%1-0000000e").arg(ended),
        QStringLiteral(".Presenter.keep"), QStringLiteral(".Presenter.new-%1-0000000c").arg(ours),
        QStringLiteral(".Presenter.new-%1-0000000f").arg(ended), QStringLiteral(".Presenter.new-x-0000000d"),
        QStringLiteral("Presenter")};
    // Sorted as the listing is, whatever digits the two process numbers have.
    expected.sort(Qt::CaseInsensitive);
    QCOMPARE(leftovers(apps), expected);
    QFile exe(target + QStringLiteral("/bin/presenter"));
    QVERIFY(exe.open(QIODevice::ReadOnly));
    QCOMPARE(exe.readAll(), QByteArray(installPathThere ? "current" : "aside"));
    QVERIFY(QFileInfo::exists(path(QStringLiteral("elsewhere/kept"))));

    const QString runtime = path(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime + QStringLiteral("/presenter-image-%1-00000001/Presenter").arg(ended)));
    QVERIFY(QDir().mkpath(runtime + QStringLiteral("/presenter-image-%1-00000002").arg(ours)));
    QVERIFY(QDir().mkpath(runtime + QStringLiteral("/presenter-other-%1-00000003").arg(ended)));
    // The same rule for extraction folders: just the presenter-image folder of the ended process
    // goes. The one with our own PID may be in use, and presenter-other does not have the expected
    // prefix.
    QCOMPARE(DiskImage::removeLeftovers(runtime).size(), 1);
    QCOMPARE(leftovers(runtime),
        QStringList({QStringLiteral("presenter-image-%1-00000002").arg(ours),
            QStringLiteral("presenter-other-%1-00000003").arg(ended)}));
}

void BundleTest::menuEntry_data()
{
    QTest::addColumn<QString>("executable");
    QTest::newRow("plain") << "/home/u/Applications/Presenter/bin/presenter";
    QTest::newRow("blanks") << "/home/u/My Apps/Presenter/bin/presenter";
    // These characters have a special meaning in a desktop entry's Exec line, where a percent sign
    // starts a field code and the others matter inside quotes. Writing has to escape them and
    // reading has to undo exactly that.
    QTest::newRow("quotes, dollar, percent and backslash") << "/home/u/a\"b$c%d\\e/bin/presenter";
}

void BundleTest::menuEntry()
{
    QFETCH(QString, executable);
    const QString entry = MenuEntry::defaultPath();
    QCOMPARE(entry, path(QStringLiteral("data/applications/presenter.desktop")));
    // init does not create the data folder, so write has to make the missing parents itself.
    QVERIFY(MenuEntry::write(entry, executable, {}));
    // A round trip: what executableOf reads back must be the path as given, with none of the
    // quoting left in it.
    QCOMPARE(MenuEntry::executableOf(entry), executable);
    // Only the program is taken from a command line with arguments, and a missing entry file below
    // gives an empty result and no failure.
    QCOMPARE(MenuEntry::execProgram(QStringLiteral("presenter --demo")), QStringLiteral("presenter"));
    QVERIFY(MenuEntry::executableOf(path(QStringLiteral("missing.desktop"))).isEmpty());
}

// The class with Q_OBJECT is declared in a source file and not in a header, so the generated moc
// code is included at the end, after the declaration it depends on.
PRESENTER_TEST_GUILESS_MAIN(BundleTest)
#include "tst_bundle.moc"
