#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace tunora {

// The value cut toward zero; 0 when it is not finite or leaves the 64-bit range.
inline int64_t truncated(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double t = std::trunc(value);
    if (t < double(std::numeric_limits<int64_t>::min()) ||
        t >= double(std::numeric_limits<int64_t>::max()))
        return 0;
    return static_cast<int64_t>(t);
}

inline bool fitsInt16(int64_t value)
{
    return value >= std::numeric_limits<int16_t>::min() &&
           value <= std::numeric_limits<int16_t>::max();
}

inline bool fitsInt32(int64_t value)
{
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

} // namespace tunora
