#include "platform/mediagraph/HeaderLength.h"

#include "platform/files/RegularFile.h"
#include "platform/mediagraph/MpegAudioLength.h"

#include <QByteArray>
#include <QFile>

#include <bit>
#include <cstdint>
#include <cstring>

namespace tunora {

namespace {

constexpr uint64_t kNanoseconds = 1000000000ull;

uint32_t le32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

uint16_t le16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return uint16_t(u[0] | u[1] << 8);
}

uint32_t be32(const unsigned char *u)
{
    return uint32_t(u[0]) << 24 | uint32_t(u[1]) << 16 | uint32_t(u[2]) << 8 | uint32_t(u[3]);
}

// value x 10^9 / per second, in whole nanoseconds rounded down or up as GStreamer's scaling
// helpers do, then in seconds as the graph turns its duration into seconds.
double seconds(uint64_t value, uint64_t perSecond, bool roundUp)
{
    const unsigned __int128 scaled = static_cast<unsigned __int128>(value) * kNanoseconds;
    unsigned __int128 ns = scaled / perSecond;
    if (roundUp && ns * perSecond != scaled)
        ++ns;
    return double(static_cast<uint64_t>(ns)) / double(kNanoseconds);
}

// Chunks other than the sound that are larger than this are clipped by wavparse; none of the
// files this handles has one.
constexpr uint32_t kLargestSideChunk = 16 * 1024 * 1024;

struct WavFormat
{
    uint32_t byteRate = 0;
    uint32_t blockAlign = 0;
};

// The formats that wavparse hands on as plain samples, described consistently; anything
// else is left to the graph.
std::optional<WavFormat> plainSamples(const QByteArray &fmt)
{
    if (fmt.size() < 16)
        return std::nullopt;
    const char *f = fmt.constData();
    uint16_t format = le16(f);
    const uint16_t channels = le16(f + 2);
    const uint32_t rate = le32(f + 4);
    const uint32_t byteRate = le32(f + 8);
    const uint16_t blockAlign = le16(f + 12);
    const uint16_t bits = le16(f + 14);
    int mostChannels = 2;
    if (format == 0xfffe) {
        static const unsigned char guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                   0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
        if (fmt.size() < 40 || le16(f + 16) < 22 || le16(f + 18) != bits ||
            std::memcmp(f + 26, guidTail, sizeof guidTail) != 0)
            return std::nullopt;
        const uint32_t mask = le32(f + 20);
        if (mask != 0 && std::popcount(mask) != channels)
            return std::nullopt;
        format = le16(f + 24);
        mostChannels = 8;
    }
    const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floating = format == 3 && (bits == 32 || bits == 64);
    if ((!pcm && !floating) || channels < 1 || channels > mostChannels || rate < 1000 ||
        rate > 384000 || blockAlign != channels * (bits / 8) ||
        byteRate != uint32_t(blockAlign) * rate)
        return std::nullopt;
    return WavFormat{byteRate, blockAlign};
}

std::optional<double> wavLength(QFile &file, qint64 size)
{
    std::optional<WavFormat> format;
    qint64 dataStart = -1;
    qint64 dataSize = 0;
    qint64 at = 12;
    while (at + 8 <= size) {
        if (!file.seek(at))
            return std::nullopt;
        const QByteArray head = file.read(8);
        if (head.size() != 8)
            return std::nullopt;
        const uint32_t chunkSize = le32(head.constData() + 4);
        const qint64 left = size - at - 8;
        if (head.startsWith("data")) {
            // A second one, or one before the format, is read differently by the parsers.
            if (dataStart >= 0 || !format)
                return std::nullopt;
            dataStart = at + 8;
            dataSize = chunkSize == 0 ? left : std::min<qint64>(chunkSize, left);
            // The parser goes on after the sound without the pad byte of an odd size.
            at = dataStart + dataSize;
            continue;
        }
        if (chunkSize > kLargestSideChunk || chunkSize > left)
            return std::nullopt;
        if (head.startsWith("fmt ") && dataStart < 0) {
            if (format)
                return std::nullopt;
            format = plainSamples(file.read(std::min<qint64>(chunkSize, 40)));
            if (!format)
                return std::nullopt;
        } else if (head.startsWith("ds64")) {
            return std::nullopt;
        }
        at += 8 + chunkSize + (chunkSize & 1);
    }
    if (!format || dataStart < 0 || dataSize < format->blockAlign)
        return std::nullopt;
    return seconds(uint64_t(dataSize), format->byteRate, true);
}

std::optional<double> mpegLength(QFile &file, const QString &path, qint64 size,
                                 const QByteArray &opening)
{
    qint64 start = 0;
    if (opening.size() >= 10 && opening.startsWith("ID3")) {
        const auto b = [&](int i) { return qint64(uchar(opening[i]) & 0x7f); };
        start = 10 + (b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9));
        if (uchar(opening[5]) & 0x10)
            start += 10;
    }
    qint64 end = size;
    if (size >= 128 && file.seek(size - 128) && file.read(3) == "TAG")
        end -= 128;
    if (!file.seek(start))
        return std::nullopt;
    // The largest layer III frame is 1441 bytes; the next frame's header follows it.
    const QByteArray bytes = file.read(std::min<qint64>(end - start, 1445 + 4));
    const auto *u = reinterpret_cast<const unsigned char *>(bytes.constData());
    if (bytes.size() < 4)
        return std::nullopt;
    const auto first = parseMpegFrameHeader(u);
    // Layer III, starting right where the tags end, and followed by a frame of the same stream,
    // as the parser finds it; a stream found anywhere else is left to the graph.
    if (!first || first->layer != 1 || first->bytes + 4 > bytes.size())
        return std::nullopt;
    const auto second = parseMpegFrameHeader(u + first->bytes);
    if (!second || !second->sameStream(*first))
        return std::nullopt;

    const bool mpeg1 = first->version == 3;
    const bool mono = (u[3] >> 6) == 3;
    const int xingAt = 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    const int frameBytes = first->bytes;
    if (xingAt + 8 <= frameBytes &&
        (std::memcmp(u + xingAt, "Xing", 4) == 0 || std::memcmp(u + xingAt, "Info", 4) == 0)) {
        const uint32_t flags = be32(u + xingAt + 4);
        int at = xingAt + 8;
        const int needed = at + (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) +
                           (flags & 8 ? 4 : 0);
        if (!(flags & 1) || needed > frameBytes)
            return std::nullopt;
        const uint32_t frames = be32(u + at);
        at += 4;
        if (frames == 0)
            return std::nullopt;
        if (flags & 2) {
            // A stated size well beyond what the file holds: the parser drops the count.
            const uint32_t streamBytes = be32(u + at);
            if (double(streamBytes) * 0.8 > double(end - start))
                return std::nullopt;
        }
        at = needed;
        const uint64_t samples = uint64_t(frames) * uint64_t(first->samples);
        if (frameBytes - needed >= 36 && std::memcmp(u + at, "LAME", 4) == 0) {
            const unsigned char *gap = u + at + 21;
            const uint64_t delay = uint64_t(gap[0]) << 4 | gap[1] >> 4;
            const uint64_t padding = uint64_t(gap[1] & 0x0f) << 8 | gap[2];
            const uint64_t heard = samples >= delay + padding ? samples - delay - padding : 0;
            return seconds(heard, uint64_t(first->sampleRate), false);
        }
        return seconds(samples, uint64_t(first->sampleRate), false);
    }
    if (36 + 4 <= frameBytes && std::memcmp(u + 36, "VBRI", 4) == 0)
        return std::nullopt;
    file.close();
    return mpegAudioLength(path);
}

} // namespace

std::optional<double> lengthFromHeaders(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return std::nullopt;
    const qint64 size = file.size();
    const QByteArray opening = file.read(12);
    if (opening.size() == 12 && opening.startsWith("RIFF") && opening.mid(8, 4) == "WAVE")
        return wavLength(file, size);
    return mpegLength(file, path, size, opening);
}

} // namespace tunora
