#pragma once

#include <QString>

#include <vector>

namespace tunora::test {

// Short audio files written at test time. Every function returns false when the file
// could not be made.

// 16-bit PCM WAV holding a sine tone.
bool writeSineWav(const QString &path, double seconds, int sampleRate = 44100, int channels = 2,
                  double frequency = 440.0);

enum class Mp3Header
{
    Info, // the encoder's Xing/Info frame, which carries the length
    None  // no Xing/Info frame: the length follows only from bitrate and size
};

// CBR MP3 of a sine tone, encoded by the lame command-line encoder.
// With withTags the file starts with a padded ID3v2 tag and ends with an ID3v1 tag.
bool writeSineMp3(const QString &path, double seconds, Mp3Header header = Mp3Header::Info,
                  int sampleRate = 44100, int kbps = 128, bool withTags = false);

// Variable-bitrate MP3 without a Xing/Info frame (lame -V 2 -t): a faint tone for the
// first half and loud noise for the second, so the frames' bitrates differ widely.
bool writeVbrMp3(const QString &path, double seconds);

// The first bytes of an existing file, as a download cut short would leave it.
bool writeTruncatedCopy(const QString &source, const QString &path, qint64 bytes);

bool writeEmptyFile(const QString &path);

// Plain text that no decoder takes for audio.
bool writeTextFile(const QString &path);

bool haveMp3Encoder();

// The left channel of a raw 16-bit little-endian stereo recording, in full-scale units;
// empty when the file cannot be read.
std::vector<double> readLeftChannel(const QString &path);

// A named pipe with no writer: opening it for reading blocks.
bool makeFifo(const QString &path);
// Lets a reader stuck in opening the pipe go on.
void releaseFifoReader(const QString &path);

} // namespace tunora::test
