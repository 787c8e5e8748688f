/*
 * Checks that one instance per name holds a claim and that later ones reach it over a local
 * socket. The claiming SingleInstance lives in this process and answers only while its event loop
 * turns, so the helpers poll with QTest::qWait() instead of blocking. Second parties are the peer
 * program, raw non-blocking descriptors or a QLocalSocket, and signal spies show what came
 * through. Test functions that claim use an instance name of their own; data rows of one function
 * share it, which works because the instance is destroyed at the end of a row. One table instead
 * tests where RuntimeFolder puts its folder.
 */
#include "base/RuntimeFolder.h"
#include "platform/desktop/SingleInstance.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Presenter;

// Two real processes: this test is the first instance, the peer program the
// second.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    // A raw client of the channel, connected without waiting; -1 when the
    // server's queue is full.
    static int connectRaw(const QString &path)
    {
        // Non-blocking, because the server runs on this same thread: a connect that waited for
        // room in the queue would wait for an accept that cannot come. A local stream connect
        // succeeds once the client is queued, so a valid descriptor does not mean the server has
        // accepted it yet. The caller owns the descriptor and closes it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The size plus one copies the ending zero of the QByteArray too.
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()) + 1);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // Whether the server closed this client (end of stream), keeping our
    // event loop running meanwhile.
    static bool closedByServer(int fd, int waitMs = 5000)
    {
        // Checks at least once, whatever the wait. A received byte is thrown away and the loop
        // goes on, so an answer sent before the close does not hide it; errors other than "nothing
        // there yet" count as closed.
        QElapsedTimer timer;
        timer.start();
        do {
            char byte = 0;
            const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                return true;
            // Gives the server its turn: without this the close being waited for could not happen.
            QTest::qWait(5);
        } while (timer.elapsed() < waitMs);
        return false;
    }

    // Sends a line and reads the answer up to the line end.
    static QByteArray roundTrip(const QString &path, const QByteArray &line)
    {
        // Returns the answer with its line end, so callers compare against "ok\n". If the server
        // closes or 5 s pass first, whatever has arrived is returned and the comparison shows it.
        const int fd = connectRaw(path);
        if (fd < 0)
            return "(no connection)";
        ::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL);
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        while (!got.endsWith('\n') && timer.elapsed() < 5000) {
            char buffer[64];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0)
                got.append(buffer, n);
            else if (n == 0)
                break;
            else
                QTest::qWait(5);
        }
        ::close(fd);
        return got;
    }

    // Returns all the peer printed, trimmed, so its one line compares without the line end. The
    // exit code is written through the pointer, which must not be null. Extra arguments follow the
    // instance name and pick what the peer does, such as "command" and a verb.
    static QString runPeer(const QString &name, int *exitCode, const QStringList &more = {})
    {
        QProcess peer;
        peer.start(QStringLiteral(PEER_BINARY), QStringList{name} + more);
        // The peer blocks in its own wait while we serve it: keep our event
        // loop running meanwhile.
        QElapsedTimer timer;
        timer.start();
        // Polls the state because waitForFinished() would stop this thread from serving, and the
        // peer would sit out its wait unanswered.
        while (peer.state() != QProcess::NotRunning && timer.elapsed() < 10000)
            QTest::qWait(20);
        *exitCode = peer.exitCode();
        return QString::fromUtf8(peer.readAllStandardOutput()).trimmed();
    }

private slots:
    void secondInstanceBringsFirstForward()
    {
        // The spy is attached before the peer starts, so an activation cannot be missed. Exit code
        // 3 goes with "first answered"; a peer that becomes the first itself ends with 0, as later
        // tests show.
        SingleInstance first(QStringLiteral("presenter-test-a"));
        QVERIFY(first.claim());
        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        int exitCode = 0;
        QCOMPARE(
            runPeer(QStringLiteral("presenter-test-a"), &exitCode), QStringLiteral("second: first answered"));
        QCOMPARE(exitCode, 3);
        QCOMPARE(activations.size(), 1);
    }

    // A command reaches the first instance as its verb; a bare activation
    // stays what it was.
    void commandsReachFirst_data()
    {
        // Small letters, digits and a hyphen pass; a capital or a blank does not.
        QTest::addColumn<QString>("verb");
        QTest::addColumn<bool>("taken");
        QTest::newRow("check for updates") << "check-update" << true;
        QTest::newRow("digits") << "verb2" << true;
        QTest::newRow("upper case") << "Check" << false;
        QTest::newRow("blank inside") << "check update" << false;
    }

    void commandsReachFirst()
    {
        QFETCH(QString, verb);
        QFETCH(bool, taken);
        // No known verbs are set here, so a well-formed verb is enough to be taken. The tests that
        // call setKnownVerbs() show the stricter case.
        SingleInstance first(QStringLiteral("presenter-test-e"));
        QVERIFY(first.claim());
        QSignalSpy commands(&first, &SingleInstance::commandReceived);
        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        int exitCode = 0;
        const QString said
            = runPeer(QStringLiteral("presenter-test-e"), &exitCode, {QStringLiteral("command"), verb});
        QCOMPARE(said, taken ? QStringLiteral("second: command taken") : QStringLiteral("second: no answer"));
        QCOMPARE(commands.size(), taken ? 1 : 0);
        if (taken)
            QCOMPARE(commands.first().first().toString(), verb);
        // A command must not also count as an activation, which would bring the first instance
        // forward on each one.
        QCOMPARE(activations.size(), 0);
    }

    // A malformed command line over the socket is not taken.
    void malformedCommandRefused()
    {
        SingleInstance first(QStringLiteral("presenter-test-f"));
        QVERIFY(first.claim());
        QSignalSpy commands(&first, &SingleInstance::commandReceived);
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        QVERIFY(socket.waitForConnected(2000));
        socket.write("command ../../x\n");
        socket.flush();
        // Waiting for the server to hang up comes before the count: checked straight after the
        // write, zero commands would prove nothing, as the line might not have been read yet.
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(commands.size(), 0);
    }

    // Whatever idle or half-finished clients do, a whole line is still
    // answered: at most 32 are held (the oldest goes first) and one that
    // has not sent its line within 2 s is dropped.
    void hostileClientsLeaveChannelOpen_data()
    {
        // The rows sit on both sides of each limit: 32 and 33 clients, 1999 and 2000 ms, 63 and 64
        // bytes without a line end. The lower value is still held and the upper one drops.
        QTest::addColumn<int>("clients");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("advanceMs");
        QTest::addColumn<int>("held");
        QTest::addColumn<bool>("firstDropped");
        QTest::newRow("32 idle: all held") << 32 << QByteArray() << 0 << 32 << false;
        QTest::newRow("33 idle: the oldest goes") << 33 << QByteArray() << 0 << 32 << true;
        QTest::newRow("half line at 1999 ms: held") << 1 << QByteArray("comm") << 1999 << 1 << false;
        QTest::newRow("half line at 2000 ms: dropped") << 1 << QByteArray("comm") << 2000 << 0 << true;
        QTest::newRow("idle at 2000 ms: all dropped") << 5 << QByteArray() << 2000 << 0 << true;
        QTest::newRow("63 bytes, no line end: held") << 1 << QByteArray(63, 'x') << 0 << 1 << false;
        QTest::newRow("64 bytes, no line end: dropped") << 1 << QByteArray(64, 'x') << 0 << 0 << true;
    }

    void hostileClientsLeaveChannelOpen()
    {
        QFETCH(int, clients);
        QFETCH(QByteArray, sent);
        QFETCH(int, advanceMs);
        QFETCH(int, held);
        QFETCH(bool, firstDropped);
        // The 2 s limit is tested by moving this clock, not by waiting. It is declared before the
        // instance that points to it, so it is destroyed after it.
        ManualClock clock;
        SingleInstance::Options options;
        options.clock = &clock;
        SingleInstance first(QStringLiteral("presenter-test-h"), options);
        first.setKnownVerbs({QStringLiteral("settings")});
        QVERIFY(first.claim());
        QSignalSpy commands(&first, &SingleInstance::commandReceived);
        std::vector<int> fds;
        // After each connect the held count must settle at min(i + 1, 32): the 33rd client (i =
        // 32) gives 32, not 33. With 64 bytes sent the same number is taken off again, so the
        // first client gives 1 - 1 = 0.
        for (int i = 0; i < clients; ++i) {
            const int fd = connectRaw(first.socketPath());
            QVERIFY(fd >= 0);
            if (!sent.isEmpty())
                QCOMPARE(
                    ::send(fd, sent.constData(), size_t(sent.size()), MSG_NOSIGNAL), ssize_t(sent.size()));
            fds.push_back(fd);
            // One at a time, so the oldest is the first.
            QTRY_COMPARE(
                first.heldClients(), std::min(i + 1, 32) - (sent.size() >= 64 ? std::min(i + 1, 32) : 0));
        }
        clock.advanceMs(advanceMs);
        // Compared without a retry, so the drop has to show as soon as the clock has been moved.
        QCOMPARE(first.heldClients(), held);
        // Must come before the round trip below: with 32 clients held, that one is the 33rd and
        // pushes out the oldest, the very one looked at here. A client expected to stay open is
        // watched for 50 ms only, since the full wait would be spent each time.
        QCOMPARE(closedByServer(fds.front(), firstDropped ? 5000 : 50), firstDropped);
        QCOMPARE(roundTrip(first.socketPath(), "command settings\n"), QByteArray("ok\n"));
        QCOMPARE(commands.size(), 1);
        // Plain descriptors have no owner that closes them, so the test does it, also for those
        // the server has dropped.
        for (const int fd : fds)
            ::close(fd);
    }

    // Only a known verb is taken; anything else gets an error answer,
    // never "ok".
    void answers_data()
    {
        // An unknown verb and a malformed one get different errors. An activation is answered "ok"
        // like a command, but must not raise the command signal, hence the 0 in its row.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("commands");
        QTest::newRow("known verb") << QByteArray("command settings\n") << QByteArray("ok\n") << 1;
        QTest::newRow("unknown verb")
            << QByteArray("command reboot\n") << QByteArray("error unknown command\n") << 0;
        QTest::newRow("malformed verb")
            << QByteArray("command ../../x\n") << QByteArray("error malformed request\n") << 0;
        QTest::newRow("garbage") << QByteArray("hello there\n") << QByteArray("error malformed request\n")
                                 << 0;
        QTest::newRow("activation") << QByteArray("activate\n") << QByteArray("ok\n") << 0;
    }

    void answers()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, answer);
        QFETCH(int, commands);
        SingleInstance first(QStringLiteral("presenter-test-i"));
        first.setKnownVerbs({QStringLiteral("settings")});
        QVERIFY(first.claim());
        QSignalSpy received(&first, &SingleInstance::commandReceived);
        QCOMPARE(roundTrip(first.socketPath(), line), answer);
        // Counted right after the answer was read, so the signal has to be out by then.
        QCOMPARE(received.size(), commands);
    }

    // The client side of an unknown verb: the refusal and its reason.
    void unknownVerbRefusedToSecond()
    {
        // On the wire the refusal is "error unknown command", as in the table above; the peer
        // reports the reason without the leading "error".
        SingleInstance first(QStringLiteral("presenter-test-j"));
        first.setKnownVerbs({QStringLiteral("settings")});
        QVERIFY(first.claim());
        int exitCode = 0;
        QCOMPARE(runPeer(QStringLiteral("presenter-test-j"), &exitCode,
                     {QStringLiteral("command"), QStringLiteral("reboot")}),
            QStringLiteral("second: refused: unknown command"));
    }

    // A first instance whose descriptors run out while 300 idle clients
    // knock still answers a command afterwards, and says so once in the log.
    void acceptFailingUnderLowDescriptorLimit()
    {
        QProcess peer;
        peer.start(QStringLiteral(PEER_BINARY),
            {QStringLiteral("presenter-test-k"), QStringLiteral("serve"), QStringLiteral("6")});
        // The peer must be serving before the clients knock: until its socket exists, connecting
        // would fail for all 300.
        QVERIFY(peer.waitForReadyRead(10000));
        QCOMPARE(peer.readLine().trimmed(), QByteArray("serving"));
        // Never claims. It serves to work out the socket path from the shared name and to send
        // commands as a client.
        SingleInstance second(QStringLiteral("presenter-test-k"));
        std::vector<int> idle;
        for (int i = 0; i < 300; ++i) {
            const int fd = connectRaw(second.socketPath());
            // A full queue gives -1 and that client is left out, so fewer than 300 may be
            // collected.
            if (fd >= 0)
                idle.push_back(fd);
        }
        // More clients must have got through than the 6 handed to the peer, or the run would not
        // put its limit to the test.
        QVERIFY(idle.size() > 6);
        QString reason;
        // The idle clients are still connected at this point, so the command has to get through in
        // spite of them. They are closed only after the peer has reported it.
        QCOMPARE(
            second.sendCommand(QStringLiteral("settings"), 10000, &reason), SingleInstance::Reply::Taken);
        QTRY_VERIFY(peer.canReadLine());
        QCOMPARE(peer.readLine().trimmed(), QByteArray("command settings"));
        // The socket file must still be there: the peer kept its channel through the failures.
        QVERIFY(QFileInfo::exists(second.socketPath()));
        for (const int fd : idle)
            ::close(fd);
        // Ends the peer in an orderly way, so its exit code can be checked and its log is complete
        // before it is read.
        QCOMPARE(second.sendCommand(QStringLiteral("quit"), 10000), SingleInstance::Reply::Taken);
        QVERIFY(peer.waitForFinished(10000));
        QCOMPARE(peer.exitCode(), 0);

        const QString logs = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
            + QStringLiteral("/presenter");
        QByteArray all;
        for (const QFileInfo &file :
            QDir(logs).entryInfoList({QStringLiteral("Presenter-*.log")}, QDir::Files)) {
            QFile log(file.filePath());
            QVERIFY(log.open(QIODevice::ReadOnly));
            all += log.readAll();
        }
        // Exactly one: repeated failures must not fill the log. All matching files are joined
        // first, so a message left in the folder by an earlier run would be counted too.
        QCOMPARE(all.count(QByteArray("实例通道接受连接失败")), 1);
    }

    // Where the lock, the socket and the update's extraction go.
    void runtimeFolder_data()
    {
        // The order of preference is runtime, cache, temporary folder. A place that is missing,
        // open to others, foreign or a link is passed over for the next one, and when the
        // temporary folder fails as well the answer is an empty string.
        QTest::addColumn<QString>("runtime"); // "", "private", "open", "foreign", "link"
        QTest::addColumn<QString>("cache"); // "", "fresh", "open"
        QTest::addColumn<QString>("temp"); // "fresh", "open", "foreign"
        QTest::addColumn<QString>("chosen"); // "runtime", "cache", "temp", ""
        QTest::newRow("runtime folder private") << "private"
                                                << "fresh"
                                                << "fresh"
                                                << "runtime";
        QTest::newRow("runtime folder unset") << ""
                                              << "fresh"
                                              << "fresh"
                                              << "cache";
        QTest::newRow("runtime folder mode 755") << "open"
                                                 << "fresh"
                                                 << "fresh"
                                                 << "cache";
        QTest::newRow("runtime folder not ours") << "foreign"
                                                 << "fresh"
                                                 << "fresh"
                                                 << "cache";
        QTest::newRow("runtime folder a link to ours") << "link"
                                                       << "fresh"
                                                       << "fresh"
                                                       << "cache";
        QTest::newRow("own cache folder mode 777") << ""
                                                   << "open"
                                                   << "fresh"
                                                   << "temp";
        QTest::newRow("no cache folder") << ""
                                         << ""
                                         << "fresh"
                                         << "temp";
        QTest::newRow("temporary folder of another user") << ""
                                                          << "open"
                                                          << "foreign"
                                                          << "";
        QTest::newRow("temporary folder mode 755") << ""
                                                   << "open"
                                                   << "open"
                                                   << "";
    }

    void runtimeFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, cache);
        QFETCH(QString, temp);
        QFETCH(QString, chosen);
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString uid = QString::number(::geteuid());
        // A folder of another user: made ours and given away as root;
        // otherwise root's own home, when it is private.
        auto foreignFolder = [&](const QString &path) -> QString {
            // The folder is private (0700) before it changes hands, so its owner is the only thing
            // left to object to. If the chown is not permitted the path comes back empty and the
            // caller skips the row.
            if (::geteuid() == 0) {
                QDir().mkpath(path);
                ::chmod(QFile::encodeName(path).constData(), 0700);
                return ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0 ? path : QString();
            }
            struct stat info;
            // The mask 077 picks the rights of group and others: mode 0700 leaves 0 and will do,
            // 0755 leaves 055 and will not, as it could be turned down for its mode instead of its
            // owner.
            return ::stat("/root", &info) == 0 && info.st_uid == 0 && (info.st_mode & 077) == 0
                ? QStringLiteral("/root")
                : QString();
        };
        auto folderWithMode = [](const QString &path, mode_t mode) {
            // mkpath() creates folders subject to the umask, so the mode is set explicitly
            // afterwards. It applies to the last folder of the path, not to its parents.
            QDir().mkpath(path);
            ::chmod(QFile::encodeName(path).constData(), mode);
            return path;
        };
        // Stays empty for the rows where the runtime folder is unset.
        QString runtimeDir;
        if (runtime == u"private")
            runtimeDir = folderWithMode(base.filePath(QStringLiteral("runtime")), 0700);
        else if (runtime == u"open")
            runtimeDir = folderWithMode(base.filePath(QStringLiteral("runtime")), 0755);
        else if (runtime == u"link") {
            // The target is ours and 0700, so it would be accepted under its own name; the link is
            // the one difference.
            folderWithMode(base.filePath(QStringLiteral("real")), 0700);
            runtimeDir = base.filePath(QStringLiteral("runtime"));
            QVERIFY(QFile::link(base.filePath(QStringLiteral("real")), runtimeDir));
        } else if (runtime == u"foreign") {
            runtimeDir = foreignFolder(base.filePath(QStringLiteral("runtime")));
            if (runtimeDir.isEmpty())
                QSKIP("no folder of another user to point at");
        }
        QString cacheHome;
        // "fresh" only names the path and creates nothing, so choosing it includes making the
        // folders.
        if (cache == u"fresh")
            cacheHome = base.filePath(QStringLiteral("cache"));
        else if (cache == u"open") {
            cacheHome = base.filePath(QStringLiteral("cache"));
            folderWithMode(cacheHome + QStringLiteral("/presenter/run"), 0777);
        }
        const QString tempDir = base.filePath(QStringLiteral("tmp"));
        QDir().mkpath(tempDir);
        // The user's id is part of the name, so users sharing a temporary folder do not collide:
        // id 1000 gives "presenter-1000".
        const QString tempOwn = tempDir + QStringLiteral("/presenter-") + uid;
        if (temp == u"open")
            folderWithMode(tempOwn, 0755);
        else if (temp == u"foreign" && foreignFolder(tempOwn).isEmpty())
            QSKIP("cannot give a folder to another user without root");

        const QString got = RuntimeFolder::choose(runtimeDir, cacheHome, tempDir);
        // A runtime folder is used as it is, while the cache gets "/presenter/run" added and the
        // temporary folder the name with the user's id.
        const QString expected = chosen == u"runtime" ? runtimeDir
            : chosen == u"cache"                      ? cacheHome + QStringLiteral("/presenter/run")
            : chosen == u"temp"                       ? tempOwn
                                                      : QString();
        QCOMPARE(got, expected);
        if (!got.isEmpty()) {
            struct stat info;
            // lstat() does not follow links, so a link given as the answer would show up here
            // instead of passing on its target's mode. The mask 07777 takes in the special bits
            // too: the mode must be 0700 and nothing more.
            QCOMPARE(::lstat(QFile::encodeName(got).constData(), &info), 0);
            QCOMPARE(info.st_mode & 07777, mode_t(0700));
            QCOMPARE(info.st_uid, ::geteuid());
        }
        // Given-away folders go back to us so the temporary folder can go.
        if (::geteuid() == 0) {
            // Limited to paths under the test's own base, and lchown() changes a link itself, not
            // what it points to.
            for (const QString &path : {runtimeDir, tempOwn})
                if (!path.isEmpty() && path.startsWith(base.path())) [[maybe_unused]]
                    const int ignored = ::lchown(QFile::encodeName(path).constData(), 0, 0);
        }
    }

    // What a lock file says is no reason to stay away: a leftover naming a
    // process of another user (here init's, 1) or a live one of ours is
    // taken over, as long as no live instance holds the lock.
    void lockFileContentIgnored_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("another user's process") << QByteArray("1\npresenter\nsomehost\n");
        // The parent process is alive while the test runs and the host name is this machine's, so
        // a check of the recorded process would find it running.
        QTest::newRow("a live process of ours") << QByteArray::number(qint64(::getppid())) + "\npresenter\n"
                + QSysInfo::machineHostName().toUtf8() + "\n";
        QTest::newRow("garbage") << QByteArray("\x01\x02 not a number");
    }

    void lockFileContentIgnored()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SingleInstance::Options options;
        options.folder = folder.path();
        // The name has to be the instance name plus ".lock", inside the folder given in the
        // options; otherwise the instance would never meet this file.
        QFile lock(folder.filePath(QStringLiteral("presenter-test-l.lock")));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(content);
        // Closing writes out the buffered content, so it is on disk before the claim.
        lock.close();
        SingleInstance first(QStringLiteral("presenter-test-l"), options);
        QVERIFY(first.claim());
        SingleInstance second(QStringLiteral("presenter-test-l"), options);
        // Shows that the first claim took a real lock and did not merely ignore the file.
        QVERIFY(!second.claim());
    }

    // Who holds the lock is the kernel's answer: the file's PID counts only
    // while its writer holds the lock, and a release lets a successor in.
    void holderAndRelease()
    {
        SingleInstance first(QStringLiteral("presenter-test-m"));
        QCOMPARE(first.holder(), qint64(0));
        QVERIFY(first.claim());
        QCOMPARE(first.holder(), qint64(::getpid()));
        first.release();
        // Releasing removes the socket as well, so a later start does not find a channel nobody
        // serves.
        QVERIFY(!QFileInfo::exists(first.socketPath()));
        // The file still names us, but nobody holds it.
        QCOMPARE(first.holder(), qint64(0));
        int exitCode = -1;
        // The released object still exists while the peer claims, so the release alone has to free
        // the name.
        QCOMPARE(runPeer(QStringLiteral("presenter-test-m"), &exitCode), QStringLiteral("first"));
        QCOMPARE(exitCode, 0);
    }

    // A process that waits for the lock takes over once the first ends,
    // instead of calling itself the second.
    void awaitTakesOverWhenFirstEnds()
    {
        // Held by pointer so that the test decides when the first instance ends.
        auto first = std::make_unique<SingleInstance>(QStringLiteral("presenter-test-g"));
        QVERIFY(first->claim());
        QProcess peer;
        peer.start(QStringLiteral(PEER_BINARY),
            {QStringLiteral("presenter-test-g"), QStringLiteral("await"), QStringLiteral("10000")});
        QTRY_VERIFY(peer.canReadLine());
        // The peer must be waiting before the first one goes; otherwise it could find the lock
        // free at once and the takeover would go untested.
        QCOMPARE(peer.readLine().trimmed(), QByteArray("waiting"));
        first.reset();
        // Blocking is fine here, unlike in runPeer(): the first instance is gone and this process
        // has nothing left to serve.
        QVERIFY(peer.waitForFinished(15000));
        QCOMPARE(peer.readAllStandardOutput().trimmed(), QByteArray("first"));
        QCOMPARE(peer.exitCode(), 0);
    }

    void instanceFreedWhenFirstEnds()
    {
        {
            // The inner block ends the instance without a call to release(), so its destructor has
            // to give up the claim.
            SingleInstance first(QStringLiteral("presenter-test-b"));
            QVERIFY(first.claim());
        }
        int exitCode = -1;
        QCOMPARE(runPeer(QStringLiteral("presenter-test-b"), &exitCode), QStringLiteral("first"));
        QCOMPARE(exitCode, 0);
    }

    void sameProcessCannotClaimTwice()
    {
        // The claim belongs to the object, not to the process: a second object is turned away
        // although both have the same process id.
        SingleInstance first(QStringLiteral("presenter-test-c"));
        SingleInstance second(QStringLiteral("presenter-test-c"));
        QVERIFY(first.claim());
        QVERIFY(!second.claim());
    }

    // A stranger writing garbage to the socket is dropped and nothing is
    // brought forward.
    void garbageIgnored()
    {
        SingleInstance first(QStringLiteral("presenter-test-d"));
        QVERIFY(first.claim());
        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        QVERIFY(socket.waitForConnected(2000));
        socket.write("hello there\n");
        socket.flush();
        // As with the malformed command, the hang-up shows the line was dealt with, which gives
        // the zero below its meaning.
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(activations.size(), 0);
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it; without it the test would not link.
PRESENTER_TEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
