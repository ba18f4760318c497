#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tunora::test {

// A private X desktop for tests that need a real window manager: an Xvfb server on a free
// display (it picks the number itself) with openbox, in its default configuration and
// theme, managing its windows. Both stop with this object, or with the test program when it
// ends without destroying it (a crash, a kill).
class DesktopSession
{
public:
    DesktopSession() = default;
    ~DesktopSession();
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    // Starts the server with one screen of the given size, then the window manager, and
    // waits, at most timeoutMs each, until both are ready. On failure the reason is in
    // notAvailableReason() and nothing is left running.
    bool start(QSize screen = QSize(1024, 768), int timeoutMs = 10000);
    void stop();

    bool isRunning() const;
    QString notAvailableReason() const { return m_reason; }
    // The display name for DISPLAY, such as ":5".
    QString display() const { return m_display; }
    // The process ids of the X server and the window manager; 0 for one not running.
    qint64 serverProcessId() const;
    qint64 windowManagerProcessId() const;

private:
    bool fail(const QString &reason);
    bool startServer(QSize screen, int timeoutMs);
    bool startWindowManager(int timeoutMs);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    QString m_display;
    QString m_reason;
};

// The desktop that the test program's main started before the application, or nothing
// when this test program runs without one or it could not start.
DesktopSession *desktop();
// Why there is no desktop, for the skip message.
QString desktopNotAvailableReason();

namespace detail {
// Called by the test program's main.
void setDesktop(DesktopSession *session, const QString &reason);
} // namespace detail

} // namespace tunora::test

// Skips the current test, saying why, when the program runs without its desktop.
#define TUNORA_REQUIRE_DESKTOP()                                                                   \
    do {                                                                                           \
        if (!::tunora::test::desktop())                                                            \
            GTEST_SKIP() << "No X desktop with a window manager: "                                 \
                         << ::tunora::test::desktopNotAvailableReason().toStdString();             \
    } while (false)
