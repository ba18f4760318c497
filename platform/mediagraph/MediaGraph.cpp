#include "platform/mediagraph/MediaGraph.h"

namespace tunora {

namespace {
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
} // namespace

void setMediaGraphFactory(MediaGraphFactory factory, MediaFilePreparer preparer)
{
    factoryRef() = std::move(factory);
    preparerRef() = std::move(preparer);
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
