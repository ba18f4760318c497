#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tunora {

// One audio file through the media back end. Every call reports failure through its
// result and never throws; a graph that cannot answer returns std::nullopt.
class MediaGraph
{
public:
    virtual ~MediaGraph() = default;

    // Builds the graph for a local file and waits (bounded) until it is ready, so that
    // duration() answers when this returns. The graph is left stopped.
    virtual bool renderFile(const QString &path) = 0;

    virtual bool run() = 0;
    virtual bool pause() = 0;
    // Halts playback and keeps the position, so a later run() resumes there.
    virtual bool stop() = 0;

    virtual std::optional<double> duration() = 0;
    virtual std::optional<double> position() = 0;
    virtual bool setPosition(double seconds) = 0;

    virtual std::optional<double> rate() = 0;
    virtual bool setRate(double rate) = 0;

    // Hundredths of a decibel: 0 full volume, -10000 silence.
    virtual std::optional<int32_t> volume() = 0;
    virtual bool setVolume(int32_t hundredthsDb) = 0;

    // Hundredths of a decibel: negative attenuates the right channel, positive the left.
    virtual std::optional<int32_t> balance() = 0;
    virtual bool setBalance(int32_t hundredthsDb) = 0;

    // Names of the audio outputs and file writers this back end offers.
    virtual QStringList outputNames() = 0;
};

using MediaGraphFactory = std::function<std::unique_ptr<MediaGraph>()>;
using MediaFilePreparer = std::function<void(const QString &path)>;
using MediaLengthReader = std::function<std::optional<double>(const QString &path)>;

// The factory every Player uses to build its graph. Start-up installs the GStreamer one;
// tests install a fake. Returns nullptr when no back end is available. A back end that can
// open a file ahead of the graph that will play it also gives a preparer; one that can tell
// a file's length, as its graph would report it, from the file alone gives a length reader.
void setMediaGraphFactory(MediaGraphFactory factory, MediaFilePreparer preparer = {},
                          MediaLengthReader lengthReader = {});
std::unique_ptr<MediaGraph> createMediaGraph();

// A graph for a file whose length is wanted first: where the back end's length reader knows
// the length, the graph answers it at once, keeps what it is given, and renders the file only
// when it is first run. nullptr when the length has to come from rendering the file.
std::unique_ptr<MediaGraph> measureMediaFile(const QString &path);

// Lets the back end open a file in the background that a graph will soon render, so that
// renderFile returns sooner then. Changes nothing a graph answers; does nothing without a
// preparer.
void prepareMediaFile(const QString &path);

} // namespace tunora
