#include "platform/mediagraph/MediaGraph.h"

namespace tunora {

namespace {
MediaGraphFactory &factoryRef()
{
    static MediaGraphFactory factory;
    return factory;
}
} // namespace

void setMediaGraphFactory(MediaGraphFactory factory)
{
    factoryRef() = std::move(factory);
}

std::unique_ptr<MediaGraph> createMediaGraph()
{
    const auto &factory = factoryRef();
    return factory ? factory() : nullptr;
}

} // namespace tunora
