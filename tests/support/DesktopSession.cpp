/*
 * Runs a private X desktop for tests and keeps the program-wide record of it. start() stops
 * anything left over, makes a fresh temporary folder, then starts Xvfb and reads the display
 * number it reports through a pipe, then starts openbox on that display and waits for a marker
 * file that openbox's start-up command creates. Every failure goes through fail(), which stores
 * the reason and calls stop(), so a failed start leaves no process running. The display pointer
 * and the skip reason sit in function-local statics: the test program's main sets them through
 * detail::setDesktop, and desktop() and desktopNotAvailableReason() read them.
 */
#include "DesktopSession.h"

#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tunora::test {

namespace {

// Stays nullptr until main passes a session to detail::setDesktop, so desktop() returns nothing in
// test programs that never start one.
DesktopSession *&desktopRef()
{
    static DesktopSession *session = nullptr;
    return session;
}

QString &reasonRef()
{
    // The reason reported when main never calls detail::setDesktop.
    static QString reason = QStringLiteral("this test program starts no desktop");
    return reason;
}

// Does nothing for an empty pointer; otherwise asks the process to end, kills it if it has not
// ended within 3 s, waits up to 3 s more, then destroys the QProcess.
void endProcess(std::unique_ptr<QProcess> &process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
    process.reset();
}

// Reads the display number that Xvfb writes, followed by a line end, once it accepts
// connections.
QString readDisplayNumber(int fd, int timeoutMs)
{
    // Collects bytes until a line end arrives, the deadline passes, poll reports a timeout or
    // error, or read returns end of file; a poll interrupted by a signal is retried with the time
    // left.
    QByteArray text;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && !text.contains('\n')) {
        pollfd poller{fd, POLLIN, 0};
        const int ready = ::poll(&poller, 1, static_cast<int>(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[32];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0)
            break;
        text.append(buffer, count);
    }
    if (!text.contains('\n'))
        return QString();
    bool ok = false;
    // Trimming drops the line end, so "5\n" gives "5"; text that is not a number gives an empty
    // string, which the caller treats as failure.
    const int number = text.trimmed().toInt(&ok);
    return ok ? QString::number(number) : QString();
}

} // namespace

DesktopSession *desktop()
{
    return desktopRef();
}

QString desktopNotAvailableReason()
{
    return reasonRef();
}

void detail::setDesktop(DesktopSession *session, const QString &reason)
{
    desktopRef() = session;
    reasonRef() = reason;
}

DesktopSession::~DesktopSession()
{
    stop();
}

// Returns false so that callers can write return fail(...) and pass the failure straight up.
bool DesktopSession::fail(const QString &reason)
{
    m_reason = reason;
    stop();
    return false;
}

bool DesktopSession::start(QSize screen, int timeoutMs)
{
    // Stopping first means calling start() twice never leaves the earlier server or window manager
    // running.
    stop();
    m_reason.clear();
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid())
        return fail(QStringLiteral("no temporary folder for the desktop"));
    // The window manager starts only after the server has reported its display.
    return startServer(screen, timeoutMs) && startWindowManager(timeoutMs);
}

bool DesktopSession::startServer(QSize screen, int timeoutMs)
{
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (server.isEmpty())
        return fail(QStringLiteral("Xvfb is not installed"));

    // Xvfb picks a free display itself and writes its number into this pipe; only the
    // write end goes to the child.
    int fds[2];
    if (::pipe(fds) != 0)
        return fail(QStringLiteral("no pipe for Xvfb's display number"));
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);

    // The write end fds[1] is inherited by Xvfb and named in -displayfd so that it can write its
    // number there.
    m_server = std::make_unique<QProcess>();
    endWithTestProgram(*m_server);
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    m_server->start(server, {QStringLiteral("-displayfd"), QString::number(fds[1]),
                             QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // Waits at most 5 s, even with a larger timeoutMs. The parent's copy of the write end is
    // closed right after, so if Xvfb exits without writing, the read end sees end of file instead
    // of waiting out the timeout.
    const bool started = m_server->waitForStarted(qMin(timeoutMs, 5000));
    ::close(fds[1]);
    if (!started) {
        ::close(fds[0]);
        return fail(QStringLiteral("Xvfb did not start: %1").arg(m_server->errorString()));
    }
    const QString number = readDisplayNumber(fds[0], timeoutMs);
    ::close(fds[0]);
    if (number.isEmpty()) {
        // Only the last 400 characters of the merged output go into the reason.
        const QString output = QString::fromLocal8Bit(m_server->readAll()).trimmed();
        return fail(QStringLiteral("Xvfb gave no display within %1 ms: %2")
                        .arg(timeoutMs)
                        .arg(output.right(400)));
    }
    // For example, "5" becomes ":5", the form DISPLAY takes.
    m_display = u':' + number;
    return true;
}

bool DesktopSession::startWindowManager(int timeoutMs)
{
    const QString manager = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (manager.isEmpty())
        return fail(QStringLiteral("openbox is not installed"));

    // openbox runs its start-up command once it manages the screen.
    const QString ready = m_dir->filePath(QStringLiteral("window-manager-ready"));
    // The empty config folder becomes XDG_CONFIG_HOME below, so openbox finds no user
    // configuration.
    QDir(m_dir->path()).mkpath(QStringLiteral("config"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    // Its default configuration and theme, not the user's.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    m_windowManager = std::make_unique<QProcess>();
    endWithTestProgram(*m_windowManager);
    m_windowManager->setProcessEnvironment(env);
    m_windowManager->setProcessChannelMode(QProcess::MergedChannels);
    m_windowManager->start(manager, {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                     QStringLiteral("touch ") + ready});
    if (!m_windowManager->waitForStarted(qMin(timeoutMs, 5000)))
        return fail(
            QStringLiteral("openbox did not start: %1").arg(m_windowManager->errorString()));

    // Checks every 20 ms. If openbox exits before the marker appears, the reason includes its
    // output.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (QFileInfo::exists(ready))
            return true;
        if (m_windowManager->state() != QProcess::Running) {
            const QString output = QString::fromLocal8Bit(m_windowManager->readAll()).trimmed();
            return fail(QStringLiteral("openbox exited: %1").arg(output.right(400)));
        }
        QThread::msleep(20);
    }
    return fail(QStringLiteral("openbox did not manage the screen within %1 ms").arg(timeoutMs));
}

// Ends the window manager before the X server it runs on, then clears the display and removes the
// temporary folder.
void DesktopSession::stop()
{
    endProcess(m_windowManager);
    endProcess(m_server);
    m_display.clear();
    m_dir.reset();
}

// True only while both processes exist and are running.
bool DesktopSession::isRunning() const
{
    return m_server && m_server->state() == QProcess::Running && m_windowManager &&
           m_windowManager->state() == QProcess::Running;
}

qint64 DesktopSession::serverProcessId() const
{
    return m_server && m_server->state() == QProcess::Running ? m_server->processId() : 0;
}

qint64 DesktopSession::windowManagerProcessId() const
{
    return m_windowManager && m_windowManager->state() == QProcess::Running
               ? m_windowManager->processId()
               : 0;
}

} // namespace tunora::test
