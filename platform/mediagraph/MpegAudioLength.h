#pragma once

#include <QString>

#include <optional>

namespace tunora {

// One MPEG audio frame header (MPEG-1, 2 and 2.5; layers I, II and III).
struct MpegFrameHeader
{
    int version = 0;    // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5 (as coded in the header)
    int layer = 0;      // 3 layer I, 2 layer II, 1 layer III (as coded in the header)
    int sampleRate = 0; // per second
    int kbps = 0;
    int bytes = 0;   // the whole frame, header included
    int samples = 0; // per channel

    // Frames of one stream share these; the bitrate may change from frame to frame.
    bool sameStream(const MpegFrameHeader &other) const
    {
        return version == other.version && layer == other.layer && sampleRate == other.sampleRate;
    }
};

// The header in the four bytes at `bytes`; nothing when they hold no frame header of a
// known bitrate (free-format frames have no length of their own).
std::optional<MpegFrameHeader> parseMpegFrameHeader(const unsigned char *bytes);

// The length in seconds of the MPEG audio stream in the file, from its frames: a stream of
// one bitrate throughout from that bitrate and its size, any other by counting its frames.
// ID3v2 tags at the start and an ID3v1 tag at the end are no part of it. Nothing when the
// file holds no such stream, or is no regular file. GStreamer knows the length of a file
// without a Xing/Info frame only once it plays, and opening has to report it before that.
std::optional<double> mpegAudioLength(const QString &path);

} // namespace tunora
