#pragma once

#include <QString>

#include <optional>

namespace tunora {

// The length in seconds that GStreamer's own parsers give a file, worked out from what the
// file states about itself, without building a pipeline:
// - a PCM or floating-point WAV: the "data" chunk's size (cut to what the file holds) over
//   the byte rate, rounded up to the nanosecond as wavparse does;
// - an MPEG layer III stream whose first frame is a Xing/Info frame with a frame count: the
//   frames' samples less the encoder delay and padding of a LAME tag, as mpegaudioparse does;
// - an MPEG layer III stream without such a frame: its frames counted (mpegAudioLength),
//   which is what the graph falls back to, as GStreamer knows no length for it when opening.
// Nothing when the file is none of these or anything in it leaves a doubt (chunks or frames
// where the parsers might read them differently, a header of a kind not handled here): the
// graph has to be asked then.
std::optional<double> lengthFromHeaders(const QString &path);

} // namespace tunora
