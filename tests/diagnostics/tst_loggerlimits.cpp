/*
 * Runs a real Logger on a temporary folder and checks what keeps its files small and whole:
 * summaries of repeated messages, the size cap of a day's file, the removal of old files and the
 * handling of failed writes. Time comes from a ManualClock that the tests move by hand, so a new
 * second or a new day starts exactly where a test wants it. Failures are made with real obstacles
 * in the folder or with a write function that runs out of room, and the complaint is read back
 * from a redirected standard error. Most checks compare the log file itself, often while the
 * Logger is still open, so a line has to be in the file once the log call returns.
 */
#include "diagnostics/Logger.h"
#include "tests/diagnostics/LogTestSupport.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Presenter;
using Testing::at;
using Testing::contents;

namespace {

// The messages of a log file, without their time stamps.
QList<QByteArray> messages(const QString &path)
{
    QList<QByteArray> result;
    // The last line break leaves an empty piece at the end, which is dropped. The stamp
    // "2024-03-05 08:00:00 " takes 10 + 1 + 8 + 1 = 20 bytes, so the message starts at index 20.
    for (const QByteArray &line : contents(path).split('\n')) {
        if (!line.isEmpty())
            result << line.mid(20);
    }
    return result;
}

// Kept as UTF-8 bytes, because the size sums below need its length in the file: 24 characters of
// three bytes, 72 in all.
const QByteArray dayFull = "日志文件已达到今天的上限，今天的其余日志不再写入";

// A disk with room for `room` more bytes; a negative room has no limit.
qsizetype room = -1;

// Stands in for ::write and fails in the two ways a full disk does: a short count while some room
// is left, then -1 with ENOSPC. With room 2, a 30-byte line gets 2 bytes in and the next call
// fails. Bytes that are later cut from the file do not give room back.
ssize_t diskWithLittleRoom(int fd, const void *data, size_t size)
{
    // This has to come first: the cast to size_t below would turn a negative room into a huge one.
    if (room < 0)
        return ::write(fd, data, size);
    if (room == 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t written = ::write(fd, data, std::min(size, size_t(room)));
    if (written > 0)
        room -= written;
    return written;
}

// What the process writes to its standard error while one of these lives.
class StandardErrorCapture
{
public:
    // Saves a duplicate of the real standard error and puts the file in its place at descriptor
    // level, so output through stdio and direct writes to the descriptor are both caught.
    explicit StandardErrorCapture(const QString &path)
        : m_path(path)
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int fd
            = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StandardErrorCapture() { restore(); }

    // Standard error is put back before the file is read, so the result is complete and later
    // output goes to the real place again. A second call returns the same bytes.
    QByteArray take()
    {
        restore();
        return contents(m_path);
    }

private:
    void restore()
    {
        // After take() the destructor comes here again; the -1 set below makes that second call do
        // nothing. The destructor does the work when a failed check leaves the test before take().
        if (m_saved < 0)
            return;
        // Text still buffered belongs to the capture and has to reach the file before the
        // descriptor changes.
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QString m_path;
    int m_saved = -1;
};

} // namespace

class TestLoggerLimits : public QObject
{
    Q_OBJECT

private:
    // Qt Test calls init() before each test function and each data row, so replacing this pointer
    // gives every row an empty folder and removes the one before.
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_dir;
    QString file(const char *day) const { return m_dir + QStringLiteral("/Presenter-%1.log").arg(day); }

private slots:
    void init()
    {
        m_temp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_temp->isValid());
        // Only the path is set and the two folders are not made: the Logger has to create them
        // itself, and a test that puts files there first calls mkpath.
        m_dir = m_temp->path() + QStringLiteral("/cache/presenter");
        // A check that fails while the disk is full leaves its function early, and the small room
        // would carry over into the next test.
        room = -1;
    }

    void repeatsAreSummarised()
    {
        ManualClock clock(at(2024, 3, 5, 8, 0, 0));
        Logger::Limits limits;
        limits.repeatsPerSecond = 5;
        Logger logger(m_dir, clock, limits);
        // The two messages alternate, so repeats have to be counted for each text and not just for
        // neighbouring lines. Of 40 each, 5 are written and 40 - 5 = 35 are summed up.
        for (int i = 0; i < 40; ++i) {
            logger.logWrite(QStringLiteral("开启黑屏模式"));
            logger.logWrite(QStringLiteral("退出黑屏模式"));
        }
        logger.logWrite(QStringLiteral("once"));
        // The next second: the summaries come before the first new line.
        clock.advanceMs(1000);
        // The count starts again with the new second, so this line is written in full. It comes
        // once, which is why no summary stands before "later".
        logger.logWrite(QStringLiteral("开启黑屏模式"));
        clock.advanceMs(1000);
        logger.logWrite(QStringLiteral("later"));

        // A new day's file begins with this line from the Logger itself.
        QList<QByteArray> expected{"创建日志文件"};
        for (int i = 0; i < 5; ++i)
            expected << "开启黑屏模式"
                     << "退出黑屏模式";
        expected << "once"
                 << "… repeated 35 times: 开启黑屏模式"
                 << "… repeated 35 times: 退出黑屏模式"
                 << "开启黑屏模式"
                 << "later";
        QCOMPARE(messages(file("20240305")), expected);
    }

    // The writer as the application makes it, with its own limits: twenty
    // of one message a second are written, the twenty-first is summarised.
    void repeatsAtTheDefault_data()
    {
        QTest::addColumn<int>("written");
        QTest::addColumn<QByteArray>("summary");

        QTest::newRow("20 in a second") << 20 << QByteArray();
        QTest::newRow("21 in a second") << 21 << QByteArray("… repeated 1 times: 开启黑屏模式");
    }
    void repeatsAtTheDefault()
    {
        QFETCH(int, written);
        QFETCH(QByteArray, summary);

        ManualClock clock(at(2024, 3, 5, 8, 0, 0));
        Logger logger(m_dir, clock);
        for (int i = 0; i < written; ++i)
            logger.logWrite(QStringLiteral("开启黑屏模式"));
        // The summary comes out with the first message of a later second, so the clock has to move
        // and something has to be logged before the file is read.
        clock.advanceMs(1000);
        logger.logWrite(QStringLiteral("later"));

        QList<QByteArray> expected{"创建日志文件"};
        // Both rows expect 20 full lines; the 21st message shows only in the summary.
        for (int i = 0; i < 20; ++i)
            expected << "开启黑屏模式";
        if (!summary.isEmpty())
            expected << summary;
        expected << "later";
        QCOMPARE(messages(file("20240305")), expected);
    }

    // The day's file at the application's own cap of 16777216 bytes: a
    // line that leaves just the room for the closing line is written, and
    // the closing line then ends the file at 16777216 bytes exactly; one
    // byte less room and the closing line comes in its place.
    void dayFileAtTheDefaultLimit_data()
    {
        QTest::addColumn<int>("over"); // bytes the file holds beyond the last fit
        QTest::addColumn<bool>("lineWritten");

        QTest::newRow("the line fits") << 0 << true;
        QTest::newRow("one byte past") << 1 << false;
    }
    void dayFileAtTheDefaultLimit()
    {
        QFETCH(int, over);
        QFETCH(bool, lineWritten);

        const qint64 cap = 16777216;
        const QByteArray text = "打开场景1";
        const qint64 stamp = 20;
        // Stamp, text and line break: 20 + 72 + 1 = 93 bytes.
        const qint64 closing = stamp + dayFull.size() + 1;
        // An earlier run of the day wrote the file this far.
        QVERIFY(QDir().mkpath(m_dir));
        QByteArray earlier = "2024-03-05 08:00:00 创建日志文件\n";
        // The test line takes 20 + 13 + 1 = 34 bytes, so the seed is 16777216 - 93 - 34 = 16777089
        // bytes, or one more in the second row. In the first row line and closing line then end at
        // the cap; in the second they would need 16777217.
        const qint64 filled = cap - closing - (stamp + text.size() + 1) + over;
        const QByteArray padding = "2024-03-05 08:00:00 " + QByteArray(99, 'x') + '\n';
        // Stops while at least 22 bytes are missing, so that the last line has room for its stamp,
        // one letter and the line break. Without that margin the repeat count below could be zero
        // or negative.
        while (earlier.size() + padding.size() <= filled - 22)
            earlier += padding;
        earlier += "2024-03-05 08:00:00 " + QByteArray(filled - earlier.size() - 21, 'y') + '\n';
        QCOMPARE(qint64(earlier.size()), filled);
        QFile seed(file("20240305"));
        QVERIFY(seed.open(QIODevice::WriteOnly) && seed.write(earlier) == earlier.size());
        seed.close();

        ManualClock clock(at(2024, 3, 5, 9, 0, 0));
        Logger logger(m_dir, clock);
        logger.logWriteUtf8(text);
        logger.logWrite(QStringLiteral("one more"));
        const QList<QByteArray> written = messages(file("20240305"));
        QCOMPARE(written.last(), dayFull);
        // The line before the closing one is the test line if it fitted, otherwise the last line
        // of the seed.
        QCOMPARE(written.at(written.size() - 2) == text, lineWritten);
        QVERIFY(!written.contains("one more"));
        const qint64 size = QFileInfo(file("20240305")).size();
        // Only the first row fills the file to the byte. In the second the closing line follows
        // the seed directly: 16777090 + 93 = 16777183.
        if (lineWritten)
            QCOMPARE(size, 16777216);
        QVERIFY2(size <= 16777216, QByteArray::number(size).constData());
    }

    void dayFileStopsAtItsLimit()
    {
        ManualClock clock(at(2024, 3, 5, 8, 0, 0));
        Logger::Limits limits;
        limits.dayFileBytes = 1000;
        // The file is expected to pass 900 bytes, so a limit of zero must not hold these lines
        // back.
        limits.repeatsPerSecond = 0;
        {
            Logger logger(m_dir, clock, limits);
            // The number is padded to three places, so each line takes 20 + 21 + 1 = 42 bytes.
            // After the 39 bytes of the first line, 20 of them make 879; one more and the closing
            // 93 would pass 1000, so the file ends at 879 + 93 = 972.
            for (int i = 0; i < 100; ++i)
                logger.logWrite(QStringLiteral("line %1 of the flood").arg(i, 3));
        }
        const QByteArray full = contents(file("20240305"));
        QVERIFY2(full.size() <= 1000, QByteArray::number(full.size()).constData());
        QVERIFY(full.size() > 1000 - 100);
        QCOMPARE(messages(file("20240305")).last(), dayFull);
        QCOMPARE(full.count(dayFull), 1);

        // A restart the same day adds nothing; the next day writes again.
        Logger again(m_dir, clock, limits);
        again.logWrite(QStringLiteral("after the restart"));
        QCOMPARE(contents(file("20240305")), full);
        clock.advance(86400);
        again.logWrite(QStringLiteral("the next day"));
        QCOMPARE(messages(file("20240306")), QList<QByteArray>({"创建日志文件", "the next day"}));
    }

    void oldFilesAreRemoved()
    {
        QVERIFY(QDir().mkpath(m_dir));
        // 2024 is a leap year, so 20 February lies 14 days before 5 March and 19 February lies 15.
        // The other names miss the pattern by a digit, a non-date, the prefix or the extension.
        const QStringList names{"Presenter-20240219.log", "Presenter-20240220.log", "Presenter-20240304.log",
            "Presenter-2024021.log", "Presenter-notadate.log", "notes-20230101.log",
            "Presenter-20230101.txt"};
        for (const QString &name : names) {
            QFile old(m_dir + u'/' + name);
            QVERIFY(old.open(QIODevice::WriteOnly));
        }
        ManualClock clock(at(2024, 3, 5, 8, 0, 0));
        Logger logger(m_dir, clock);
        QStringList kept = QDir(m_dir).entryList(QDir::Files, QDir::Name);
        // Fourteen days back is kept; fifteen is removed; what is not a
        // daily log stays whatever its name.
        QCOMPARE(kept,
            QStringList({"Presenter-20230101.txt", "Presenter-2024021.log", "Presenter-20240220.log",
                "Presenter-20240304.log", "Presenter-20240305.log", "Presenter-notadate.log",
                "notes-20230101.log"}));

        // A run across days removes at the change of day too.
        clock.set(at(2024, 3, 6, 0, 0, 1));
        // The clock alone removes nothing here; the first message of the new day sets it off. 20
        // February is now 15 days back and goes.
        logger.logWrite(QStringLiteral("next day"));
        kept = QDir(m_dir).entryList({QStringLiteral("Presenter-2024*.log")}, QDir::Files, QDir::Name);
        QCOMPARE(kept,
            QStringList({"Presenter-2024021.log", "Presenter-20240304.log", "Presenter-20240305.log",
                "Presenter-20240306.log"}));
    }

    // Old enough by its name, but only a regular file named exactly like
    // our daily logs goes; a link goes neither itself nor its target.
    void retentionTouchesOnlyOwnLogs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // file, link, folder, fifo
        QTest::addColumn<bool>("removed");
        QTest::newRow("own daily log") << "Presenter-20200101.log"
                                       << "file" << true;
        QTest::newRow("lower case") << "presenter-20200101.log"
                                    << "file" << false;
        QTest::newRow("upper case") << "PRESENTER-20200101.LOG"
                                    << "file" << false;
        QTest::newRow("upper-case extension") << "Presenter-20200101.LOG"
                                              << "file" << false;
        // Sign and digits make eight characters, the length of a date. QString::toInt accepts a
        // leading sign or blank, so a check by number alone would let this row and the next
        // through.
        QTest::newRow("sign among the digits") << "Presenter-+2020101.log"
                                               << "file" << false;
        QTest::newRow("blank among the digits") << "Presenter- 2020101.log"
                                                << "file" << false;
        QTest::newRow("longer name") << "Presenter-20200101.log.1"
                                     << "file" << false;
        QTest::newRow("symbolic link named like a log") << "Presenter-20200102.log"
                                                        << "link" << false;
        QTest::newRow("folder named like a log") << "Presenter-20200103.log"
                                                 << "folder" << false;
        QTest::newRow("FIFO named like a log") << "Presenter-20200104.log"
                                               << "fifo" << false;
    }

    void retentionTouchesOnlyOwnLogs()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QVERIFY(QDir().mkpath(m_dir));
        const QString path = m_dir + u'/' + name;
        // Lies outside the log folder, so that a removal or truncation through the link would show
        // in its contents.
        const QString target = m_temp->path() + QStringLiteral("/elsewhere.txt");
        QFile other(target);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("not ours");
        other.close();
        if (kind == u"file") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == u"link") {
            QVERIFY(QFile::link(target, path));
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkdir(path));
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        ManualClock clock(at(2024, 3, 5, 8, 0, 0));
        Logger logger(m_dir, clock);
        struct stat info;
        // lstat looks at the entry itself and does not follow a link, so a failure means that the
        // name is gone, whatever became of the target.
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info) != 0, removed);
        QCOMPARE(contents(target), QByteArray("not ours"));
        QVERIFY(QFileInfo::exists(file("20240305")));
    }

    void failedWriteLeavesWholeLines_data()
    {
        QTest::addColumn<int>("roomLeft");
        QTest::newRow("no room at all") << 0;
        QTest::newRow("room for the first bytes") << 2;
        QTest::newRow("room for all but the line break") << 24;
    }
    void failedWriteLeavesWholeLines()
    {
        QFETCH(int, roomLeft);
        ManualClock clock(at(2024, 3, 5, 8, 0, 0));
        Logger logger(m_dir, clock);
        // Set after the constructor, so the file and its first line are made with the ordinary
        // write. "first" then passes through the replacement while room is still -1.
        logger.setWriteFunction(&diskWithLittleRoom);
        logger.logWrite(QStringLiteral("first"));
        const QByteArray before = contents(file("20240305"));

        const QString errors = m_temp->filePath(QStringLiteral("stderr.txt"));
        StandardErrorCapture capture(errors);
        room = roomLeft;
        logger.logWrite(QStringLiteral("lost line"));
        logger.logWrite(QStringLiteral("lost too"));
        // Bytes of a line that got in only partly have to be taken out again; otherwise the next
        // line would be joined to the fragment.
        QCOMPARE(contents(file("20240305")), before);
        // The same Logger has to go on once there is room, without a restart and without the lost
        // lines.
        room = -1;
        logger.logWrite(QStringLiteral("after"));
        QCOMPARE(contents(file("20240305")), before + "2024-03-05 08:00:00 after\n");
        const QByteArray said = capture.take();
        // Two lines were lost, but the failure is reported once.
        QCOMPARE(said.count('\n'), 1);
        QVERIFY2(said.contains("cannot write the log file") && said.contains("Presenter-20240305.log"),
            said.constData());
    }

    void lineLeftOpenByAnEarlierRunIsClosed()
    {
        QVERIFY(QDir().mkpath(m_dir));
        QFile old(file("20240305"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // No line break at the end, as after a run that stopped in the middle of a write. The
        // Logger has to add it before its own first line, and since the file already exists no
        // creation line is expected.
        old.write("2024-03-05 07:00:00 cut off in the mid");
        old.close();
        ManualClock clock(at(2024, 3, 5, 8, 0, 0));
        Logger logger(m_dir, clock);
        logger.logWrite(QStringLiteral("next"));
        QCOMPARE(contents(file("20240305")),
            QByteArray("2024-03-05 07:00:00 cut off in the mid\n2024-03-05 08:00:00 next\n"));
    }

    void cannotLogSaysSoOnce_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("cache folder is a file") << "file";
        QTest::newRow("log file is a folder") << "folder";
        QTest::newRow("folder is read-only") << "read-only";
    }
    void cannotLogSaysSoOnce()
    {
        QFETCH(QString, obstacle);
        // This is the parent of the log folder, so a plain file here keeps the folder from being
        // made.
        const QString cache = m_temp->filePath(QStringLiteral("cache"));
        if (obstacle == u"file") {
            QFile blocker(cache);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else if (obstacle == u"folder") {
            // Makes a folder at the path of the log file itself, so opening it for writing fails.
            QVERIFY(QDir().mkpath(file("20240305")));
        } else {
            // Permission bits do not stop the superuser, so the obstacle would not exist and the
            // test would fail for no reason.
            if (::geteuid() == 0)
                QSKIP("the superuser writes into read-only folders");
            QVERIFY(QDir().mkpath(m_dir));
            QVERIFY(QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::ExeOwner));
        }

        const QString errors = m_temp->filePath(QStringLiteral("stderr.txt"));
        StandardErrorCapture capture(errors);
        ManualClock clock(at(2024, 3, 5, 8, 0, 0));
        {
            Logger logger(m_dir, clock);
            logger.logWrite(QStringLiteral("one"));
            logger.logWrite(QStringLiteral("two"));
            // A new day means a new file name, but the one report from the first day has to do.
            clock.advance(86400);
            logger.logWrite(QStringLiteral("the next day"));
        }
        // The Logger is gone by now, so anything it said while closing is counted too.
        const QByteArray said = capture.take();
        // Done before the checks, because a failing one leaves the function at once and the folder
        // would stay read-only.
        if (obstacle == u"read-only")
            QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(said.count('\n'), 1);
        QVERIFY2(said.startsWith("presenter: cannot write the log file ")
                && said.contains("Presenter-20240305.log"),
            said.constData());
    }
};

PRESENTER_TEST_GUILESS_MAIN(TestLoggerLimits)
#include "tst_loggerlimits.moc"
