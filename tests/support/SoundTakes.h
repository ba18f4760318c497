#pragma once

#include <functional>

namespace tunora::test {

// Counts the underflows that GStreamer's pulsesink reports from the moment of construction:
// a stream that ran dry on the sound server because the machine was too busy to feed it in
// time. The server then plays a gap of silence the program never asked for. Needs
// GStreamer's debug log, which Debian's builds have; without it the count stays at 0.
class SinkUnderflowWatch
{
public:
    SinkUnderflowWatch();
    int count() const;

private:
    int m_start;
};

// Runs a recorded-sound test's take (play into the sound server, record, check what was
// heard) up to `takes` times. When the checks of a take fail and a sink underflowed while it
// played, the silence may be the busy machine's rather than the program's: `renew` is
// called to set up afresh and the take is played again. The failures of a take without an
// underflow, or of the last take, are the test's; those of earlier takes are only listed.
void playTakes(const std::function<void()> &take, const std::function<void()> &renew = {},
               int takes = 4);

} // namespace tunora::test
