#pragma once

#include "platform/web/HttpAnswer.h"

#include <QAbstractSocket>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>

class QTcpSocket;

// One GET request over http or https (certificates checked, never ignored) that ends, one
// way or another, within its deadline: the whole transfer counts, from the look-up of the
// proxy to the answer's last byte, redirects included. The answer is read within
// HttpAnswer's limits, and the connection is closed as soon as the answer is done or has
// failed. Redirects are followed a few times, to http and https addresses only and never
// from https to http.
//
// The request goes where the system's proxy settings send it, as Qt reads them (http_proxy,
// https_proxy, no_proxy, or the desktop's settings): through an HTTP proxy, http as a
// request for the whole address and https through a tunnel the proxy opens (CONNECT), so
// the proxy never sees what is encrypted. The settings are looked up beside the event loop:
// a proxy script that takes its time holds up no window.
class HttpGet : public QObject
{
    Q_OBJECT
public:
    enum class Outcome
    {
        Pending,
        Answered,
        TimedOut,
        NoConnection,
        BadAnswer,
        TooManyRedirects,
        // The address, or the one a redirect named, is none this client goes to: another
        // scheme than http or https, no host, port 0, or plain http after https.
        AddressRefused
    };

    HttpGet(const QUrl &url, std::chrono::milliseconds deadline, HttpAnswer::Limits limits,
            QObject *parent = nullptr);
    ~HttpGet() override;

    Outcome outcome() const { return m_outcome; }
    // The answer; whole once the outcome is Answered.
    const HttpAnswer &answer() const { return m_answer; }
    // Why there was no connection, when the outcome says so.
    QAbstractSocket::SocketError socketError() const { return m_socketError; }
    // The proxy of the last connection; NoProxy when it went straight to the server.
    const QNetworkProxy &proxy() const { return m_proxy; }
    // The address refused, when the outcome says so, and the one it was refused from
    // (empty when it was the first).
    const QUrl &refusedAddress() const { return m_refused; }
    const QUrl &refusedFrom() const { return m_refusedFrom; }

    // Ends the request without a signal.
    void abort();

signals:
    // Once, when the outcome is known.
    void finished();

private:
    void connectTo(const QUrl &url);
    void openSocket(const QNetworkProxy &proxy);
    void sendRequest();
    void readAvailable();
    void peerClosed();
    void answerDone();
    void refuse(const QUrl &url, const QUrl &from);
    void end(Outcome outcome);
    void dropSocket();

    QUrl m_url;
    HttpAnswer::Limits m_limits;
    HttpAnswer m_answer;
    QPointer<QTcpSocket> m_socket;
    QTimer m_deadline;
    Outcome m_outcome = Outcome::Pending;
    QAbstractSocket::SocketError m_socketError = QAbstractSocket::UnknownSocketError;
    QNetworkProxy m_proxy{QNetworkProxy::NoProxy};
    // The request names the whole address: it goes to an HTTP proxy in the clear.
    bool m_wholeAddress = false;
    QUrl m_refused;
    QUrl m_refusedFrom;
    int m_redirects = 0;
    // Counts connections, so that a proxy look-up of one that was given up is not used.
    int m_hop = 0;
    qint64 m_received = 0;
};
