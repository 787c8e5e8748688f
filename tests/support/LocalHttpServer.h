/*
 * Answers HTTP requests inside the test process: socket bytes become a Request, the handler routed
 * for its path turns that into an Answer, and the Answer is written back. Bytes collect per socket
 * until head and body are complete, since a request may arrive in several reads. An Answer can
 * also ask for a delay, a hang, a stall or a false length, which the sending side carries out.
 * Nothing moves unless the event loop runs, so a test that blocks it gets no answer.
 */
#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests of the network layer and its
// clients. Each path is answered by a handler; requests are recorded whole.
// It runs in the test's own event loop and goes away with the test.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace Presenter::Testing {

class LocalHttpServer : public QObject
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path; // with the query, as sent
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    struct Answer
    {
        int status = 200;
        QByteArray reason = "OK";
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool announceLength = true; // without it the body ends with the connection
        bool hang = false; // read the request, say nothing
        int delayMs = 0; // answer this much later
        qint64 endlessBytes = 0; // after the body, send this many more bytes in chunks
        qint64 announcedLength = -1; // a Content-Length other than the body's
        bool stall = false; // after the body, keep the connection open and send nothing

        static Answer ok(const QByteArray &body, const QByteArray &type = "application/json")
        {
            Answer answer;
            answer.headers = {{"Content-Type", type}};
            answer.body = body;
            return answer;
        }
        static Answer withStatus(int code, const QByteArray &reason, const QByteArray &body = {})
        {
            Answer answer;
            answer.status = code;
            answer.reason = reason;
            answer.body = body;
            return answer;
        }
        static Answer redirect(const QByteArray &location, int code = 302)
        {
            Answer answer = withStatus(code, "Found");
            answer.headers = {{"Location", location}};
            return answer;
        }
    };

    using Handler = std::function<Answer(const Request &)>;

    // Port 0 lets the system pick a free port, which port() and url() then report. Listening
    // starts here and may fail, so check isListening() before using the address.
    explicit LocalHttpServer(quint16 port = 0)
    {
        m_listening = m_server.listen(QHostAddress::LocalHost, port);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                // The socket is freed once the peer is gone, which is why code that runs later
                // holds it through a QPointer.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { receive(socket); });
            }
        });
    }

    bool isListening() const { return m_listening; }
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString &path = QStringLiteral("/")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
    }

    // A later call for the same path replaces the earlier handler. The path is matched whole and
    // without its query, so "/a" does not cover "/a/b".
    void route(const QByteArray &path, Handler handler) { m_routes.insert(path, std::move(handler)); }
    void route(const QByteArray &path, const Answer &answer)
    {
        m_routes.insert(path, [answer](const Request &) { return answer; });
    }

    QList<Request> requests;
    int connections = 0;
    qint64 bytesSent = 0;

private:
    void receive(QTcpSocket *socket)
    {
        QByteArray &buffer = m_pending[socket];
        buffer += socket->readAll();
        // Without the blank line the head is incomplete; the bytes stay in m_pending and the next
        // readyRead tries again.
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // A line without a name before its colon is skipped, and a repeated header keeps its
            // last value.
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(
                    lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // A missing Content-Length counts as 0. The 4 is the blank line's CR LF CR LF: with a head
        // of 100 bytes and a length of 10, handling waits for 114 bytes.
        const qsizetype length = request.headers.value("content-length").toLongLong();
        if (buffer.size() - headEnd - 4 < length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        // Invalidates buffer, which refers into this hash, so the body has to be copied out first.
        m_pending.remove(socket);
        // Recorded before routing, so requests that hang or get a 404 are listed too.
        requests << request;

        const QByteArray route = request.path.split('?').value(0);
        const Answer answer = m_routes.contains(route) ? m_routes.value(route)(request)
                                                       : Answer::withStatus(404, "Not Found");
        if (answer.hang)
            return;
        QPointer<QTcpSocket> guard(socket);
        const auto send = [this, guard, answer] {
            if (guard)
                write(guard, answer);
        };
        if (answer.delayMs > 0)
            QTimer::singleShot(answer.delayMs, this, send);
        else
            send();
    }

    void write(QTcpSocket *socket, const Answer &answer)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + answer.reason + "\r\n";
        for (const auto &[name, value] : answer.headers)
            head += name + ": " + value + "\r\n";
        // With endlessBytes set no length is sent, and the client learns the end from the closed
        // connection.
        if (answer.announceLength && answer.endlessBytes == 0)
            head += "Content-Length: "
                + QByteArray::number(
                    answer.announcedLength >= 0 ? answer.announcedLength : answer.body.size())
                + "\r\n";
        head += "Connection: close\r\n\r\n";
        bytesSent += socket->write(head + answer.body);
        if (answer.stall)
            return;
        if (answer.endlessBytes == 0) {
            // Closes after the queued bytes have gone out, so the answer is not cut short.
            socket->disconnectFromHost();
            return;
        }
        // Keeps sending while the peer reads, so a client that fails to stop
        // at its cap would see all of it.
        auto left = std::make_shared<qint64>(answer.endlessBytes);
        QPointer<QTcpSocket> guard(socket);
        const auto more = [this, guard, left] {
            if (!guard)
                return;
            if (*left <= 0) {
                guard->disconnectFromHost();
                return;
            }
            // Above 256 KiB queued, sending pauses until the next bytesWritten. A chunk adds at
            // most 64 KiB, so chunks never take the queue past 320 KiB.
            if (guard->bytesToWrite() > 256 * 1024)
                return;
            // The last chunk may be smaller: 100,000 bytes go out as 65,536 and then 34,464.
            const qint64 n = std::min<qint64>(*left, 64 * 1024);
            *left -= n;
            bytesSent += guard->write(QByteArray(n, 'x'));
        };
        connect(socket, &QTcpSocket::bytesWritten, this, more);
        more();
    }

    QTcpServer m_server;
    bool m_listening = false;
    QHash<QByteArray, Handler> m_routes;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

} // namespace Presenter::Testing
