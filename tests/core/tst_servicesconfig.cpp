/*
 * Checks how ServicesConfig turns an INI-style file into services that are on or off, links and
 * notes about problems. The loading tests write their text to a file in a temporary directory, or
 * name one that does not exist, then compare the fields that ServicesConfig::load returns. The
 * address rule and the default path are tested directly, without loading a file.
 */
#include "core/ServicesConfig.h"
#include "tests/support/TestMain.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Presenter;

class TestServicesConfig : public QObject
{
    Q_OBJECT

private:
    // Puts text into services.conf and returns its path. The same file is truncated on each call,
    // so load one configuration before writing the next. The QFile closes and flushes as it goes
    // out of scope, so the caller reads the complete text.
    QString write(const QByteArray &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("services.conf"));
        QFile file(path);
        // QVERIFY cannot be used here: on failure it returns without a value, which a function
        // returning QString does not allow. qFatal ends the run instead.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(text);
        return path;
    }

    // Shared by all tests of this object and deleted from disk together with it.
    QTemporaryDir m_dir;

private slots:
    void acceptableAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://share.example/uld/" << true;
        // Schemes ignore case, and QUrl stores them in lower case.
        QTest::newRow("HTTPS upper case") << "HTTPS://share.example/" << true;
        // Plain http is accepted for the local machine only; a remote host needs https.
        QTest::newRow("http remote") << "http://share.example/uld/" << false;
        QTest::newRow("http localhost") << "http://localhost:8080/uld/" << true;
        QTest::newRow("http 127.0.0.1") << "http://127.0.0.1:5000/" << true;
        QTest::newRow("http 127.8.9.1") << "http://127.8.9.1/" << true;
        // The brackets belong to the URL syntax; QUrl::host() gives ::1 without them.
        QTest::newRow("http ::1") << "http://[::1]:5000/" << true;
        // An ordinary DNS name that merely begins with a loopback address. Matching on the prefix
        // "127." would wrongly accept it.
        QTest::newRow("http host named like loopback") << "http://127.0.0.1.example/" << false;
        // Only the exact name localhost counts, not names that end in it.
        QTest::newRow("http name below localhost") << "http://share.localhost/" << false;
        QTest::newRow("http 10.0.0.1") << "http://10.0.0.1/" << false;
        QTest::newRow("ftp") << "ftp://share.example/" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
    }
    void acceptableAddress()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        QCOMPARE(ServicesConfig::isAcceptableAddress(QUrl(url)), accepted);
    }

    void fullFile()
    {
        // Covers the syntax the parser must cope with: a comment line, a comment after a value,
        // spaces around the equals sign, and a quoted value. Inside the quotes the semicolon,
        // hash, equals sign, comma and space belong to the key, so it must come back whole.
        const QString path = write("; services of this installation\n"
                                   "[share]\n"
                                   "url=https://share.example/uld/     ; base address\n"
                                   "key=\"ab;cd ef#gh=ij,kl\"\n"
                                   "[update]\n"
                                   "url = https://update.example\n"
                                   "[collect]\n"
                                   "url=http://127.0.0.1:9999/public/collect/\n"
                                   "key=0123456789abcdefghijklmn\n"
                                   "[links]\n"
                                   "taobao=https://store.example/t\n"
                                   "jd=https://store.example/j\n"
                                   "help=https://help.example/\n"
                                   "mail=support@example.invalid\n");
        const ServicesConfig config = ServicesConfig::load(path);
        QVERIFY(config.share.isOn());
        QCOMPARE(config.share.url, QUrl(QStringLiteral("https://share.example/uld/")));
        QCOMPARE(config.share.key, QByteArray("ab;cd ef#gh=ij,kl"));
        // This section has no key, and with notes empty below, that alone must not be reported.
        QCOMPARE(config.update.url, QUrl(QStringLiteral("https://update.example")));
        QCOMPARE(config.collect.key, QByteArray("0123456789abcdefghijklmn"));
        QVERIFY(config.collect.isOn());
        QCOMPARE(config.taobao, QUrl(QStringLiteral("https://store.example/t")));
        QCOMPARE(config.jd, QUrl(QStringLiteral("https://store.example/j")));
        QCOMPARE(config.help, QUrl(QStringLiteral("https://help.example/")));
        QCOMPARE(config.mail, QStringLiteral("support@example.invalid"));
        QVERIFY2(config.notes.isEmpty(), qPrintable(config.notes.join(u'\n')));
    }

    // Each service that cannot be used is off with exactly one note, and no
    // note ever carries a key.
    void servicesOff()
    {
        // One cause per section: share has a key but a remote http address, collect has a good
        // address but no key, and update has text that is no address.
        const QString path = write("[share]\n"
                                   "url=http://share.example/uld/\n"
                                   "key=SECRETSHAREKEY0001\n"
                                   "[collect]\n"
                                   "url=https://collect.example/\n"
                                   "[update]\n"
                                   "url=not a url\n"
                                   "[links]\n"
                                   "taobao=https://user:pw@store.example/t?x=1\n");
        const ServicesConfig config = ServicesConfig::load(path);
        QVERIFY(!config.share.isOn());
        QVERIFY(!config.collect.isOn());
        QVERIFY(!config.update.isOn());
        // User info and a query do not make a link unusable; the loop below checks that the
        // password stays out of the notes.
        QVERIFY(config.taobao.isValid());
        QVERIFY(config.jd.isEmpty());
        QVERIFY(config.help.isEmpty());
        // share refused, collect without key, update invalid, jd and help missing
        QCOMPARE(config.notes.size(), 5);
        for (const QString &note : config.notes) {
            QVERIFY2(!note.contains(QLatin1String("SECRET")), qPrintable(note));
            // The password from the taobao link above.
            QVERIFY2(!note.contains(QLatin1String("pw")), qPrintable(note));
        }
    }

    void missingFile()
    {
        const ServicesConfig config = ServicesConfig::load(m_dir.filePath(QStringLiteral("absent.conf")));
        QVERIFY(!config.share.isOn());
        QVERIFY(!config.update.isOn());
        QVERIFY(!config.collect.isOn());
        QVERIFY(config.taobao.isEmpty());
        // A missing file gives a single note in total, not one for each service and link as when
        // entries are missing from a file that exists.
        QCOMPARE(config.notes.size(), 1);
    }

    void defaultPathUnderConfigHome()
    {
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        // Points the configuration home at the temporary directory, so the expected path does not
        // depend on the account running the test. encodeName turns the path into the bytes the
        // file system uses.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
        const QString path = ServicesConfig::defaultPath();
        qputenv("XDG_CONFIG_HOME", saved);
        QCOMPARE(path, m_dir.path() + QStringLiteral("/presenter/services.conf"));
    }
};

PRESENTER_TEST_GUILESS_MAIN(TestServicesConfig)
#include "tst_servicesconfig.moc"
