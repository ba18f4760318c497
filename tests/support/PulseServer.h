#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

namespace tunora::test {

// A private PulseAudio daemon for one test: it runs in a fresh runtime folder with a null
// sink named "rec" (44100 Hz, stereo) as default sink, and stops with this object, or with
// the test program when it ends without destroying it (a crash, a kill).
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
    // The daemon's process id, or 0 when it is not running.
    qint64 processId() const;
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
//
// The recorder delivers its first data a second or two after it starts, so a test starts
// the program's sound only once waitForData() has returned. From then on the recording
// runs on the sound server's clock: mark() gives the place in the recording of the moment
// it is called, and runEventsWhileRecording() waits for so much sound to be recorded rather
// than for so much time to pass.
class PulseRecording
{
public:
    static constexpr int kRate = 44100;

    PulseRecording(const PulseServer &server, const QString &path);
    bool started() const { return m_silence.started() && m_recorder.started(); }

    // Runs the event loop until the recording holds data; false when none came within
    // timeoutMs or the recorder ended.
    bool waitForData(int timeoutMs = 30000);
    // The frames recorded so far. Whatever the program played before this call lies before
    // this place in the recording; what it plays afterwards lies after it.
    qint64 mark() const;
    // Runs the event loop, timers included, until `seconds` more of sound have been
    // recorded; false when that did not happen within boundMs or the recorder ended.
    bool runEventsWhileRecording(double seconds, int boundMs = 60000);
    // Ends the recording; the file then holds all of it.
    void stop();
    // The left channel of what was recorded, in full-scale units.
    std::vector<double> leftChannel() const;

private:
    QString m_path;
    PulseClient m_silence;
    PulseClient m_recorder;
};

} // namespace tunora::test
