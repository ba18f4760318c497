#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tunora::test {

// The keys of a request target's query in their order, with their values decoded.
inline QList<std::pair<QString, QString>> decodedQuery(const QByteArray &target)
{
    QList<std::pair<QString, QString>> pairs;
    const qsizetype q = target.indexOf('?');
    if (q < 0)
        return pairs;
    for (const QByteArray &pair : target.mid(q + 1).split('&')) {
        const qsizetype eq = pair.indexOf('=');
        pairs.append({QString::fromUtf8(pair.left(eq)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1)))});
    }
    return pairs;
}

// A page of tables nested `levels` deep around `inner`, as a hostile server sends it.
inline QByteArray nestedTables(int levels, const QByteArray &inner)
{
    QByteArray page;
    for (int i = 0; i < levels; ++i)
        page += "<table><tr><td>";
    page += inner;
    for (int i = 0; i < levels; ++i)
        page += "</td></tr></table>";
    return page;
}

struct HttpRequest
{
    QByteArray method;
    QByteArray target; // path and query exactly as sent
    QByteArray head;   // request line and headers
};
struct HttpResponse
{
    QByteArray status = "200 OK";
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body = "<html><body><p>OK</p></body></html>";
    QByteArray headers; // more header lines, each ended by "\r\n"
    bool hold = false;  // answer nothing until release()
    // The whole answer a byte at a time, one every dripMs, as a stalled peer sends it.
    int dripMs = 0;
    // The status line, then one header line that never ends: the server keeps sending it
    // as fast as the client takes it, until the client hangs up.
    bool endlessHeader = false;
    // A chunked answer whose first chunk is followed by carriage returns without end.
    bool endlessCarriageReturns = false;
    // As a proxy asked to open a tunnel: "200 Connection established", and the connection
    // stays open; whatever the client sends next lands in `received`.
    bool tunnel = false;
};

// A plain HTTP server on 127.0.0.1 that records every request it gets and answers each
// with what the test asks for. Everything any client sent is kept as raw bytes too, so a
// test can see what crossed the wire, TLS handshakes included. It runs on the test's event
// loop: wait for it with waitForRequests.
class HttpRecorder
{
public:
    using Request = HttpRequest;
    using Response = HttpResponse;

    HttpRecorder()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { acceptAll(); });
    }

    bool listening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString endpoint(const QString &scheme = QStringLiteral("http")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port());
    }

    // Decides the answer to each request; the default answers 200 with a small page.
    std::function<Response(const Request &)> respond = [](const Request &) { return Response(); };

    bool waitForRequests(size_t count, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return requests.size() >= count; }, ms);
    }

    // Answers the held requests now (their clients may have gone meanwhile).
    void release(const Response &response = Response())
    {
        for (const QPointer<QTcpSocket> &socket : std::exchange(m_held, {}))
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                answer(socket, response);
    }
    // How many connections clients have closed before they got their answer.
    int abandoned() const { return m_abandoned; }

    std::vector<Request> requests;
    QByteArray received;

private:
    void acceptAll()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                const QByteArray data = socket->readAll();
                received += data;
                *buffer += data;
                readRequests(socket, *buffer);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                if (!socket->property("answered").toBool())
                    ++m_abandoned;
                socket->deleteLater();
            });
        }
    }

    void readRequests(QTcpSocket *socket, QByteArray &buffer)
    {
        // Not HTTP (a TLS handshake): answer in plain text and hang up, as a server that
        // speaks no TLS would.
        if (!buffer.isEmpty() && buffer.front() == char(0x16)) {
            socket->setProperty("answered", true);
            socket->write("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            buffer.clear();
            return;
        }
        qsizetype end;
        while ((end = buffer.indexOf("\r\n\r\n")) >= 0) {
            Request request;
            request.head = buffer.left(end);
            buffer.remove(0, end + 4);
            const QList<QByteArray> first = request.head.split('\r').value(0).split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            requests.push_back(request);
            const Response response = respond(request);
            if (response.hold) {
                m_held.append(socket);
            } else {
                answer(socket, response);
            }
        }
    }

    static void answer(QTcpSocket *socket, const Response &response)
    {
        socket->setProperty("answered", true);
        if (response.endlessHeader) {
            sendEndless(socket, "HTTP/1.1 200 OK\r\nX-Filler: ", 'a');
            return;
        }
        if (response.endlessCarriageReturns) {
            sendEndless(socket, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc",
                        '\r');
            return;
        }
        if (response.tunnel) {
            socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
            return;
        }
        QByteArray head = "HTTP/1.1 " + response.status + "\r\n";
        if (!response.contentType.isEmpty())
            head += "Content-Type: " + response.contentType + "\r\n";
        head += response.headers;
        head += "Content-Length: " + QByteArray::number(response.body.size()) +
                "\r\nConnection: close\r\n\r\n";
        if (response.dripMs > 0) {
            drip(socket, head + response.body, response.dripMs);
            return;
        }
        socket->write(head + response.body);
        socket->disconnectFromHost();
    }

    static void drip(QTcpSocket *socket, const QByteArray &bytes, int intervalMs)
    {
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, bytes, sent] {
            if (*sent == bytes.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(bytes.mid((*sent)++, 1));
        });
        timer->start(intervalMs);
    }

    // `start`, then `filler` bytes as fast as the client takes them, until it hangs up.
    static void sendEndless(QTcpSocket *socket, const QByteArray &start, char filler)
    {
        const QByteArray block(64 * 1024, filler);
        socket->write(start);
        // Topped up whenever the client has taken what was sent.
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, block] {
            if (socket->bytesToWrite() < block.size())
                socket->write(block);
        });
        socket->write(block);
    }

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_held;
    int m_abandoned = 0;
};

} // namespace tunora::test
