/*
 * Writes small audio and non-audio files for tests. It builds 16-bit PCM WAV sine tones byte by
 * byte and makes MP3s by running the lame encoder on a WAV in a temporary folder. It also writes
 * truncated copies, empty and plain-text files, and named pipes. Every writer returns false when
 * the file or the encoder fails. readLeftChannel goes the other way, turning raw 16-bit stereo
 * bytes back into left-channel samples.
 */
#include "support/AudioFixtures.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace tunora::test {

namespace {

// Appends the low bytes of value least significant first: 0x12345678 with bytes 2 appends 0x78,
// then 0x56.
void putLe(QByteArray &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

bool writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as a failure.
    return file.write(data) == data.size();
}

} // namespace

bool writeSineWav(const QString &path, double seconds, int sampleRate, int channels,
                  double frequency)
{
    // The frame count is seconds times rate, rounded: 0.5 s at 44100 Hz gives 22050 frames, and at
    // 4 bytes per stereo frame that is 88200 data bytes.
    const auto frames = static_cast<uint32_t>(std::llround(seconds * sampleRate));
    const uint32_t blockAlign = uint32_t(channels) * 2;
    const uint32_t dataBytes = frames * blockAlign;

    QByteArray out;
    out.reserve(int(44 + dataBytes));
    out.append("RIFF");
    // The RIFF size counts everything after its own 8-byte header: 36 header bytes plus the data.
    putLe(out, 36 + dataBytes, 4);
    out.append("WAVEfmt ");
    // The fmt chunk is 16 bytes long and holds format 1, the channels, the rate, a byte rate of
    // rate times blockAlign, the block align and 16 bits per sample.
    putLe(out, 16, 4);
    putLe(out, 1, 2); // PCM
    putLe(out, uint32_t(channels), 2);
    putLe(out, uint32_t(sampleRate), 4);
    putLe(out, uint32_t(sampleRate) * blockAlign, 4);
    putLe(out, blockAlign, 2);
    putLe(out, 16, 2);
    out.append("data");
    putLe(out, dataBytes, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = double(i) / sampleRate;
        // An amplitude of 12000 stays well inside the 16-bit range, and every channel gets the
        // same sample.
        const auto sample = static_cast<int16_t>(
            std::lround(12000.0 * std::sin(2 * std::numbers::pi * frequency * t)));
        for (int c = 0; c < channels; ++c)
            putLe(out, uint16_t(sample), 2);
    }
    return writeAll(path, out);
}

bool haveMp3Encoder()
{
    return !QStandardPaths::findExecutable(QStringLiteral("lame")).isEmpty();
}

bool writeSineMp3(const QString &path, double seconds, Mp3Header header, int sampleRate, int kbps,
                  bool withTags)
{
    if (!haveMp3Encoder())
        return false;
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return false;
    const QString wav = scratch.filePath(QStringLiteral("tone.wav"));
    if (!writeSineWav(wav, seconds, sampleRate, 2))
        return false;

    QStringList args{QStringLiteral("--quiet"), QStringLiteral("--cbr"), QStringLiteral("-b"),
                     QString::number(kbps)};
    // -t makes lame write no Xing/Info frame.
    if (header == Mp3Header::None)
        args << QStringLiteral("-t");
    if (withTags)
        args << QStringLiteral("--add-id3v2") << QStringLiteral("--pad-id3v2-size")
             << QStringLiteral("3000") << QStringLiteral("--tt") << QStringLiteral("Tone")
             << QStringLiteral("--ta") << QStringLiteral("Generator");
    args << wav << path;
    QProcess lame;
    lame.start(QStringLiteral("lame"), args);
    // An encoder still running after 30 seconds counts as a failure. Success also needs a normal
    // zero exit and a non-empty output file.
    if (!lame.waitForFinished(30000))
        return false;
    return lame.exitStatus() == QProcess::NormalExit && lame.exitCode() == 0 &&
           QFile(path).size() > 0;
}

bool writeVbrMp3(const QString &path, double seconds)
{
    if (!haveMp3Encoder())
        return false;
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return false;
    constexpr int rate = 44100;
    const auto frames = static_cast<uint32_t>(std::llround(seconds * rate));
    QByteArray out;
    out.append("RIFF");
    // Same header layout as writeSineWav, fixed to stereo at 44100 Hz with 4 bytes per frame.
    putLe(out, 36 + frames * 4, 4);
    out.append("WAVEfmt ");
    putLe(out, 16, 4);
    putLe(out, 1, 2);
    putLe(out, 2, 2);
    putLe(out, rate, 4);
    putLe(out, rate * 4, 4);
    putLe(out, 4, 2);
    putLe(out, 16, 2);
    out.append("data");
    putLe(out, frames * 4, 4);
    uint32_t noise = 12345;
    for (uint32_t i = 0; i < frames; ++i) {
        int16_t sample;
        // The first half is a quiet tone of amplitude 200. The second half is noise from a linear
        // congruential generator seeded with 12345. Its top 16 bits, 0..65535, minus 32768 span
        // the whole int16 range.
        if (i < frames / 2) {
            sample = static_cast<int16_t>(
                std::lround(200.0 * std::sin(2 * std::numbers::pi * 440.0 * i / rate)));
        } else {
            noise = noise * 1664525u + 1013904223u;
            sample = static_cast<int16_t>(int32_t(noise >> 16) - 32768);
        }
        putLe(out, uint16_t(sample), 2);
        putLe(out, uint16_t(sample), 2);
    }
    const QString wav = scratch.filePath(QStringLiteral("varying.wav"));
    if (!writeAll(wav, out))
        return false;
    QProcess lame;
    lame.start(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-V"),
                                        QStringLiteral("2"), QStringLiteral("-t"), wav, path});
    if (!lame.waitForFinished(60000))
        return false;
    return lame.exitStatus() == QProcess::NormalExit && lame.exitCode() == 0 &&
           QFile(path).size() > 0;
}

bool writeTruncatedCopy(const QString &source, const QString &path, qint64 bytes)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Copies at most bytes bytes; a shorter source is copied whole.
    return writeAll(path, in.read(bytes));
}

bool writeEmptyFile(const QString &path)
{
    return writeAll(path, {});
}

bool writeTextFile(const QString &path)
{
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text.append("This line is plain text and holds no sound at all.\r\n");
    return writeAll(path, text);
}

bool makeFifo(const QString &path)
{
    // Mode 0600 leaves the pipe to its owner, and the call fails if the path already exists.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

void releaseFifoReader(const QString &path)
{
    // A non-blocking open for writing succeeds only while a reader is waiting, and it lets that
    // reader's blocked open return. Closing at once then gives the reader end-of-file. With no
    // reader the open fails and nothing happens.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

std::vector<double> readLeftChannel(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<double> left;
    left.reserve(size_t(bytes.size() / 4));
    // Each 4-byte frame holds left and then right as little-endian int16. Only the first two bytes
    // are read and divided by 32768, so -32768 maps to -1.0. A trailing partial frame is ignored.
    for (qsizetype i = 0; i + 3 < bytes.size(); i += 4)
        left.push_back(int16_t(uint16_t(uchar(bytes[i])) | uint16_t(uchar(bytes[i + 1])) << 8) /
                       32768.0);
    return left;
}

} // namespace tunora::test
