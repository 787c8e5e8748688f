/*
 * Runs Logger on real files below a new temporary folder for each test and compares the bytes it
 * leaves there. A clock owned by the test decides both the day in the file name and the stamp of
 * each line, so days pass without waiting. The clock is declared before the logger, which keeps
 * reading it, and so outlives it. The last test differs: it uses the process-wide writer, which
 * follows the machine's clock and the cache folder from the environment.
 */
#include "diagnostics/Log.h"
#include "tests/diagnostics/LogTestSupport.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>
#include <vector>

using namespace Presenter;
using Testing::at;
using Testing::contents;

namespace {

// Builds the line that a newly made log file starts with. The stamp is passed without its trailing
// space, which is added here.
QByteArray creation(const char *stamp)
{
    return QByteArray(stamp) + " 创建日志文件\n";
}

// How many of this process's descriptors refer to path.
int openDescriptors(const QString &path)
{
    // The links in /proc/self/fd name resolved paths, so a temporary folder reached through a
    // symbolic link would never match without this. The result is empty for a missing file, so ask
    // only about files that exist.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System))
        count += fd.symLinkTarget() == target;
    return count;
}

// Writes a line itself from inside the writer's first clock reading, like a
// crash handler running on the thread that holds the writer's lock.
class ReentrantClock final : public Clock
{
public:
    explicit ReentrantClock(QDateTime when)
        : m_when(std::move(when))
    { }
    QDateTime now() const override
    {
        if (armed) {
            // Cleared before the nested write, because that write may read this clock too and
            // would otherwise recurse without end.
            armed = false;
            logger->logWrite(QStringLiteral("inner"));
        }
        return m_when;
    }
    // Set after construction, since the Logger needs the clock first; it must be set before armed
    // is.
    Logger *logger = nullptr;
    // Mutable because now() is const and yet has to disarm itself.
    mutable bool armed = false;

private:
    QDateTime m_when;
};

} // namespace

class TestLogger : public QObject
{
    Q_OBJECT

private:
    // Replaced by init() before each test, which also deletes the previous test's folder and its
    // files.
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_dir;
    // The day is written as yyyymmdd. The folder is looked up at each call, so a test that changes
    // m_dir gets paths in the new place.
    QString file(const char *day) const { return m_dir + QStringLiteral("/Presenter-%1.log").arg(day); }

private slots:
    void init()
    {
        m_temp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_temp->isValid());
        // None of these three levels exists yet, so the logger has to make the whole path.
        m_dir = m_temp->path() + QStringLiteral("/fresh/cache/presenter");
    }

    void firstLineOfDayCreatesTheFile()
    {
        ManualClock clock(at(2024, 3, 5, 9, 15, 0));
        Logger logger(m_dir, clock);
        // The file's first line is stamped 09:15:00 and the message 09:15:05, which shows that the
        // constructor makes the file and does not wait for the first message.
        clock.advance(5);
        logger.logWrite(QStringLiteral("你好"));
        QCOMPARE(contents(file("20240305")), creation("2024-03-05 09:15:00") + "2024-03-05 09:15:05 你好\n");
        // The atomic creation leaves no temporary file behind.
        QCOMPARE(QDir(m_dir).entryList(QDir::Files | QDir::Hidden), QStringList{"Presenter-20240305.log"});
    }

    void restartOnTheSameDayAppends()
    {
        QVERIFY(QDir().mkpath(m_dir));
        QFile old(file("20240305"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier run\n");
        old.close();

        ManualClock clock(at(2024, 3, 5, 10, 0, 0));
        Logger logger(m_dir, clock);
        logger.logWrite(QStringLiteral("again"));
        // A file that already exists gets no creation line, only the new message.
        QCOMPARE(contents(file("20240305")), QByteArray("earlier run\n2024-03-05 10:00:00 again\n"));
    }

    void midnightSwitchesToANewFile()
    {
        ManualClock clock(at(2024, 3, 5, 23, 59, 59));
        Logger logger(m_dir, clock);
        logger.logWrite(QStringLiteral("before"));
        // The day's file stays open between writes. After the change of day the counts below must
        // be swapped, or a long run would gather one open descriptor per day.
        QCOMPARE(openDescriptors(file("20240305")), 1);
        // 23:59:59 plus two seconds is 00:00:01 on 6 March, which the twelve-hour stamp shows as
        // 12:00:01.
        clock.advance(2);
        logger.logWrite(QStringLiteral("after"));

        QCOMPARE(
            contents(file("20240305")), creation("2024-03-05 11:59:59") + "2024-03-05 11:59:59 before\n");
        QCOMPARE(contents(file("20240306")), creation("2024-03-06 12:00:01") + "2024-03-06 12:00:01 after\n");
        QCOMPARE(openDescriptors(file("20240305")), 0);
        QCOMPARE(openDescriptors(file("20240306")), 1);
    }

    void clockSetBackAppendsToThatDay()
    {
        ManualClock clock(at(2024, 3, 5, 8, 0, 0));
        Logger logger(m_dir, clock);
        logger.logWrite(QStringLiteral("a"));
        clock.set(at(2024, 3, 6, 8, 0, 0));
        logger.logWrite(QStringLiteral("b"));
        // Going back reopens the file of 5 March and appends to it, without a second creation
        // line.
        clock.set(at(2024, 3, 5, 9, 0, 0));
        logger.logWrite(QStringLiteral("c"));

        QCOMPARE(contents(file("20240305")),
            creation("2024-03-05 08:00:00") + "2024-03-05 08:00:00 a\n2024-03-05 09:00:00 c\n");
        QCOMPARE(contents(file("20240306")), creation("2024-03-06 08:00:00") + "2024-03-06 08:00:00 b\n");
    }

    void stampUsesTheTwelveHourClock_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QByteArray>("stamp");
        QTest::newRow("afternoon") << QTime(14, 5, 9) << QByteArray("2024-03-05 02:05:09 ");
        // The hour 0 is written as 12, and no AM or PM follows, so 00:30 and 12:30 give the same
        // stamp.
        QTest::newRow("half past midnight") << QTime(0, 30, 0) << QByteArray("2024-03-05 12:30:00 ");
        QTest::newRow("noon") << QTime(12, 0, 0) << QByteArray("2024-03-05 12:00:00 ");
        QTest::newRow("one in the morning") << QTime(1, 0, 0) << QByteArray("2024-03-05 01:00:00 ");
        QTest::newRow("last second") << QTime(23, 59, 59) << QByteArray("2024-03-05 11:59:59 ");
    }
    void stampUsesTheTwelveHourClock()
    {
        QFETCH(QTime, time);
        QFETCH(QByteArray, stamp);
        ManualClock clock(QDateTime(QDate(2024, 3, 5), time));
        Logger logger(m_dir, clock);
        logger.logWrite(QStringLiteral("m"));
        QCOMPARE(contents(file("20240305")), stamp + "创建日志文件\n" + stamp + "m\n");
    }

    void messageIsWrittenUnchanged_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QString() << QByteArray("2024-03-05 04:00:00 \n");
        // The text after the break starts a line without a stamp, so a reader of the log can't
        // count on a stamp in each line.
        QTest::newRow("embedded newline")
            << QStringLiteral("一\n二") << QByteArray("2024-03-05 04:00:00 一\n二\n");
        // The literal holds a backslash and an n, two characters; neither they nor the percent
        // sign may be interpreted.
        QTest::newRow("percent and backslash")
            << QStringLiteral("100% \\n") << QByteArray("2024-03-05 04:00:00 100% \\n\n");
    }
    void messageIsWrittenUnchanged()
    {
        QFETCH(QString, message);
        QFETCH(QByteArray, line);
        ManualClock clock(at(2024, 3, 5, 16, 0, 0));
        Logger logger(m_dir, clock);
        logger.logWrite(message);
        QCOMPARE(contents(file("20240305")), creation("2024-03-05 04:00:00") + line);
    }

    void unwritableDirectoryWritesNothingUntilTheNextDay()
    {
        // Under a regular file no directory can be made, whoever we run as.
        const QString blocker = m_temp->path() + QStringLiteral("/blocker");
        QFile block(blocker);
        QVERIFY(block.open(QIODevice::WriteOnly));
        block.write("keep");
        block.close();
        m_dir = blocker + QStringLiteral("/presenter");

        ManualClock clock(at(2024, 3, 5, 8, 0, 0));
        Logger logger(m_dir, clock);
        logger.logWrite(QStringLiteral("lost"));
        // The file in the way must come through with its contents intact.
        QCOMPARE(contents(blocker), QByteArray("keep"));

        // Once failed, the day is not retried even when the folder could be made now.
        QVERIFY(QFile::remove(blocker));
        logger.logWrite(QStringLiteral("lost too"));
        QVERIFY(!QFile::exists(m_dir));

        // A new day brings a new attempt. The two lost lines were not saved up, as neither turns
        // up in the new file.
        clock.set(at(2024, 3, 6, 8, 0, 0));
        logger.logWrite(QStringLiteral("kept"));
        QVERIFY(!QFile::exists(file("20240305")));
        QCOMPARE(contents(file("20240306")), creation("2024-03-06 08:00:00") + "2024-03-06 08:00:00 kept\n");
    }

    void concurrentLinesStayWhole()
    {
        // The clock stands still while the threads run, so all lines carry one stamp and the
        // pattern below can spell it out.
        ManualClock clock(at(2024, 3, 5, 8, 0, 0));
        Logger logger(m_dir, clock);
        constexpr int threads = 4;
        constexpr int lines = 25;
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            // The thread number is captured by value, because the loop changes t while the threads
            // are running.
            writers.emplace_back([&logger, t] {
                for (int n = 0; n < lines; ++n)
                    logger.logWrite(QStringLiteral("线程%1-%2").arg(t).arg(n));
            });
        }
        for (std::thread &writer : writers)
            writer.join();

        QStringList written = QString::fromUtf8(contents(file("20240305"))).split(u'\n');
        // The file ends in a line break, so splitting leaves an empty last piece; anything else
        // there would be an unfinished line.
        QCOMPARE(written.takeLast(), QString());
        QCOMPARE(written.takeFirst(), QStringLiteral("2024-03-05 08:00:00 创建日志文件"));
        QSet<QString> seen;
        // Anchored at both ends, so two lines run together, or one torn apart, do not match.
        static const QRegularExpression pattern(QStringLiteral("^2024-03-05 08:00:00 (线程\\d-\\d+)$"));
        for (const QString &line : written) {
            const QRegularExpressionMatch match = pattern.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            seen.insert(match.captured(1));
        }
        QCOMPARE(written.size(), threads * lines);
        // The line count alone would miss one line lost and another written twice. The set holds
        // each text once, so both numbers must be 4 * 25 = 100.
        QCOMPARE(seen.size(), threads * lines);
    }

    void writeFromInsideAWriteDoesNotDeadlock()
    {
        ReentrantClock clock(at(2024, 3, 5, 8, 0, 0));
        Logger logger(m_dir, clock);
        clock.logger = &logger;
        // Armed only now, because the constructor reads the clock as well to make the day's file,
        // and the nested write has to happen inside logWrite.
        clock.armed = true;
        logger.logWrite(QStringLiteral("outer"));
        // The inner line comes first: it is complete before the outer call has even received its
        // time.
        QCOMPARE(contents(file("20240305")),
            creation("2024-03-05 08:00:00") + "2024-03-05 08:00:00 inner\n2024-03-05 08:00:00 outer\n");
    }

    void sharedWriterUsesTheCachesFolder()
    {
        const QString caches = qEnvironmentVariable("XDG_CACHE_HOME");
        QVERIFY(!caches.isEmpty());
        QCOMPARE(Logger::sharedManager().directory(), caches + QStringLiteral("/presenter"));
        QCOMPARE(&Logger::sharedManager(), &Logger::sharedManager());

        // It runs on the machine's clock: its file is that of the latest day
        // in the folder, whatever the date.
        const QDir folder(caches + QStringLiteral("/presenter"));
        auto latest = [&] {
            // The date in the name has a fixed width, so sorting by name is sorting by date and
            // the last name is the latest day.
            const QStringList names
                = folder.entryList({QStringLiteral("Presenter-*.log")}, QDir::Files, QDir::Name);
            return names.isEmpty() ? QString() : folder.filePath(names.last());
        };
        const QString path = latest();
        QVERIFY2(QRegularExpression(QStringLiteral("/Presenter-\\d{8}\\.log$")).match(path).hasMatch(),
            qPrintable(path));
        const QByteArray before = contents(path);
        QVERIFY(before.contains("创建日志文件\n"));
        // A null format must add nothing: the pattern at the end has room for one stamped line
        // only, the one from the next call.
        logWrite(nullptr);
        logWrite("打开场景%d", qint64(2));
        const QString pathAfter = latest();
        const QByteArray after = contents(pathAfter);
        if (pathAfter == path)
            QVERIFY(after.startsWith(before));
        // Past midnight the line opens the next day's file, after its first line.
        const QByteArray added
            = pathAfter == path ? after.mid(before.size()) : after.mid(after.indexOf('\n') + 1);
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\d{4}-\\d\\d-\\d\\d (0[1-9]|1[0-2]):\\d\\d:\\d\\d 打开场景2\n$"))
                     .match(QString::fromUtf8(added))
                     .hasMatch(),
            added.constData());
    }
};

PRESENTER_TEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
