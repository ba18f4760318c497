#pragma once

#include "platform/web/HttpAnswer.h"

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>

class QTcpSocket;

// One GET request over http or https (certificates checked, never ignored) that ends, one
// way or another, within its deadline: the whole transfer counts, from the connection to the
// answer's last byte, redirects included. The answer is read within HttpAnswer's limits, and
// the connection is closed as soon as the answer is done or has failed. Redirects are
// followed a few times, never from https to http.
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
        TooManyRedirects
    };

    HttpGet(const QUrl &url, std::chrono::milliseconds deadline, HttpAnswer::Limits limits,
            QObject *parent = nullptr);
    ~HttpGet() override;

    Outcome outcome() const { return m_outcome; }
    // The answer; whole once the outcome is Answered.
    const HttpAnswer &answer() const { return m_answer; }
    // Why there was no connection, when the outcome says so.
    QAbstractSocket::SocketError socketError() const { return m_socketError; }

    // Ends the request without a signal.
    void abort();

signals:
    // Once, when the outcome is known.
    void finished();

private:
    void connectTo(const QUrl &url);
    void sendRequest();
    void readAvailable();
    void peerClosed();
    void answerDone();
    void end(Outcome outcome);
    void dropSocket();

    QUrl m_url;
    HttpAnswer::Limits m_limits;
    HttpAnswer m_answer;
    QPointer<QTcpSocket> m_socket;
    QTimer m_deadline;
    Outcome m_outcome = Outcome::Pending;
    QAbstractSocket::SocketError m_socketError = QAbstractSocket::UnknownSocketError;
    int m_redirects = 0;
    qint64 m_received = 0;
};
