#pragma once

#include <QRect>

#include <cmath>

namespace tunora {

// Window geometry is designed in twips; the screen works in pixels at 15 twips each.
inline constexpr int kTwipsPerPixel = 15;

inline int twipsToPixels(int twips)
{
    return static_cast<int>(std::lround(twips / double(kTwipsPerPixel)));
}

inline constexpr int pixelsToTwips(int pixels)
{
    return pixels * kTwipsPerPixel;
}

inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                 twipsToPixels(height));
}

} // namespace tunora
