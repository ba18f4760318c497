#pragma once

#include <QList>
#include <QRect>

#include <optional>

namespace tunora {

// Stored sides of a window's outer place, in twips; empty where nothing usable was stored.
struct StoredPlace
{
    std::optional<double> top;
    std::optional<double> left;
    std::optional<double> height;
    std::optional<double> width;
};

// The outer place, in pixels, that a window at `current` takes from stored values. A value
// that would put the window beyond what the screens can show is left out like one that
// could not be read: a size of no pixels or larger than the largest screen, and a place
// with the window entirely off every screen (then both top and left are left out).
QRect placeFromStored(const QRect &current, const StoredPlace &stored, const QList<QRect> &screens);

// The geometries of the screens the desktop has now.
QList<QRect> screenGeometries();

} // namespace tunora
