/*
 * Unit tests for cVolume over an in-memory mixer. Each test declares lines and controls on a
 * MemoryMixerState and hands it to a MemoryMixerDevice that cVolume receives at construction. The
 * test then checks cVolume's answers against the reads, writes and recording calls the state
 * logged. Because the test keeps its own shared pointer to the state, it can change control values
 * or step results after cVolume is built and see the effect on the next call. cVolumeInspector
 * looks into cVolume's m_blocks to tell whether recording buffers are still allocated.
 */
#include "services/cVolume.h"

#include "platform/mixerdevice/MemoryMixerDevice.h"
#include "platform/shell/MessageBox.h"
#include "support/MessageLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

using tunora::MemoryMixerDevice;
using tunora::MemoryMixerState;
using tunora::MixerComponentType;
using tunora::MixerControlType;
namespace MixerResult = tunora::MixerResult;

struct cVolumeInspector
{
    // True while either of the two recording blocks is still allocated.
    static bool buffersAllocated(const cVolume &v)
    {
        return v.m_blocks[0] != nullptr || v.m_blocks[1] != nullptr;
    }
};

namespace {

using C = MixerComponentType;
using T = MixerControlType;

class cVolumeTest : public ::testing::Test
{
protected:
    // Each call builds a new cVolume over the current state member, so a test that replaces state
    // must call make afterwards.
    std::unique_ptr<cVolume> make()
    {
        return std::make_unique<cVolume>(std::make_unique<MemoryMixerDevice>(state));
    }

    // A card whose master volume is control 0, with a microphone but no line-in.
    void declareCardWithoutLineIn()
    {
        const auto speakers = state->addLine(C::Speakers);
        // addControl takes the line, type, minimum, maximum and starting value; this volume is the
        // first control declared, id 0.
        state->addControl(speakers, T::Volume, 0, 65535, 40000);
        state->addControl(speakers, T::Mute, 0, 1, 0);
        const auto mic = state->addLine(C::Microphone);
        state->addControl(mic, T::Mute, 0, 1, 0);
    }

    std::shared_ptr<MemoryMixerState> state = std::make_shared<MemoryMixerState>();
    tunora::test::MessageLog messageLog;
    std::vector<tunora::MessageRequest> &boxes = messageLog.messages;
};

TEST_F(cVolumeTest, WithoutAnyMixerDeviceEverythingReadsZeroAndWritesNothing)
{
    // present=false makes the memory device report no mixer at all.
    state->present = false;
    auto v = make();

    EXPECT_FALSE(v->MikrofonMute());
    EXPECT_FALSE(v->LineMute());
    bool on = true;
    v->MikrofonMute(on);
    v->LineMute(on);
    v->VolumeLevel(1234);
    EXPECT_FALSE(v->MikrofonMute());
    EXPECT_FALSE(v->LineMute());
    // Neither reads nor writes reach the device: every getter returns false or zero without asking
    // it.
    EXPECT_TRUE(state->writes.empty());
    EXPECT_TRUE(state->reads.empty());

    EXPECT_EQ(v->VolumeLevel(), 0);
    EXPECT_EQ(v->VolumeMin(), 0);
    EXPECT_EQ(v->VolumeMax(), 0);
    EXPECT_EQ(v->LineMax(), 0);
    EXPECT_EQ(v->WavePanMax(), 0);
    EXPECT_EQ(v->MaxVolumeMeterInput(), 0);
    EXPECT_EQ(v->CurrentVolumeMeterOutput(), 0);
}

TEST_F(cVolumeTest, AMuteReadsTrueOnlyWhenItHoldsOne)
{
    const auto mic = state->addLine(C::Microphone);
    const auto id = state->addControl(mic, T::Mute, 0, 1);
    // Only exactly 1 counts as muted; 2 and -1 read false.
    const std::vector<std::pair<int32_t, bool>> cases = {
        {0, false}, {1, true}, {2, false}, {-1, false}};
    auto v = make();
    for (const auto &[held, expected] : cases) {
        // The value is changed after construction, so each expected result proves cVolume reads
        // the control on every call.
        state->control(id)->value = held;
        EXPECT_EQ(v->MikrofonMute(), expected) << "mute holding " << held;
    }
}

TEST_F(cVolumeTest, SettingAMuteWritesOneForTrueAndZeroForFalse)
{
    const auto line = state->addLine(C::Line);
    const auto id = state->addControl(line, T::Mute, 0, 1);
    auto v = make();

    v->LineMute(true);
    v->LineMute(false);
    // Writes are logged in order as (control id, value) pairs.
    const std::vector<MemoryMixerState::Write> expected = {{id, 1}, {id, 0}};
    EXPECT_EQ(state->writes, expected);
}

// On a card without line-in, the line-in controls must not fall through to control 0,
// which here is the master volume.
TEST_F(cVolumeTest, AControlThatWasNotFoundIsNeverReadOrWritten)
{
    declareCardWithoutLineIn();
    auto v = make();

    v->LineMute(true);
    v->LineLevel(5);
    v->LineLevelFader(5);
    v->CDLevelBass(5);
    EXPECT_FALSE(v->LineMute());
    EXPECT_EQ(v->LineLevel(), 0);
    EXPECT_EQ(v->CDLevelPan(), 0);
    EXPECT_EQ(v->LineMax(), 0);

    EXPECT_TRUE(state->writes.empty());
    EXPECT_TRUE(state->reads.empty());
    // Control 0, the master volume, keeps its starting 40000.
    EXPECT_EQ(state->control(0)->value, 40000);
    EXPECT_EQ(v->VolumeLevel(), 40000);
}

// Every property addresses the control of its own type on its own line. The card declares
// its lines and controls in an order unlike the records', with a distinct value each.
struct Row
{
    C line;
    T type;
    // get and let wrap a property's level getter and setter; minimum and maximum wrap its range
    // getters.
    std::function<int32_t(cVolume &)> get;
    std::function<void(cVolume &, int32_t)> let;
    std::function<int32_t(const cVolume &)> minimum;
    std::function<int32_t(const cVolume &)> maximum;
};

// Builds a Row whose lambdas call the named cVolume members, so each table entry names only the
// line, the control type and four members.
#define ROW(line, type, level, min, max)                                                           \
    Row                                                                                            \
    {                                                                                              \
        C::line, T::type, [](cVolume &v) { return v.level(); },                                    \
            [](cVolume &v, int32_t x) { v.level(x); }, [](const cVolume &v) { return v.min(); },   \
            [](const cVolume &v) { return v.max(); }                                               \
    }

TEST_F(cVolumeTest, EveryPropertyAddressesItsOwnLineAndControl)
{
    const std::vector<Row> rows = {
        ROW(Speakers, Volume, VolumeLevel, VolumeMin, VolumeMax),
        ROW(Speakers, Fader, VolumeLevelFader, VolFadMin, VolFaderMax),
        ROW(Speakers, Bass, VolumeLevelBass, VolBassMin, VolBassMax),
        ROW(Speakers, Treble, VolumeLevelTreble, VolTrebleMin, VolTrebleMax),
        ROW(Speakers, Pan, VolumeLevelPan, VolPanMin, VolPanMax),
        ROW(Microphone, Volume, MicLevel, MicMin, MicMax),
        ROW(Microphone, Fader, MicLevelFader, MicFaderMin, MicFaderMax),
        ROW(Microphone, Bass, MicLevelBass, MicBassMin, MicBassMax),
        ROW(Microphone, Treble, MicLevelTreble, MicTrebleMin, MicTrebleMax),
        ROW(Microphone, Pan, MicLevelPan, MicPanMin, MicPanMax),
        ROW(Line, Volume, LineLevel, LineMin, LineMax),
        ROW(Line, Fader, LineLevelFader, LineFaderMin, LineFaderMax),
        ROW(Line, Bass, LineLevelBass, LineBassMin, LineBassMax),
        ROW(Line, Treble, LineLevelTreble, LineTrebleMin, LineTrebleMax),
        ROW(Line, Pan, LineLevelPan, LinePanMin, LinePanMax),
        ROW(CompactDisc, Volume, CDLevel, CDMin, CDMax),
        ROW(CompactDisc, Fader, CDLevelFader, CDFaderMin, CDFaderMax),
        ROW(CompactDisc, Bass, CDLevelBass, CDBassMin, CDBassMax),
        ROW(CompactDisc, Treble, CDLevelTreble, CDTrebleMin, CDTrebleMax),
        ROW(CompactDisc, Pan, CDLevelPan, CDPanMin, CDPanMax),
        ROW(Synthesizer, Volume, SynLevel, SynMin, SynMax),
        ROW(Synthesizer, Fader, SynLevelFader, SynFaderMin, SynFaderMax),
        ROW(Synthesizer, Bass, SynLevelBass, SynBassMin, SynBassMax),
        ROW(Synthesizer, Treble, SynLevelTreble, SynTrebleMin, SynTrebleMax),
        ROW(Synthesizer, Pan, SynLevelPan, SynPanMin, SynPanMax),
        ROW(WaveOut, Volume, WaveLevel, WaveMin, WaveMax),
        ROW(WaveOut, Fader, WaveLevelFader, WaveFaderMin, WaveFaderMax),
        ROW(WaveOut, Bass, WaveLevelBass, WaveBassMin, WaveBassMax),
        ROW(WaveOut, Treble, WaveLevelTreble, WaveTrebleMin, WaveTrebleMax),
        ROW(WaveOut, Pan, WaveLevelPan, WavePanMin, WavePanMax),
    };

    // Lines and types are declared in the reverse of the table's order.
    const C lines[] = {C::WaveOut, C::Synthesizer, C::CompactDisc,
                       C::Line,    C::Microphone,  C::Speakers};
    const T types[] = {T::Pan, T::Treble, T::Bass, T::Fader, T::Mute, T::Volume};
    int n = 0;
    for (C line : lines) {
        const auto lineId = state->addLine(line);
        for (T type : types) {
            ++n;
            // Each control's range and value come from the counter n. WaveOut's Pan, the first,
            // has -101..101 and holds 1001. Speakers' Volume, the 36th, has -136..136 and holds
            // 1036. A lookup that lands on the wrong control therefore shows a wrong number.
            state->addControl(lineId, type, -100 - n, 100 + n, 1000 + n);
        }
    }
    auto v = make();

    for (const Row &row : rows) {
        auto *control = state->control(row.line, row.type);
        ASSERT_NE(control, nullptr);
        const std::string where = "line " + std::to_string(uint32_t(row.line)) + " control " +
                                  std::to_string(uint32_t(row.type));
        EXPECT_EQ(row.minimum(*v), control->minimum) << where;
        EXPECT_EQ(row.maximum(*v), control->maximum) << where;
        EXPECT_EQ(row.get(*v), control->value) << where;

        // Writes are cleared for each row, so each setter must make exactly one write, to its own
        // control id.
        state->writes.clear();
        row.let(*v, 77);
        const std::vector<MemoryMixerState::Write> expected = {{control->id, 77}};
        EXPECT_EQ(state->writes, expected) << where;
    }

    const std::vector<std::pair<C, std::function<void(cVolume &)>>> mutes = {
        {C::Speakers, [](cVolume &v) { v.VolumeMute(true); }},
        {C::Microphone, [](cVolume &v) { v.MikrofonMute(true); }},
        {C::Line, [](cVolume &v) { v.LineMute(true); }},
        {C::CompactDisc, [](cVolume &v) { v.CompactDiscMute(true); }},
        {C::Synthesizer, [](cVolume &v) { v.SynthesizerMute(true); }},
        {C::WaveOut, [](cVolume &v) { v.WaveMute(true); }},
    };
    for (const auto &[line, set] : mutes) {
        state->writes.clear();
        set(*v);
        const std::vector<MemoryMixerState::Write> expected = {
            {state->control(line, T::Mute)->id, 1}};
        EXPECT_EQ(state->writes, expected) << "mute of line " << uint32_t(line);
    }
    // Read back after all six were set: the memory state holds the written 1s, so each mute reads
    // true.
    EXPECT_TRUE(v->VolumeMute());
    EXPECT_TRUE(v->MikrofonMute());
    EXPECT_TRUE(v->LineMute());
    EXPECT_TRUE(v->CompactDiscMute());
    EXPECT_TRUE(v->SynthesizerMute());
    EXPECT_TRUE(v->WaveMute());
}

TEST_F(cVolumeTest, MeterReadingsComeBackAsAbsoluteValues)
{
    const auto wave = state->addLine(C::WaveOut);
    const auto meter = state->addControl(wave, T::PeakMeter, -32768, 32767);
    auto v = make();
    // Readings come back as absolute values. INT32_MIN, whose negation overflows, comes back as
    // INT32_MAX.
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {-1234, 1234},
        {567, 567},
        {0, 0},
        {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}};
    for (const auto &[held, expected] : cases) {
        state->control(meter)->value = held;
        EXPECT_EQ(v->CurrentVolumeMeterOutput(), expected) << "meter holding " << held;
    }
    EXPECT_EQ(v->MinVolumeMeterOutput(), -32768);
    EXPECT_EQ(v->MaxVolumeMeterOutput(), 32767);
}

TEST_F(cVolumeTest, TheInputMeterIsTheWaveInMeterAndOtherwiseTheMicrophones)
{
    struct Case
    {
        bool waveInMeter;
        int32_t expectedReading;
        int32_t expectedMax;
    };
    // In the first case WaveIn has its own peak meter, and the test expects its reading 5 and
    // range -500..500. In the second case WaveIn has none, and the test expects the microphone's 7
    // and -700..700, both stored values being negative.
    for (const Case &c : {Case{true, 5, 500}, Case{false, 7, 700}}) {
        // Each case needs a fresh state, since make() builds on the fixture's state member.
        state = std::make_shared<MemoryMixerState>();
        const auto mic = state->addLine(C::Microphone);
        state->addControl(mic, T::PeakMeter, -700, 700, -7);
        const auto waveIn = state->addLine(C::WaveIn);
        state->addControl(waveIn, T::Volume, 0, 100, 50);
        if (c.waveInMeter)
            state->addControl(waveIn, T::PeakMeter, -500, 500, -5);

        auto v = make();
        EXPECT_EQ(v->CurrentVolumeMeterInput(), c.expectedReading) << c.waveInMeter;
        EXPECT_EQ(v->MaxVolumeMeterInput(), c.expectedMax) << c.waveInMeter;
        EXPECT_EQ(v->MinVolumeMeterInput(), -c.expectedMax) << c.waveInMeter;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(cVolumeTest, AWaveInThatCannotOpenShowsTheErrorTwiceAndFreesTheBuffers)
{
    const auto waveIn = state->addLine(C::WaveIn);
    state->addControl(waveIn, T::PeakMeter, -32768, 32767, -42);
    // waveInOpenResult makes every wave-in open fail with BadDeviceId.
    state->waveInOpenResult = MixerResult::BadDeviceId;
    auto v = make();

    // The reading still comes from the peak meter control, -42 read as 42, even though recording
    // could not start.
    EXPECT_EQ(v->CurrentVolumeMeterInput(), 42);
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto &box : boxes) {
        EXPECT_EQ(box.title, QStringLiteral("tunora - Mixercontrol Fehler"));
        EXPECT_EQ(box.text, tunora::mixerResultText(MixerResult::BadDeviceId));
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    // Two opens and two boxes: the failed start is tried twice, and each failure is reported with
    // the error's text.
    EXPECT_EQ(state->waveInOpenCount, 2);
    EXPECT_FALSE(cVolumeInspector::buffersAllocated(*v));
}

// Preparing, queueing or starting that fails is a failed start: reported, undone, and
// tried once more; a later reading starts afresh once the device works.
TEST_F(cVolumeTest, AStartThatFailsHalfwayIsReportedAndUndone)
{
    struct Case
    {
        const char *step;
        // Pointer to the MemoryMixerState field that this case sets to fail.
        int MemoryMixerState::*result;
    };
    for (const Case &c : {Case{"prepare", &MemoryMixerState::prepareResult},
                          Case{"add buffer", &MemoryMixerState::addBufferResult},
                          Case{"start", &MemoryMixerState::startResult}}) {
        state = std::make_shared<MemoryMixerState>();
        boxes.clear();
        const auto waveIn = state->addLine(C::WaveIn);
        state->addControl(waveIn, T::PeakMeter, -32768, 32767, 3);
        (*state).*c.result = MixerResult::NoMemory;
        auto v = make();

        EXPECT_EQ(v->CurrentVolumeMeterInput(), 3) << c.step;
        EXPECT_EQ(boxes.size(), 2u) << c.step;
        EXPECT_FALSE(state->recording) << c.step;
        EXPECT_FALSE(state->waveInIsOpen) << c.step;
        // Two closes match the two attempts, and nothing is left prepared or queued.
        EXPECT_EQ(state->waveInCloseCount, 2) << c.step;
        EXPECT_TRUE(state->prepared.empty()) << c.step;
        EXPECT_TRUE(state->queue.empty()) << c.step;
        EXPECT_FALSE(cVolumeInspector::buffersAllocated(*v)) << c.step;

        (*state).*c.result = MixerResult::Ok;
        boxes.clear();
        // Once the step succeeds, the next reading starts recording with both buffers queued and
        // raises no new box.
        v->CurrentVolumeMeterInput();
        EXPECT_TRUE(boxes.empty()) << c.step;
        EXPECT_TRUE(state->recording) << c.step;
        EXPECT_EQ(state->queue.size(), 2u) << c.step;
    }
}

TEST_F(cVolumeTest, RecordingRunsFromTheFirstInputReadingUntilRelease)
{
    const auto waveIn = state->addLine(C::WaveIn);
    state->addControl(waveIn, T::PeakMeter, -32768, 32767, 0);
    const auto wave = state->addLine(C::WaveOut);
    state->addControl(wave, T::PeakMeter, -32768, 32767, 0);
    auto v = make();
    // Building cVolume alone does not open wave-in.
    EXPECT_EQ(state->waveInOpenCount, 0);

    v->CurrentVolumeMeterInput();
    EXPECT_TRUE(state->recording);
    // The recording format is PCM (tag 1), mono, 8000 samples per second at 8 bits, so 8000 bytes
    // per second and 1-byte blocks.
    EXPECT_EQ(state->lastFormat.formatTag, 1);
    EXPECT_EQ(state->lastFormat.channels, 1);
    EXPECT_EQ(state->lastFormat.samplesPerSec, 8000u);
    EXPECT_EQ(state->lastFormat.avgBytesPerSec, 8000u);
    EXPECT_EQ(state->lastFormat.blockAlign, 1);
    EXPECT_EQ(state->lastFormat.bitsPerSample, 8);
    ASSERT_EQ(state->queue.size(), 2u);
    // Two separate 8192-byte buffers, about 1.02 seconds each at 8000 bytes per second.
    EXPECT_EQ(state->queue.front()->bufferLength, 8192u);
    EXPECT_NE(state->queue[0]->data, state->queue[1]->data);

    // A filled buffer goes back into the queue at the next meter reading, either meter.
    ASSERT_TRUE(state->deliver(200));
    ASSERT_TRUE(state->deliver(200));
    // Once both buffers are delivered the queue is empty until a meter reading puts them back.
    EXPECT_TRUE(state->queue.empty());
    v->CurrentVolumeMeterOutput();
    EXPECT_EQ(state->queue.size(), 2u);
    ASSERT_TRUE(state->deliver(200));
    v->CurrentVolumeMeterInput();
    EXPECT_EQ(state->queue.size(), 2u);
    // Requeueing reuses the open device; wave-in was opened only once.
    EXPECT_EQ(state->waveInOpenCount, 1);

    // Destroying cVolume stops recording, closes wave-in, unprepares the buffers and closes the
    // mixer once.
    v.reset();
    EXPECT_FALSE(state->recording);
    EXPECT_FALSE(state->waveInIsOpen);
    EXPECT_TRUE(state->prepared.empty());
    EXPECT_FALSE(state->isOpen);
    EXPECT_EQ(state->closeCount, 1);
}

} // namespace
