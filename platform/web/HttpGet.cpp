#include "platform/web/HttpGet.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace {

// A browser follows a handful; a chain longer than this goes nowhere useful.
constexpr int kMostRedirects = 5;
// What the socket may hold unread; the answer is taken from it as it arrives.
constexpr qint64 kSocketBuffer = 64 * 1024;

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QByteArray hostHeader(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    return host;
}

} // namespace

HttpGet::HttpGet(const QUrl &url, std::chrono::milliseconds deadline, HttpAnswer::Limits limits,
                 QObject *parent)
    : QObject(parent), m_limits(limits), m_answer(limits)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { end(Outcome::TimedOut); });
    m_deadline.start(deadline);
    connectTo(url);
}

HttpGet::~HttpGet()
{
    dropSocket();
}

void HttpGet::connectTo(const QUrl &url)
{
    m_url = url;
    m_answer = HttpAnswer(m_limits);
    m_received = 0;
    const bool secure = url.scheme() == u"https";
    if (secure && !QSslSocket::supportsSsl()) {
        m_socketError = QAbstractSocket::SslInternalError;
        // Reported from the event loop, as every other outcome is.
        QTimer::singleShot(0, this, [this] { end(Outcome::NoConnection); });
        return;
    }
    QTcpSocket *socket = secure ? new QSslSocket(this) : new QTcpSocket(this);
    m_socket = socket;
    socket->setReadBufferSize(kSocketBuffer);
    connect(socket, &QTcpSocket::readyRead, this, &HttpGet::readAvailable);
    connect(socket, &QTcpSocket::disconnected, this, &HttpGet::peerClosed);
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError) {
            peerClosed();
            return;
        }
        m_socketError = error;
        end(Outcome::NoConnection);
    });
    if (secure) {
        auto *ssl = static_cast<QSslSocket *>(socket);
        connect(ssl, &QSslSocket::encrypted, this, &HttpGet::sendRequest);
        ssl->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    } else {
        connect(socket, &QTcpSocket::connected, this, &HttpGet::sendRequest);
        socket->connectToHost(url.host(), quint16(url.port(80)));
    }
}

void HttpGet::sendRequest()
{
    QByteArray target =
        m_url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    m_socket->write("GET " + target + " HTTP/1.1\r\nHost: " + hostHeader(m_url) +
                    "\r\nAccept: */*\r\nAccept-Encoding: identity\r\n"
                    "User-Agent: Tunora Broadcast\r\nConnection: close\r\n\r\n");
}

void HttpGet::readAvailable()
{
    while (m_socket && m_outcome == Outcome::Pending && m_socket->bytesAvailable() > 0) {
        const QByteArray bytes = m_socket->read(kSocketBuffer);
        m_received += bytes.size();
        switch (m_answer.feed(bytes)) {
        case HttpAnswer::State::Done:
            answerDone();
            return;
        case HttpAnswer::State::Failed:
            end(Outcome::BadAnswer);
            return;
        case HttpAnswer::State::Head:
        case HttpAnswer::State::Body:
            break;
        }
    }
}

void HttpGet::peerClosed()
{
    if (m_outcome != Outcome::Pending || !m_socket)
        return;
    readAvailable();
    if (m_outcome != Outcome::Pending || !m_socket)
        return;
    if (m_received == 0) {
        m_socketError = QAbstractSocket::RemoteHostClosedError;
        end(Outcome::NoConnection);
        return;
    }
    if (m_answer.finish() == HttpAnswer::State::Done)
        answerDone();
    else
        end(Outcome::BadAnswer);
}

void HttpGet::answerDone()
{
    const QByteArray location = m_answer.header("Location");
    if (!isRedirect(m_answer.status()) || location.isEmpty()) {
        end(Outcome::Answered);
        return;
    }
    const QUrl next = m_url.resolved(QUrl::fromEncoded(location));
    const QString scheme = next.scheme();
    // Where the answer points nowhere this request may go, it is the answer.
    if (!next.isValid() || next.host().isEmpty() || (scheme != u"https" && scheme != u"http") ||
        (m_url.scheme() == u"https" && scheme != u"https")) {
        end(Outcome::Answered);
        return;
    }
    if (++m_redirects > kMostRedirects) {
        end(Outcome::TooManyRedirects);
        return;
    }
    dropSocket();
    connectTo(next);
}

void HttpGet::end(Outcome outcome)
{
    if (m_outcome != Outcome::Pending)
        return;
    m_outcome = outcome;
    m_deadline.stop();
    dropSocket();
    emit finished();
}

void HttpGet::abort()
{
    m_deadline.stop();
    dropSocket();
    if (m_outcome == Outcome::Pending)
        m_outcome = Outcome::NoConnection;
}

void HttpGet::dropSocket()
{
    if (QTcpSocket *socket = m_socket) {
        m_socket = nullptr;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}
