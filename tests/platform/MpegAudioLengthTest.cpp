/*
 * Checks the MPEG audio frame header parser and mpegAudioLength, whose results must equal the
 * frames' samples over the sample rate. Header cases give four bytes with the fields and frame
 * length they must yield. frames() builds streams of silent frames from such headers, and the
 * fixture writes each stream to its own temporary file. The last test compares the length with
 * what the media graph reports for a variable-bitrate file from the encoder.
 */
#include "platform/mediagraph/MpegAudioLength.h"
#include "platform/mediagraph/GstMediaGraph.h"

#include "support/AudioFixtures.h"
#include "support/FileBytes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

using tunora::mpegAudioLength;
using tunora::MpegFrameHeader;
using tunora::parseMpegFrameHeader;
using tunora::test::writeBytes;
namespace fixtures = tunora::test;

namespace {

std::optional<MpegFrameHeader> header(std::array<unsigned char, 4> bytes)
{
    return parseMpegFrameHeader(bytes.data());
}

struct HeaderCase
{
    const char *name;
    std::array<unsigned char, 4> bytes;
    // version and layer are the parser's numbers: 3, 2 and 0 for MPEG-1, MPEG-2 and MPEG-2.5, and
    // 1, 2 and 3 for Layers III, II and I; samples counts per frame.
    int version, layer, sampleRate, kbps, frameBytes, samples;
};

TEST(MpegFrameHeaderTest, ReadsTheFieldsAndWorksOutTheFrameLength)
{
    const HeaderCase cases[] = {
        {"MPEG-1 III 128k 44.1k", {0xff, 0xfb, 0x90, 0x64}, 3, 1, 44100, 128, 417, 1152},
        {"same, padded", {0xff, 0xfb, 0x92, 0x64}, 3, 1, 44100, 128, 418, 1152},
        {"MPEG-1 III 320k 48k", {0xff, 0xfb, 0xe4, 0x00}, 3, 1, 48000, 320, 960, 1152},
        {"MPEG-1 III 32k 32k", {0xff, 0xfb, 0x18, 0x00}, 3, 1, 32000, 32, 144, 1152},
        {"MPEG-2 III 64k 22.05k", {0xff, 0xf3, 0x80, 0xc4}, 2, 1, 22050, 64, 208, 576},
        {"MPEG-2.5 III 64k 11.025k", {0xff, 0xe3, 0x80, 0x00}, 0, 1, 11025, 64, 417, 576},
        {"MPEG-2.5 III 8k 8k", {0xff, 0xe3, 0x18, 0x00}, 0, 1, 8000, 8, 72, 576},
        {"MPEG-1 II 192k 44.1k", {0xff, 0xfd, 0xa0, 0x00}, 3, 2, 44100, 192, 626, 1152},
        {"MPEG-2 II 160k 24k", {0xff, 0xf5, 0xe4, 0x00}, 2, 2, 24000, 160, 960, 1152},
        {"MPEG-1 I 288k 44.1k", {0xff, 0xff, 0x90, 0x00}, 3, 3, 44100, 288, 312, 384},
        {"MPEG-1 I 448k 32k padded", {0xff, 0xff, 0xea, 0x00}, 3, 3, 32000, 448, 676, 384},
        {"MPEG-2 I 256k 16k", {0xff, 0xf7, 0xe8, 0x00}, 2, 3, 16000, 256, 768, 384},
    };
    for (const HeaderCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = header(c.bytes);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->version, c.version);
        EXPECT_EQ(frame->layer, c.layer);
        EXPECT_EQ(frame->sampleRate, c.sampleRate);
        EXPECT_EQ(frame->kbps, c.kbps);
        EXPECT_EQ(frame->bytes, c.frameBytes);
        EXPECT_EQ(frame->samples, c.samples);
    }
}

TEST(MpegFrameHeaderTest, RefusesWhatIsNoFrameOfAKnownLength)
{
    // Each case breaks one field of an otherwise valid header, as its label names; free format is
    // refused since the header gives no frame length.
    const std::pair<const char *, std::array<unsigned char, 4>> cases[] = {
        {"no sync", {0xfe, 0xfb, 0x90, 0x64}},
        {"short sync", {0xff, 0xdb, 0x90, 0x64}},
        {"reserved version", {0xff, 0xeb, 0x90, 0x64}},
        {"reserved layer", {0xff, 0xf9, 0x90, 0x64}},
        {"free format", {0xff, 0xfb, 0x00, 0x64}},
        {"bad bitrate", {0xff, 0xfb, 0xf0, 0x64}},
        {"reserved rate", {0xff, 0xfb, 0x9c, 0x64}},
    };
    for (const auto &[name, bytes] : cases)
        EXPECT_FALSE(header(bytes).has_value()) << name;
}

// Frames with silent payloads, one header after another as the list gives them.
QByteArray frames(const std::vector<std::pair<std::array<unsigned char, 4>, int>> &runs)
{
    // Every header given must parse, because its frame length is read without a check; k32 gives
    // 104-byte frames and k320 gives 1044-byte frames.
    QByteArray out;
    for (const auto &[bytes, count] : runs) {
        const auto frame = parseMpegFrameHeader(bytes.data());
        for (int i = 0; i < count; ++i) {
            out.append(reinterpret_cast<const char *>(bytes.data()), 4);
            out.append(QByteArray(frame->bytes - 4, '\0'));
        }
    }
    return out;
}

const std::array<unsigned char, 4> k32 = {0xff, 0xfb, 0x10, 0x00};  // 32 kbps, 44.1 kHz
const std::array<unsigned char, 4> k128 = {0xff, 0xfb, 0x90, 0x00}; // 128 kbps
const std::array<unsigned char, 4> k320 = {0xff, 0xfb, 0xe0, 0x00}; // 320 kbps

class MpegAudioLengthTest : public ::testing::Test
{
protected:
    QString write(const QByteArray &bytes)
    {
        // The counter gives each call a new file, f1.mp3, f2.mp3 and so on.
        const QString path = dir.filePath(QStringLiteral("f%1.mp3").arg(++count));
        EXPECT_TRUE(writeBytes(path, bytes));
        return path;
    }
    QTemporaryDir dir;
    int count = 0;
};

TEST_F(MpegAudioLengthTest, FramesOfDifferentBitratesAreCounted)
{
    // 1,000 frames at 32 kbps and 1,000 at 320: the size over the first bitrate would give
    // more than five times the length.
    const double seconds = 2000 * 1152 / 44100.0;
    // 2000 frames of 1152 samples at 44100 Hz are about 52.2 s. The file holds 104000 + 1044000
    // bytes, which at 32 kbps would read as 287 s.
    EXPECT_NEAR(*mpegAudioLength(write(frames({{k32, 1000}, {k320, 1000}}))), seconds, 1e-9);
    // Neither the order of the runs nor a single frame of another bitrate between them may change
    // the result.
    EXPECT_NEAR(*mpegAudioLength(write(frames({{k320, 1000}, {k32, 1000}}))), seconds, 1e-9);
    EXPECT_NEAR(*mpegAudioLength(write(frames({{k128, 500}, {k32, 1}, {k320, 1499}}))), seconds,
                1e-9);
}

TEST_F(MpegAudioLengthTest, TagsAndDamageAreNoPartOfTheStream)
{
    const double seconds = 300 * 1152 / 44100.0;
    // ID3v2 of 2,000 bytes (a syncsafe size) in front, ID3v1 behind.
    QByteArray id3v2("ID3\x03\x00\x00\x00\x00\x0f\x46", 10);
    // A 10-byte head plus 15 × 128 + 70 = 1990 bytes of body make the 2,000; the body is 0xff
    // bytes, so sync-like bytes lie inside the tag.
    id3v2 += QByteArray(0x0f * 128 + 0x46, '\xff');
    // 128 bytes in all: TAG and 125 more.
    QByteArray id3v1 = "TAG" + QByteArray(125, '\xff');
    EXPECT_NEAR(*mpegAudioLength(write(id3v2 + frames({{k32, 100}, {k320, 200}}) + id3v1)), seconds,
                1e-9);
    // Junk before the first frame and between two runs; a last frame cut short.
    const QByteArray junk("junk\xff\xfb\xf0 more junk");
    // One 417-byte frame cut to 200 bytes at the end must not add its 1152 samples.
    const QByteArray cut = frames({{k128, 1}}).left(200);
    EXPECT_NEAR(
        *mpegAudioLength(write(junk + frames({{k32, 100}}) + junk + frames({{k320, 200}}) + cut)),
        seconds, 1e-9);
}

TEST_F(MpegAudioLengthTest, ALengthThatCannotBeKnownIsNone)
{
    // Fifty free-format frames of 417 bytes each; the parser refuses their header, so no length
    // can follow.
    const std::array<unsigned char, 4> freeFormat = {0xff, 0xfb, 0x00, 0x00};
    QByteArray freeFrames;
    for (int i = 0; i < 50; ++i)
        freeFrames += QByteArray(reinterpret_cast<const char *>(freeFormat.data()), 4) +
                      QByteArray(413, '\0');
    EXPECT_FALSE(mpegAudioLength(write(freeFrames)).has_value());
    // Also no length for bytes with no sync, for an empty file, for a lone frame cut to 300 of its
    // 417 bytes, for a device, and for a missing path.
    EXPECT_FALSE(mpegAudioLength(write(QByteArray(4096, 'x'))).has_value());
    EXPECT_FALSE(mpegAudioLength(write(QByteArray())).has_value());
    EXPECT_FALSE(mpegAudioLength(write(frames({{k128, 1}}).left(300))).has_value());
    EXPECT_FALSE(mpegAudioLength(QStringLiteral("/dev/zero")).has_value());
    EXPECT_FALSE(mpegAudioLength(dir.filePath(QStringLiteral("missing.mp3"))).has_value());
}

// What the encoder writes: a variable bitrate without the Info frame that carries the
// length, so the graph learns it from the frames. Opening must know it within a second.
TEST_F(MpegAudioLengthTest, VariableBitrateFileWithoutInfoFrameOpensWithItsLength)
{
    if (!fixtures::haveMp3Encoder())
        GTEST_SKIP() << "lame is not installed";
    for (const double seconds : {10.0, 60.0}) {
        SCOPED_TRACE(seconds);
        const QString path = dir.filePath(QStringLiteral("vbr%1.mp3").arg(seconds));
        ASSERT_TRUE(fixtures::writeVbrMp3(path, seconds));
        // Both the header-based length and the graph's duration must land within a second of the
        // encoded length.
        ASSERT_NEAR(*mpegAudioLength(path), seconds, 1.0);
        tunora::GstMediaGraph graph;
        ASSERT_TRUE(graph.renderFile(path));
        ASSERT_TRUE(graph.duration().has_value());
        EXPECT_NEAR(*graph.duration(), seconds, 1.0);
    }
}

} // namespace
