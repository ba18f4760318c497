#include "platform/mediagraph/MpegAudioLength.h"

#include "platform/files/RegularFile.h"

#include <QByteArray>
#include <QFile>

#include <array>

namespace tunora {

namespace {

// Reads the file a piece at a time for header lookups that mostly move forward.
class FrameReader
{
public:
    FrameReader(QFile &file, qint64 end) : m_file(file), m_end(end) {}

    // The four bytes at `at`, when they lie before the end of the stream.
    const unsigned char *headerAt(qint64 at)
    {
        if (at < 0 || at + 4 > m_end)
            return nullptr;
        if (at < m_start || at + 4 > m_start + m_buffer.size()) {
            if (!m_file.seek(at))
                return nullptr;
            m_buffer = m_file.read(std::min<qint64>(kPiece, m_end - at));
            m_start = at;
            if (m_buffer.size() < 4)
                return nullptr;
        }
        return reinterpret_cast<const unsigned char *>(m_buffer.constData() + (at - m_start));
    }

    std::optional<MpegFrameHeader> frameAt(qint64 at)
    {
        const unsigned char *bytes = headerAt(at);
        return bytes ? parseMpegFrameHeader(bytes) : std::nullopt;
    }

private:
    static constexpr qint64 kPiece = 64 * 1024;
    QFile &m_file;
    qint64 m_end;
    QByteArray m_buffer;
    qint64 m_start = 0;
};

// The first frame at or after `from` (and before `limit`) that `follow` more frames of the
// same stream follow, each where the one before it ends: a lone pattern of sync bits inside
// other data is not taken for a frame.
std::optional<qint64> syncFrom(FrameReader &reader, qint64 from, qint64 limit, int follow)
{
    for (qint64 at = from; at < limit; ++at) {
        const auto first = reader.frameAt(at);
        if (!first)
            continue;
        qint64 next = at + first->bytes;
        int found = 0;
        for (; found < follow; ++found) {
            const auto frame = reader.frameAt(next);
            if (!frame || !frame->sameStream(*first))
                break;
            next += frame->bytes;
        }
        if (found == follow)
            return at;
    }
    return std::nullopt;
}

} // namespace

std::optional<MpegFrameHeader> parseMpegFrameHeader(const unsigned char *h)
{
    if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0)
        return std::nullopt;
    MpegFrameHeader frame;
    frame.version = (h[1] >> 3) & 3;
    frame.layer = (h[1] >> 1) & 3;
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    const int padding = (h[2] >> 1) & 1;
    if (frame.version == 1 || frame.layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 ||
        rateIndex == 3)
        return std::nullopt;
    static constexpr int kbpsTable[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // 1, I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // 1, II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // 1, III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // 2, I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};        // 2, II and III
    static constexpr int rateTable[3] = {44100, 48000, 32000};
    const bool mpeg1 = frame.version == 3;
    const int row = mpeg1 ? 3 - frame.layer : (frame.layer == 3 ? 3 : 4);
    frame.kbps = kbpsTable[row][bitrateIndex];
    frame.sampleRate = rateTable[rateIndex] >> (mpeg1 ? 0 : frame.version == 2 ? 1 : 2);
    const int bitsPerSecond = frame.kbps * 1000;
    if (frame.layer == 3) {
        frame.samples = 384;
        frame.bytes = (12 * bitsPerSecond / frame.sampleRate + padding) * 4;
    } else if (frame.layer == 1 && !mpeg1) {
        frame.samples = 576;
        frame.bytes = 72 * bitsPerSecond / frame.sampleRate + padding;
    } else {
        frame.samples = 1152;
        frame.bytes = 144 * bitsPerSecond / frame.sampleRate + padding;
    }
    return frame;
}

std::optional<double> mpegAudioLength(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return std::nullopt;
    const qint64 size = file.size();
    qint64 start = 0;
    const QByteArray id3 = file.read(10);
    if (id3.size() == 10 && id3.startsWith("ID3")) {
        const auto b = [&](int i) { return qint64(uchar(id3[i]) & 0x7f); };
        start = 10 + (b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9));
        if (uchar(id3[5]) & 0x10)
            start += 10; // footer
    }
    qint64 end = size;
    if (size >= 128 && file.seek(size - 128) && file.read(3) == "TAG")
        end -= 128;

    FrameReader reader(file, end);
    // The stream starts within its first few kilobytes, as other readers expect it to.
    const auto first = syncFrom(reader, start, std::min(end, start + 8192), 1);
    if (!first)
        return std::nullopt;
    const MpegFrameHeader stream = *reader.frameAt(*first);

    // Frame by frame to the end. Where a frame does not follow the one before (damaged
    // data), the stream is picked up again at the next run of frames.
    qint64 samples = 0;
    qint64 at = *first;
    while (at + 4 <= end) {
        const auto frame = reader.frameAt(at);
        if (frame && frame->sameStream(stream)) {
            if (at + frame->bytes > end)
                break; // a last frame cut short
            samples += frame->samples;
            at += frame->bytes;
            continue;
        }
        const auto again = syncFrom(reader, at + 1, end, 2);
        if (!again)
            break;
        at = *again;
    }
    if (samples == 0)
        return std::nullopt;
    return double(samples) / stream.sampleRate;
}

} // namespace tunora
