/*
 * Holds the process-wide back-end hooks and turns them into graphs: setMediaGraphFactory replaces
 * all three at once, createMediaGraph and prepareMediaFile call them when set, and
 * measureMediaFile pairs the length reader with LengthFirstGraph.
 */
#include "platform/mediagraph/MediaGraph.h"

#include "platform/mediagraph/LengthFirstGraph.h"

namespace tunora {

namespace {
// Function-local statics are built on first use and stay empty until setMediaGraphFactory fills
// them.
MediaGraphFactory &factoryRef()
{
    static MediaGraphFactory factory;
    return factory;
}

MediaFilePreparer &preparerRef()
{
    static MediaFilePreparer preparer;
    return preparer;
}

MediaLengthReader &lengthReaderRef()
{
    static MediaLengthReader reader;
    return reader;
}
} // namespace

void setMediaGraphFactory(MediaGraphFactory factory, MediaFilePreparer preparer,
                          MediaLengthReader lengthReader)
{
    factoryRef() = std::move(factory);
    preparerRef() = std::move(preparer);
    lengthReaderRef() = std::move(lengthReader);
}

std::unique_ptr<MediaGraph> measureMediaFile(const QString &path)
{
    const auto &reader = lengthReaderRef();
    if (!reader)
        return nullptr;
    // A reader without an answer means the length must come from rendering, hence nullptr.
    const std::optional<double> length = reader(path);
    if (!length)
        return nullptr;
    return std::make_unique<LengthFirstGraph>(path, *length);
}

void prepareMediaFile(const QString &path)
{
    if (const auto &preparer = preparerRef())
        preparer(path);
}

std::unique_ptr<MediaGraph> createMediaGraph()
{
    const auto &factory = factoryRef();
    return factory ? factory() : nullptr;
}

} // namespace tunora
