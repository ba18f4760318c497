/*
 * Checks that the length read from a file's headers equals the duration the media graph reports
 * after rendering the file, to the nanosecond, or that the headers give nothing when they leave a
 * doubt. WAV files are built byte by byte from a WavShape through chunk and putLe. MP3 files come
 * from the shared fixtures or from the lame command. Each FileCase pairs a file maker with whether
 * the headers alone must answer. A second test feeds paths that are not regular files.
 */
#include "platform/mediagraph/HeaderLength.h"
#include "platform/mediagraph/GstMediaGraph.h"

#include "support/AudioFixtures.h"
#include "support/FileBytes.h"

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

using tunora::GstMediaGraph;
using tunora::lengthFromHeaders;
namespace fixtures = tunora::test;

namespace {

// Appends the low bytes of value, least significant first; putLe(out, 44100, 2) appends 0x44 then
// 0xAC.
void putLe(QByteArray &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// Builds a RIFF chunk from four tag bytes, a little-endian size, the body, and a zero pad byte
// after an odd body. The size field is the body's size unless sizeField is given, so chunk("junk",
// "xyz") gives 12 bytes with a size field of 3.
QByteArray chunk(const char *tag, const QByteArray &body, std::optional<uint32_t> sizeField = {})
{
    QByteArray out(tag, 4);
    putLe(out, sizeField.value_or(uint32_t(body.size())), 4);
    out += body;
    // The pad byte is not counted in the size field.
    if (body.size() & 1)
        out.append('\0');
    return out;
}

// Describes one generated WAV file; with every field at its default it is one second of 16-bit
// stereo PCM at 44100 Hz.
struct WavShape
{
    uint16_t format = 1; // 1 PCM, 3 float, 0xfffe extensible (of PCM), 2 ADPCM
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint32_t frames = 44100;
    QByteArray before;                // chunks between "WAVE" and "fmt "
    QByteArray between;               // chunks between "fmt " and "data"
    QByteArray after;                 // bytes after the sound
    std::optional<uint32_t> dataSize; // the size field, when it is not the sound's size
    qint64 keep = -1;                 // the file cut to this many bytes
};

// A RIFF WAVE file of the given shape; the samples are a quiet ramp.
QByteArray wavBytes(const WavShape &s)
{
    // Bytes per frame, channels times whole bytes per sample: 4 for 16-bit stereo, 1 for 8-bit
    // mono.
    const uint16_t block = uint16_t(s.channels * (s.bits / 8));
    QByteArray fmt;
    putLe(fmt, s.format, 2);
    putLe(fmt, s.channels, 2);
    putLe(fmt, s.rate, 4);
    // The byte rate follows from rate and block, 44100 × 4 = 176400 for the defaults.
    putLe(fmt, s.rate * block, 4);
    putLe(fmt, block, 2);
    putLe(fmt, s.bits, 2);
    // The extensible form appends an extra-size field of 22, the valid bits, a channel mask (3 for
    // stereo, otherwise one bit per channel, 63 for six) and a 16-byte sub-format table.
    if (s.format == 0xfffe) {
        putLe(fmt, 22, 2);
        putLe(fmt, s.bits, 2);
        putLe(fmt, s.channels == 2 ? 3 : (1u << s.channels) - 1, 4);
        static const unsigned char pcm[16] = {1,    0, 0,    0,    0,    0,    0x10, 0,
                                              0x80, 0, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
        fmt.append(reinterpret_cast<const char *>(pcm), 16);
    }
    // Each sound byte holds its frame index modulo 16, so every byte stays below 16.
    QByteArray samples(qsizetype(s.frames) * block, '\0');
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = char((i / block) % 16);
    QByteArray body("WAVE");
    body += s.before + chunk("fmt ", fmt) + s.between;
    QByteArray data("data");
    // The size field may differ from the bytes written, as the size-0 and beyond-the-end cases
    // need; the samples are always written in full.
    putLe(data, s.dataSize.value_or(uint32_t(samples.size())), 4);
    data += samples;
    body += data + s.after;
    QByteArray file("RIFF");
    // The RIFF size is taken before truncation, so a cut file still claims its full length.
    putLe(file, uint32_t(body.size()), 4);
    file += body;
    if (s.keep >= 0)
        file.truncate(s.keep);
    return file;
}

// Runs lame with --quiet and the given arguments and waits up to 60 seconds. Only a normal exit
// with code 0 gives true, so a missing or failing encoder gives false.
bool lame(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral("lame"), QStringList{QStringLiteral("--quiet")} + args);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

struct FileCase
{
    const char *name;
    std::function<bool(const QString &path)> make;
    bool mp3;
    // False: the headers leave a doubt, and the graph must be asked.
    bool toldByHeaders;
};

// The lambda keeps its own copy of the shape, so it stays usable after the braced WavShape it was
// built from is gone.
std::function<bool(const QString &)> wav(const WavShape &shape)
{
    return [shape](const QString &path) { return fixtures::writeBytes(path, wavBytes(shape)); };
}

class HeaderLengthTest : public ::testing::Test
{
protected:
    // A temporary directory that cannot be made fails the test before any file is written.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        tunora::installGstMediaGraph();
    }
    QString file(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

// The length the graph reports once it has rendered the file, as the player reads it.
std::optional<double> graphLength(const QString &path)
{
    GstMediaGraph graph;
    if (!graph.renderFile(path))
        return std::nullopt;
    return graph.duration();
}

TEST_F(HeaderLengthTest, TellsWhatTheGraphReportsOrNothing)
{
    // An INFO list holding one ISFT entry of size 5. Its body is 17 bytes, so chunk pads it to an
    // even length.
    const QByteArray listInfo = chunk(
        "LIST", QByteArray("INFOISFT") + QByteArray("\x05\0\0\0ab", 6) + QByteArray("cde", 3));
    const QString source = file(QStringLiteral("source.wav"));
    // A 3.3-second WAV source for the lame cases, which capture it by reference.
    ASSERT_TRUE(fixtures::writeSineWav(source, 3.3));
    // The list marks 17 cases toldByHeaders. In "cut short", 60001 bytes are kept; after the
    // 44-byte head, 59957 bytes of sound remain, which is not a whole number of 4-byte frames.
    const std::vector<FileCase> cases = {
        {"16-bit stereo", [](const QString &p) { return fixtures::writeSineWav(p, 2.5); }, false,
         true},
        {"8-bit mono, odd size, LIST after the sound",
         wav({.channels = 1, .rate = 8000, .bits = 8, .frames = 8001, .after = listInfo}), false,
         true},
        {"24-bit extensible", wav({.format = 0xfffe, .bits = 24, .frames = 103421}), false, true},
        {"6 channels extensible",
         wav({.format = 0xfffe, .channels = 6, .rate = 48000, .frames = 50000}), false, true},
        {"32-bit float", wav({.format = 3, .rate = 48000, .bits = 32, .frames = 77777}), false,
         true},
        {"odd chunk before the format, LIST between",
         wav({.frames = 30000, .before = chunk("junk", "xyz"), .between = listInfo}), false, true},
        {"size field 0: the sound runs to the end", wav({.frames = 22050, .dataSize = 0}), false,
         true},
        {"size field beyond the end", wav({.frames = 22050, .dataSize = 1000000}), false, true},
        {"cut short", wav({.frames = 44100, .keep = 60001}), false, true},
        {"ADPCM", wav({.format = 2, .channels = 1, .bits = 4 * 2, .frames = 1000}), false, false},
        {"sound before the format",
         [](const QString &p) {
             // Moves the format chunk behind the sound: the bytes from "fmt " up to "data" are cut
             // out and appended, so the file keeps its length and its RIFF size.
             QByteArray bytes = wavBytes({.frames = 1000});
             const qsizetype fmt = bytes.indexOf("fmt ");
             const qsizetype data = bytes.indexOf("data");
             const QByteArray fmtChunk = bytes.mid(fmt, data - fmt);
             bytes.remove(fmt, fmtChunk.size());
             bytes.append(fmtChunk);
             return fixtures::writeBytes(p, bytes);
         },
         false, false},
        {"CBR, Info frame", [](const QString &p) { return fixtures::writeSineMp3(p, 3.3); }, true,
         true},
        {"CBR, Info frame, tags",
         [](const QString &p) {
             return fixtures::writeSineMp3(p, 4.1, fixtures::Mp3Header::Info, 44100, 128, true);
         },
         true, true},
        {"CBR MPEG-2, Info frame",
         [](const QString &p) {
             return fixtures::writeSineMp3(p, 2.7, fixtures::Mp3Header::Info, 22050, 64);
         },
         true, true},
        {"CBR MPEG-2.5 8 kHz, Info frame",
         [](const QString &p) {
             return fixtures::writeSineMp3(p, 1.9, fixtures::Mp3Header::Info, 8000, 32);
         },
         true, true},
        {"CBR, no Info frame",
         [](const QString &p) { return fixtures::writeSineMp3(p, 3.3, fixtures::Mp3Header::None); },
         true, true},
        {"VBR, Xing frame",
         [&](const QString &p) {
             return lame({QStringLiteral("-V"), QStringLiteral("2"), source, p});
         },
         true, true},
        {"VBR mono, Xing frame",
         [&](const QString &p) {
             return lame({QStringLiteral("-V"), QStringLiteral("6"), QStringLiteral("-m"),
                          QStringLiteral("m"), source, p});
         },
         true, true},
        {"VBR, no Xing frame", [](const QString &p) { return fixtures::writeVbrMp3(p, 3.0); }, true,
         true},
        {"VBR, Xing frame, cut short",
         [&](const QString &p) {
             const QString whole = p + QStringLiteral(".whole");
             // Keeps the first third of a full lame file, so its header frame describes more than
             // the file holds, and the headers must then give nothing.
             return lame({QStringLiteral("-V"), QStringLiteral("2"), source, whole}) &&
                    fixtures::writeTruncatedCopy(whole, p, QFile(whole).size() / 3);
         },
         true, false},
        {"text", [](const QString &p) { return fixtures::writeTextFile(p); }, false, false},
    };
    int told = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const FileCase &c = cases[i];
        SCOPED_TRACE(c.name);
        // Without an encoder, MP3 cases are skipped and never count toward told.
        if (c.mp3 && !fixtures::haveMp3Encoder())
            continue;
        const QString path = file(QStringLiteral("case%1.%2").arg(i).arg(c.mp3 ? "mp3" : "wav"));
        // ASSERT ends the whole test, not only this case, when a file cannot be made.
        ASSERT_TRUE(c.make(path));
        const std::optional<double> headers = lengthFromHeaders(path);
        // The graph is asked in every case, though only cases told by headers compare with it.
        const std::optional<double> graph = graphLength(path);
        if (!c.toldByHeaders) {
            // The streamed value is evaluated only when the expectation fails, that is, when
            // headers holds a value, so the dereference never reads an empty optional.
            EXPECT_FALSE(headers.has_value()) << *headers;
            continue;
        }
        ASSERT_TRUE(headers.has_value());
        ASSERT_TRUE(graph.has_value());
        // To the nanosecond the graph counts in.
        EXPECT_EQ(std::llround(*headers * 1e9), std::llround(*graph * 1e9));
        ++told;
    }
    // Without an encoder only the nine WAV cases can be compared, below the floor, so the test is
    // marked skipped after their comparisons are recorded.
    if (!fixtures::haveMp3Encoder())
        GTEST_SKIP() << "lame is not installed: only the WAV files were compared";
    // At least 15 of the 17 cases marked toldByHeaders must have been compared.
    EXPECT_GE(told, 15);
}

TEST_F(HeaderLengthTest, NothingForWhatIsNoRegularFile)
{
    // A missing file, a directory and a device that yields zeros without end must each give no
    // length.
    EXPECT_FALSE(lengthFromHeaders(file(QStringLiteral("missing.wav"))).has_value());
    EXPECT_FALSE(lengthFromHeaders(dir.path()).has_value());
    EXPECT_FALSE(lengthFromHeaders(QStringLiteral("/dev/zero")).has_value());
}

} // namespace
