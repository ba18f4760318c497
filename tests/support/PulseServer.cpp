/*
 * Starts a private PulseAudio daemon for one test and runs its client tools against it. start()
 * checks that the tools exist and makes a temporary folder, which environment() turns into the
 * runtime and config folders of every child process. It then launches the daemon in the foreground
 * with a Unix socket and a null sink "rec", and polls `pactl info` until the daemon answers.
 * PulseRecording pairs two PulseClients: pacat feeds silence into "rec", and parec writes that
 * sink's monitor to a file. Progress is measured by the file's size in frames.
 */
#include "PulseServer.h"

#include "AudioFixtures.h"
#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <functional>

namespace tunora::test {

PulseServer::~PulseServer()
{
    stop();
}

// Keeps the reason and tears down whatever start() had already made, so a failed start leaves no
// daemon or folder behind; it returns false so start() can end with `return fail(...)`.
bool PulseServer::fail(const QString &reason)
{
    m_reason = reason;
    stop();
    return false;
}

bool PulseServer::start(int timeoutMs)
{
    // Calling start() again ends the earlier daemon and deletes its folder first, so each start
    // gets a fresh runtime folder.
    stop();
    m_reason.clear();
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (daemon.isEmpty())
        return fail(QStringLiteral("pulseaudio is not installed"));
    if (QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
        return fail(QStringLiteral("pactl is not installed"));

    // The folder is deleted when this QTemporaryDir is destroyed, so resetting m_dir in stop()
    // removes the socket and config with it.
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid())
        return fail(QStringLiteral("no temporary folder for the sound server"));
    QDir(m_dir->path()).mkpath(QStringLiteral("config"));

    m_daemon = std::make_unique<QProcess>();
    endWithTestProgram(*m_daemon);
    // m_dir is already set here, so the daemon's XDG_RUNTIME_DIR is the temporary folder, which
    // holds the pulse/native socket path that serverAddress() names.
    m_daemon->setProcessEnvironment(environment());
    // Merging stderr into stdout lets the early-exit branch below read the daemon's error log with
    // readAll().
    m_daemon->setProcessChannelMode(QProcess::MergedChannels);
    m_daemon->start(daemon, {
                                QStringLiteral("--daemonize=no"),
                                QStringLiteral("--exit-idle-time=-1"),
                                QStringLiteral("--disallow-exit"),
                                QStringLiteral("--use-pid-file=no"),
                                QStringLiteral("--log-target=stderr"),
                                QStringLiteral("--log-level=error"),
                                QStringLiteral("-n"),
                                QStringLiteral("-L"),
                                QStringLiteral("module-native-protocol-unix auth-anonymous=1"),
                                QStringLiteral("-L"),
                                QStringLiteral("module-null-sink sink_name=rec rate=44100 "
                                               "channels=2"),
                                QStringLiteral("-L"),
                                QStringLiteral("module-always-sink"),
                            });
    // The wait for the process to appear is capped at 5000 ms. With start(10000) that is at most 5
    // s, and the deadline below then allows 10 s more, so the total can exceed timeoutMs.
    if (!m_daemon->waitForStarted(qMin(timeoutMs, 5000)))
        return fail(QStringLiteral("pulseaudio did not start: %1").arg(m_daemon->errorString()));

    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // A daemon that dies early is reported at once with the last 400 characters of its log,
        // instead of waiting out the deadline.
        if (m_daemon->state() != QProcess::Running) {
            const QString output = QString::fromLocal8Bit(m_daemon->readAll()).trimmed();
            return fail(QStringLiteral("pulseaudio exited: %1").arg(output.right(400)));
        }
        // A successful `pactl info` means the socket accepts clients. Each try may take 2000 ms
        // plus a 100 ms pause, so the last try can run past the deadline.
        if (pactl({QStringLiteral("info")}, 2000))
            return true;
        QThread::msleep(100);
    }
    return fail(QStringLiteral("pulseaudio did not answer within %1 ms").arg(timeoutMs));
}

// SIGTERM comes first, then SIGKILL after 3 s, so this blocks at most about 6 s. The daemon ends
// before its folder is removed. Calling it with nothing started does nothing.
void PulseServer::stop()
{
    if (m_daemon) {
        if (m_daemon->state() != QProcess::NotRunning) {
            m_daemon->terminate();
            if (!m_daemon->waitForFinished(3000)) {
                m_daemon->kill();
                m_daemon->waitForFinished(3000);
            }
        }
        m_daemon.reset();
    }
    m_dir.reset();
}

bool PulseServer::isRunning() const
{
    return m_daemon && m_daemon->state() == QProcess::Running;
}

qint64 PulseServer::processId() const
{
    return isRunning() ? m_daemon->processId() : 0;
}

QString PulseServer::runtimeDir() const
{
    return m_dir ? m_dir->path() : QString();
}

QString PulseServer::serverAddress() const
{
    // Empty before start() and after stop(); environment() then adds none of the server variables.
    return m_dir ? QStringLiteral("unix:") + m_dir->path() + QStringLiteral("/pulse/native")
                 : QString();
}

QByteArray PulseServer::audioSinkDescription() const
{
    return QStringLiteral("pulsesink server=%1 device=rec").arg(serverAddress()).toUtf8();
}

QProcessEnvironment PulseServer::environment() const
{
    // Starts from the test program's own environment, so PATH and similar variables carry over;
    // the three server variables are set only while a folder exists.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (m_dir) {
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir->path());
        // Points configuration lookups at the empty config subfolder that start() made, not at the
        // user's own.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("PULSE_SERVER"), serverAddress());
    }
    return env;
}

// A client that times out is killed and reaped within 1 s. A crash and a nonzero exit both give
// false, and the output is never read.
bool PulseServer::runClient(const QString &program, const QStringList &arguments,
                            int timeoutMs) const
{
    QProcess client;
    endWithTestProgram(client);
    client.setProcessEnvironment(environment());
    client.start(program, arguments);
    if (!client.waitForFinished(timeoutMs)) {
        client.kill();
        client.waitForFinished(1000);
        return false;
    }
    return client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
}

// Only standard output is returned; standard error stays a separate channel and is dropped.
// Nothing is returned on a timeout, a crash or a nonzero exit.
std::optional<QString> PulseServer::pactl(const QStringList &arguments, int timeoutMs) const
{
    QProcess client;
    endWithTestProgram(client);
    client.setProcessEnvironment(environment());
    client.start(QStringLiteral("pactl"), arguments);
    if (!client.waitForFinished(timeoutMs)) {
        client.kill();
        client.waitForFinished(1000);
        return std::nullopt;
    }
    if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(client.readAllStandardOutput());
}

// An empty input or output path leaves that channel a pipe. m_started only says the program
// launched within 5 s; started() also checks that it still runs.
PulseClient::PulseClient(const PulseServer &server, const QString &program,
                         const QStringList &arguments, const QString &input, const QString &output)
{
    endWithTestProgram(m_process);
    m_process.setProcessEnvironment(server.environment());
    if (!input.isEmpty())
        m_process.setStandardInputFile(input);
    if (!output.isEmpty())
        m_process.setStandardOutputFile(output);
    m_process.start(program, arguments);
    m_started = m_process.waitForStarted(5000);
}

PulseClient::~PulseClient()
{
    stop();
}

bool PulseClient::started() const
{
    return m_started && m_process.state() == QProcess::Running;
}

// Does nothing once the process has ended; otherwise it sends SIGTERM, waits 3 s, then kills.
void PulseClient::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

// Members are built in declaration order, so pacat is already playing zero samples from /dev/zero
// into "rec" when parec starts recording the sink's monitor, asking for a 20 ms latency.
PulseRecording::PulseRecording(const PulseServer &server, const QString &path)
    : m_path(path), m_silence(server, QStringLiteral("pacat"),
                              {QStringLiteral("--playback"), QStringLiteral("--raw"),
                               QStringLiteral("--device=rec"), QStringLiteral("--format=s16le"),
                               QStringLiteral("--rate=44100"), QStringLiteral("--channels=2")},
                              QStringLiteral("/dev/zero"), QString()),
      m_recorder(server, QStringLiteral("parec"),
                 {QStringLiteral("--record"), QStringLiteral("--raw"),
                  QStringLiteral("--device=rec.monitor"), QStringLiteral("--format=s16le"),
                  QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"),
                  QStringLiteral("--latency-msec=20")},
                 QString(), path)
{
}

namespace {

// Runs the event loop, timers included, until the condition holds or boundMs have passed;
// looks at the condition every 10 ms.
bool runEventsUntil(const std::function<bool()> &condition, int boundMs)
{
    // A condition that already holds returns without running any events.
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(10);
    // The bound is tied to the loop, so if it has not fired it is dropped when the function
    // returns. The final check reports the state at the moment the loop ended.
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

} // namespace

bool PulseRecording::waitForData(int timeoutMs)
{
    // The wait also ends when parec has exited, since no more data can come; the result rests only
    // on whether the file holds a frame.
    runEventsUntil([this] { return mark() > 0 || !m_recorder.started(); }, timeoutMs);
    return mark() > 0;
}

// s16le stereo takes 4 bytes per frame: 176400 bytes is 44100 frames, one second, and a trailing
// partial frame is not counted.
qint64 PulseRecording::mark() const
{
    // One frame is two 16-bit samples.
    return QFileInfo(m_path).size() / 4;
}

bool PulseRecording::runEventsWhileRecording(double seconds, int boundMs)
{
    // 0.5 s adds 22050 frames to the current mark; 0.00001 s gives ceil(0.441), so it waits for
    // one frame.
    const qint64 until = mark() + qint64(std::ceil(seconds * kRate));
    runEventsUntil([&] { return mark() >= until || !m_recorder.started(); }, boundMs);
    return mark() >= until;
}

// The recorder ends first, so the silence still plays while parec finishes its file.
void PulseRecording::stop()
{
    m_recorder.stop();
    m_silence.stop();
}

std::vector<double> PulseRecording::leftChannel() const
{
    return readLeftChannel(m_path);
}

} // namespace tunora::test
