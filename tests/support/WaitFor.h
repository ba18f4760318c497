#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace tunora::test {

// Polls `condition` every 10 ms until it holds or `bound` has passed, without running the
// event loop: for real playback, which runs in real time on GStreamer's own threads.
inline bool waitFor(const std::function<bool()> &condition,
                    std::chrono::milliseconds bound = std::chrono::milliseconds(3000))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace tunora::test
