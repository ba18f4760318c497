/*
 * Drives one GET through to a single outcome. The constructor starts the deadline and checks the
 * address. connectTo() looks up the proxy on a pool thread, and openSocket() then picks the socket
 * and route, direct, tunnelled or whole-address. sendRequest() writes the request once the socket
 * is connected or encrypted, and readAvailable() feeds what arrives to HttpAnswer. answerDone()
 * either follows a redirect through connectTo() again or ends. end() reports once and drops the
 * socket, and m_hop makes callbacks of an abandoned connection do nothing.
 */
#include "platform/web/HttpGet.h"

#include <QFuture>
#include <QNetworkProxyFactory>
#include <QPromise>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThreadPool>

#include <memory>

namespace {

// A browser follows a handful; a chain longer than this goes nowhere useful.
constexpr int kMostRedirects = 5;
// What the socket may hold unread; the answer is taken from it as it arrives.
constexpr qint64 kSocketBuffer = 64 * 1024;

bool isRedirect(int status)
{
    // Only these five, with a Location, are followed; 300 and 304 are answers.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QByteArray hostHeader(const QUrl &url)
{
    // An IPv6 literal holds colons and is bracketed, "::1" giving "[::1]"; a port is added only
    // when the address names one.
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    return host;
}

// Where this client may go: http or https to a host and a port other than 0, and from https
// to https only.
bool isReachable(const QUrl &url, const QUrl &from)
{
    const QString scheme = url.scheme();
    // The first address is checked against an empty QUrl, whose scheme is empty, so http is
    // allowed there. A port of -1 means the scheme's default.
    return url.isValid() && (scheme == u"https" || scheme == u"http") && !url.host().isEmpty() &&
           url.port() != 0 && !(from.scheme() == u"https" && scheme != u"https");
}

// The proxy the system's settings give for the address, asked on a thread of its own: a
// proxy script or a desktop service may take its time.
QFuture<QNetworkProxy> systemProxyFor(const QUrl &url)
{
    auto promise = std::make_shared<QPromise<QNetworkProxy>>();
    QFuture<QNetworkProxy> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, query = QNetworkProxyQuery(url)] {
        const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(query);
        // An empty list from the system gives NoProxy, so the continuation always gets one proxy.
        promise->addResult(proxies.value(0, QNetworkProxy(QNetworkProxy::NoProxy)));
        promise->finish();
    });
    return future;
}

} // namespace

HttpGet::HttpGet(const QUrl &url, std::chrono::milliseconds deadline, HttpAnswer::Limits limits,
                 QObject *parent)
    : QObject(parent), m_limits(limits), m_answer(limits)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { end(Outcome::TimedOut); });
    m_deadline.start(deadline);
    // An unusable first address is refused with no address it came from.
    if (isReachable(url, QUrl()))
        connectTo(url);
    else
        refuse(url, QUrl());
}

HttpGet::~HttpGet()
{
    dropSocket();
}

void HttpGet::connectTo(const QUrl &url)
{
    m_url = url;
    if (m_url.path().isEmpty())
        m_url.setPath(QStringLiteral("/"));
    // Each hop starts a fresh answer, byte count and proxy, so nothing of a redirect's answer
    // leaks into the next.
    m_answer = HttpAnswer(m_limits);
    m_received = 0;
    m_proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    // Callbacks capture this number; a later hop or abort() raises it, and their work is skipped.
    const int hop = ++m_hop;
    if (url.scheme() == u"https" && !QSslSocket::supportsSsl()) {
        m_socketError = QAbstractSocket::SslInternalError;
        // Reported from the event loop, as every other outcome is.
        QTimer::singleShot(0, this, [this, hop] {
            if (hop == m_hop)
                end(Outcome::NoConnection);
        });
        return;
    }
    // The continuation runs in this object's thread, and only while this hop is current and no
    // outcome is known.
    systemProxyFor(url).then(this, [this, hop](const QNetworkProxy &proxy) {
        if (hop == m_hop && m_outcome == Outcome::Pending)
            openSocket(proxy);
    });
}

void HttpGet::openSocket(const QNetworkProxy &proxy)
{
    const bool secure = m_url.scheme() == u"https";
    const bool httpProxy =
        proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::HttpCachingProxy;
    // Proxy types other than HTTP, caching HTTP and SOCKS5 leave the connection direct.
    m_proxy = httpProxy || proxy.type() == QNetworkProxy::Socks5Proxy
                  ? proxy
                  : QNetworkProxy(QNetworkProxy::NoProxy);
    m_wholeAddress = httpProxy && !secure;

    QTcpSocket *socket = secure ? new QSslSocket(this) : new QTcpSocket(this);
    m_socket = socket;
    socket->setReadBufferSize(kSocketBuffer);
    connect(socket, &QTcpSocket::readyRead, this, &HttpGet::readAvailable);
    connect(socket, &QTcpSocket::disconnected, this, &HttpGet::peerClosed);
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A close reported as an error goes the same way as a disconnect, so an answer framed by
        // the close can still complete.
        if (error == QAbstractSocket::RemoteHostClosedError) {
            peerClosed();
            return;
        }
        m_socketError = error;
        end(Outcome::NoConnection);
    });
    if (m_wholeAddress) {
        // Plain http goes to the proxy as it is, naming the whole address.
        socket->setProxy(QNetworkProxy::NoProxy);
        connect(socket, &QTcpSocket::connected, this, &HttpGet::sendRequest);
        socket->connectToHost(proxy.hostName(), proxy.port());
        return;
    }
    // Anything else goes through the proxy's tunnel, which Qt asks for (CONNECT or SOCKS),
    // or straight to the server; never through whatever proxy the application holds.
    QNetworkProxy tunnel = m_proxy;
    if (tunnel.type() == QNetworkProxy::HttpCachingProxy)
        tunnel.setType(QNetworkProxy::HttpProxy);
    socket->setProxy(tunnel);
    if (secure) {
        auto *ssl = static_cast<QSslSocket *>(socket);
        connect(ssl, &QSslSocket::encrypted, this, &HttpGet::sendRequest);
        // Without a port in the address, 443 and 80 are used.
        ssl->connectToHostEncrypted(m_url.host(), quint16(m_url.port(443)));
    } else {
        connect(socket, &QTcpSocket::connected, this, &HttpGet::sendRequest);
        socket->connectToHost(m_url.host(), quint16(m_url.port(80)));
    }
}

void HttpGet::sendRequest()
{
    QByteArray target;
    QByteArray proxyAuthorization;
    if (m_wholeAddress) {
        // The absolute form, without user info or fragment. Proxy credentials go as Basic, the
        // base64 of "user:password".
        target = m_url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
        if (!m_proxy.user().isEmpty())
            proxyAuthorization = "Proxy-Authorization: Basic " +
                                 (m_proxy.user() + u':' + m_proxy.password()).toUtf8().toBase64() +
                                 "\r\n";
    } else {
        // Origin form: path and query only, with a leading '/' ensured.
        target = m_url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (!target.startsWith('/'))
            target.prepend('/');
    }
    // Identity is asked because HttpAnswer refuses encoded content; Connection: close lets an
    // unframed body end with the connection.
    m_socket->write("GET " + target + " HTTP/1.1\r\nHost: " + hostHeader(m_url) +
                    "\r\nAccept: */*\r\nAccept-Encoding: identity\r\n" + proxyAuthorization +
                    "User-Agent: Tunora Broadcast\r\nConnection: close\r\n\r\n");
}

void HttpGet::readAvailable()
{
    // The checks are repeated each round because answerDone() and end() drop the socket and fix
    // the outcome.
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
    // Bytes still buffered are read before the close is judged.
    readAvailable();
    if (m_outcome != Outcome::Pending || !m_socket)
        return;
    // A close before any byte arrived means no connection, not a bad answer.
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
    if (!isReachable(next, m_url)) {
        refuse(next, m_url);
        return;
    }
    // The count spans all hops, so the sixth redirect ends the request.
    if (++m_redirects > kMostRedirects) {
        end(Outcome::TooManyRedirects);
        return;
    }
    // The deadline keeps running across the redirect.
    dropSocket();
    connectTo(next);
}

void HttpGet::refuse(const QUrl &url, const QUrl &from)
{
    m_refused = url;
    m_refusedFrom = from;
    dropSocket();
    // Reported from the event loop, as every other outcome is.
    QTimer::singleShot(0, this, [this] { end(Outcome::AddressRefused); });
}

void HttpGet::end(Outcome outcome)
{
    // Only the first outcome counts, so the signal is emitted once.
    if (m_outcome != Outcome::Pending)
        return;
    m_outcome = outcome;
    m_deadline.stop();
    dropSocket();
    emit finished();
}

void HttpGet::abort()
{
    ++m_hop;
    m_deadline.stop();
    dropSocket();
    // Setting an outcome makes a pending refuse() or timeout do nothing.
    if (m_outcome == Outcome::Pending)
        m_outcome = Outcome::NoConnection;
}

void HttpGet::dropSocket()
{
    if (QTcpSocket *socket = m_socket) {
        m_socket = nullptr;
        // Signals are cut before abort(), so its own disconnect and error signals never reach
        // peerClosed(); deleteLater() is used because this may run inside one of the socket's
        // signals.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}
