/*
 * Turns stored twip values into a window's pixel place. Each stored size is kept only where it is
 * positive and fits the largest screen, and the stored position is kept only where the moved
 * window still touches some screen. screenGeometries supplies the screen list from the running
 * desktop.
 */
#include "platform/shell/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace tunora {

namespace {

// Far beyond any screen, yet safe to turn into an int.
constexpr double kPixelLimit = 1.0e6;

std::optional<int> toPixels(const std::optional<double> &twips)
{
    if (!twips || !std::isfinite(*twips))
        return std::nullopt;
    // At 15 twips per pixel, 300 twips become 20 pixels; the limit keeps the rounded value well
    // inside int.
    const double pixels = *twips / 15.0;
    if (std::abs(pixels) > kPixelLimit)
        return std::nullopt;
    return static_cast<int>(std::lround(pixels));
}

bool onSomeScreen(const QRect &place, const QList<QRect> &screens)
{
    for (const QRect &screen : screens)
        if (screen.intersects(place))
            return true;
    return false;
}

} // namespace

QRect placeFromStored(const QRect &current, const StoredPlace &stored, const QList<QRect> &screens)
{
    int widest = 0;
    int tallest = 0;
    for (const QRect &screen : screens) {
        widest = std::max(widest, screen.width());
        tallest = std::max(tallest, screen.height());
    }

    QRect place = current;
    if (const auto width = toPixels(stored.width); width && *width > 0 && *width <= widest)
        place.setWidth(*width);
    if (const auto height = toPixels(stored.height); height && *height > 0 && *height <= tallest)
        place.setHeight(*height);

    QRect moved = place;
    if (const auto left = toPixels(stored.left))
        moved.moveLeft(*left);
    if (const auto top = toPixels(stored.top))
        moved.moveTop(*top);
    // The position is dropped as a whole, so an off-screen stored left also discards a usable top,
    // while the sizes applied above stay.
    return onSomeScreen(moved, screens) ? moved : place;
}

QList<QRect> screenGeometries()
{
    QList<QRect> geometries;
    for (const QScreen *screen : QGuiApplication::screens())
        geometries << screen->geometry();
    return geometries;
}

} // namespace tunora
