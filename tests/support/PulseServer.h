#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace tunora::test {

// A private PulseAudio daemon for one test: it runs in a fresh runtime folder with a null
// sink named "rec" (44100 Hz, stereo) as default sink, and stops with this object.
// Clients reach it through serverAddress() (PULSE_SERVER) or environment().
class PulseServer
{
public:
    PulseServer() = default;
    ~PulseServer();
    PulseServer(const PulseServer &) = delete;
    PulseServer &operator=(const PulseServer &) = delete;

    // Starts the daemon and waits, at most timeoutMs, until it answers. On failure the
    // reason is in notAvailableReason().
    bool start(int timeoutMs = 10000);
    void stop();

    bool isRunning() const;
    QString notAvailableReason() const { return m_reason; }
    QString runtimeDir() const;
    QString serverAddress() const;
    QProcessEnvironment environment() const;
    // A TUNORA_AUDIO_SINK description that plays into this server's "rec" sink.
    QByteArray audioSinkDescription() const;

    // Runs pactl against this server, bounded; the output, or nothing when it failed.
    std::optional<QString> pactl(const QStringList &arguments, int timeoutMs = 5000) const;
    // Runs any client tool against this server, bounded; true when it exited with 0.
    bool runClient(const QString &program, const QStringList &arguments,
                   int timeoutMs = 10000) const;

private:
    bool fail(const QString &reason);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_daemon;
    QString m_reason;
};

// A client tool of a PulseServer (pacat, parec) running in the background with its input
// or output in a file, stopped when the object goes.
class PulseClient
{
public:
    PulseClient(const PulseServer &server, const QString &program, const QStringList &arguments,
                const QString &input, const QString &output);
    ~PulseClient();
    PulseClient(const PulseClient &) = delete;
    PulseClient &operator=(const PulseClient &) = delete;

    bool started() const;
    void stop();

private:
    QProcess m_process;
    bool m_started = false;
};

// Records what the server's "rec" sink plays into a raw 16-bit stereo file at 44100 Hz,
// from construction until stop(). A stream of silence plays beside it: without one, the
// null sink's monitor drops the silent stretches.
class PulseRecording
{
public:
    PulseRecording(const PulseServer &server, const QString &path);
    bool started() const { return m_silence.started() && m_recorder.started(); }
    void stop();

private:
    PulseClient m_silence;
    PulseClient m_recorder;
};

} // namespace tunora::test
