/*
 * Declares the mixer wrapper, whose public members come from the X-lists above. Each list entry
 * expands through a local macro into a getter or setter. That member picks a slot by control and
 * line and hands it to a private routine. The slots form one flat array of six controls by six
 * lines, filled at construction. Bounds come from the stored records, while levels and mutes go to
 * the device on every call and leave its result in m_lastResult. The input meter also owns a
 * two-buffer wave-in recording.
 */
#pragma once

#include "platform/mixerdevice/MixerDevice.h"

#include <array>
#include <cstdint>
#include <memory>

// The property procedures, family by family and in their interface order. Each entry names
// the member, the control it addresses and the line it sits on.
// clang-format off
#define CVOLUME_MIN_GETTERS(X)           \
    X(VolumeMin, Volume, Speakers)       \
    X(MicMin, Volume, Microphone)        \
    X(LineMin, Volume, LineIn)           \
    X(CDMin, Volume, CompactDisc)        \
    X(WaveMin, Volume, WaveOut)          \
    X(SynMin, Volume, Synthesizer)       \
    X(VolFadMin, Fader, Speakers)        \
    X(MicFaderMin, Fader, Microphone)    \
    X(CDFaderMin, Fader, CompactDisc)    \
    X(WaveFaderMin, Fader, WaveOut)      \
    X(SynFaderMin, Fader, Synthesizer)   \
    X(VolTrebleMin, Treble, Speakers)    \
    X(MicTrebleMin, Treble, Microphone)  \
    X(LineTrebleMin, Treble, LineIn)     \
    X(CDTrebleMin, Treble, CompactDisc)  \
    X(WaveTrebleMin, Treble, WaveOut)    \
    X(SynTrebleMin, Treble, Synthesizer) \
    X(VolBassMin, Bass, Speakers)        \
    X(MicBassMin, Bass, Microphone)      \
    X(LineBassMin, Bass, LineIn)         \
    X(CDBassMin, Bass, CompactDisc)      \
    X(WaveBassMin, Bass, WaveOut)        \
    X(SynBassMin, Bass, Synthesizer)     \
    X(VolPanMin, Pan, Speakers)          \
    X(MicPanMin, Pan, Microphone)        \
    X(LinePanMin, Pan, LineIn)           \
    X(CDPanMin, Pan, CompactDisc)        \
    X(WavePanMin, Pan, WaveOut)          \
    X(SynPanMin, Pan, Synthesizer)       \
    X(LineFaderMin, Fader, LineIn)

// Thirty upper bounds: one per line for each of volume, fader, treble, bass and pan. The order
// here only sets the order of declaration.
#define CVOLUME_MAX_GETTERS(X)           \
    X(VolumeMax, Volume, Speakers)       \
    X(MicMax, Volume, Microphone)        \
    X(LineMax, Volume, LineIn)           \
    X(CDMax, Volume, CompactDisc)        \
    X(SynMax, Volume, Synthesizer)       \
    X(WaveMax, Volume, WaveOut)          \
    X(VolFaderMax, Fader, Speakers)      \
    X(LineFaderMax, Fader, LineIn)       \
    X(MicFaderMax, Fader, Microphone)    \
    X(CDFaderMax, Fader, CompactDisc)    \
    X(SynFaderMax, Fader, Synthesizer)   \
    X(WaveFaderMax, Fader, WaveOut)      \
    X(LineTrebleMax, Treble, LineIn)     \
    X(VolTrebleMax, Treble, Speakers)    \
    X(MicTrebleMax, Treble, Microphone)  \
    X(CDTrebleMax, Treble, CompactDisc)  \
    X(SynTrebleMax, Treble, Synthesizer) \
    X(WaveTrebleMax, Treble, WaveOut)    \
    X(LineBassMax, Bass, LineIn)         \
    X(VolBassMax, Bass, Speakers)        \
    X(MicBassMax, Bass, Microphone)      \
    X(CDBassMax, Bass, CompactDisc)      \
    X(SynBassMax, Bass, Synthesizer)     \
    X(WaveBassMax, Bass, WaveOut)        \
    X(LinePanMax, Pan, LineIn)           \
    X(VolPanMax, Pan, Speakers)          \
    X(MicPanMax, Pan, Microphone)        \
    X(CDPanMax, Pan, CompactDisc)        \
    X(SynPanMax, Pan, Synthesizer)       \
    X(WavePanMax, Pan, WaveOut)

// Named like the CVOLUME_LETS entries, so each name is overloaded as a getter and a setter.
#define CVOLUME_LEVEL_GETTERS(X)           \
    X(VolumeLevel, Volume, Speakers)       \
    X(MicLevel, Volume, Microphone)        \
    X(LineLevel, Volume, LineIn)           \
    X(SynLevel, Volume, Synthesizer)       \
    X(WaveLevel, Volume, WaveOut)          \
    X(CDLevel, Volume, CompactDisc)        \
    X(VolumeLevelBass, Bass, Speakers)     \
    X(MicLevelBass, Bass, Microphone)      \
    X(LineLevelBass, Bass, LineIn)         \
    X(SynLevelBass, Bass, Synthesizer)     \
    X(WaveLevelBass, Bass, WaveOut)        \
    X(CDLevelBass, Bass, CompactDisc)      \
    X(VolumeLevelTreble, Treble, Speakers) \
    X(MicLevelTreble, Treble, Microphone)  \
    X(LineLevelTreble, Treble, LineIn)     \
    X(SynLevelTreble, Treble, Synthesizer) \
    X(WaveLevelTreble, Treble, WaveOut)    \
    X(CDLevelTreble, Treble, CompactDisc)  \
    X(VolumeLevelPan, Pan, Speakers)       \
    X(MicLevelPan, Pan, Microphone)        \
    X(LineLevelPan, Pan, LineIn)           \
    X(SynLevelPan, Pan, Synthesizer)       \
    X(WaveLevelPan, Pan, WaveOut)          \
    X(CDLevelPan, Pan, CompactDisc)        \
    X(VolumeLevelFader, Fader, Speakers)   \
    X(MicLevelFader, Fader, Microphone)    \
    X(LineLevelFader, Fader, LineIn)       \
    X(SynLevelFader, Fader, Synthesizer)   \
    X(WaveLevelFader, Fader, WaveOut)      \
    X(CDLevelFader, Fader, CompactDisc)

// Lets also name the private write routine of their family and their parameter.
#define CVOLUME_LETS(X)                                                \
    X(MicLevel, Volume, Microphone, SetControlValue, New_Volume)       \
    X(LineLevel, Volume, LineIn, SetControlValue, New_Volume)          \
    X(CDLevel, Volume, CompactDisc, SetControlValue, New_Volume)       \
    X(SynLevel, Volume, Synthesizer, SetControlValue, New_Volume)      \
    X(WaveLevel, Volume, WaveOut, SetControlValue, New_Volume)         \
    X(VolumeLevel, Volume, Speakers, SetControlValue, New_Volume)      \
    X(MicLevelBass, Bass, Microphone, SetBassValue, New_Bass)          \
    X(LineLevelBass, Bass, LineIn, SetBassValue, New_Bass)             \
    X(CDLevelBass, Bass, CompactDisc, SetBassValue, New_Bass)          \
    X(SynLevelBass, Bass, Synthesizer, SetBassValue, New_Bass)         \
    X(WaveLevelBass, Bass, WaveOut, SetBassValue, New_Bass)            \
    X(VolumeLevelBass, Bass, Speakers, SetBassValue, New_Bass)         \
    X(MicLevelTreble, Treble, Microphone, SetTrebleValue, New_Treble)  \
    X(LineLevelTreble, Treble, LineIn, SetTrebleValue, New_Treble)     \
    X(CDLevelTreble, Treble, CompactDisc, SetTrebleValue, New_Treble)  \
    X(SynLevelTreble, Treble, Synthesizer, SetTrebleValue, New_Treble) \
    X(WaveLevelTreble, Treble, WaveOut, SetTrebleValue, New_Treble)    \
    X(VolumeLevelTreble, Treble, Speakers, SetTrebleValue, New_Treble) \
    X(MicLevelPan, Pan, Microphone, SetPanValue, New_Pan)              \
    X(LineLevelPan, Pan, LineIn, SetPanValue, New_Pan)                 \
    X(CDLevelPan, Pan, CompactDisc, SetPanValue, New_Pan)              \
    X(SynLevelPan, Pan, Synthesizer, SetPanValue, New_Pan)             \
    X(WaveLevelPan, Pan, WaveOut, SetPanValue, New_Pan)                \
    X(VolumeLevelPan, Pan, Speakers, SetPanValue, New_Pan)             \
    X(MicLevelFader, Fader, Microphone, SetFaderValue, New_Fader)      \
    X(LineLevelFader, Fader, LineIn, SetFaderValue, New_Fader)         \
    X(CDLevelFader, Fader, CompactDisc, SetFaderValue, New_Fader)      \
    X(SynLevelFader, Fader, Synthesizer, SetFaderValue, New_Fader)     \
    X(WaveLevelFader, Fader, WaveOut, SetFaderValue, New_Fader)        \
    X(VolumeLevelFader, Fader, Speakers, SetFaderValue, New_Fader)

// Each of the six entries expands twice, into a getter and a setter of the same name.
#define CVOLUME_MUTES(X)            \
    X(VolumeMute, Speakers)         \
    X(MikrofonMute, Microphone)     \
    X(LineMute, LineIn)             \
    X(CompactDiscMute, CompactDisc) \
    X(SynthesizerMute, Synthesizer) \
    X(WaveMute, WaveOut)
// clang-format on

// The sound card's mixer: volume, mute, fader, bass, treble and pan of six lines with their
// bounds, and the input and output peak meters. Values are the mixer's raw units.
class cVolume
{
public:
    // Must keep the order of lineComponents in cVolume.cpp. It is the inner index of the slot
    // table.
    enum class Line
    {
        Speakers,
        Microphone,
        LineIn,
        CompactDisc,
        Synthesizer,
        WaveOut
    };
    // Must keep the order of controlTypes in cVolume.cpp. It is the outer index of the slot table.
    enum class Control
    {
        Volume,
        Mute,
        Fader,
        Bass,
        Treble,
        Pan
    };
    static constexpr int lineCount = 6;
    // Together with lineCount, this gives 6 × 6 = 36 slots.
    static constexpr int controlCount = 6;
    // The size in bytes of each of the two wave-in buffers.
    static constexpr int bufferSize = 8192;

    // Opens the mixer and looks up every control. With a null device nothing opens and every slot
    // stays not found.
    explicit cVolume(std::unique_ptr<tunora::MixerDevice> device = tunora::createMixerDevice());
    // Closes the mixer and stops a running input recording.
    ~cVolume();
    cVolume(const cVolume &) = delete;
    cVolume &operator=(const cVolume &) = delete;

// Bounds are read from the record stored at construction, with no device call.
#define CVOLUME_MIN(name, control, line)                                                           \
    int32_t name() const                                                                           \
    {                                                                                              \
        return slot(Control::control, Line::line).record.minimum;                                  \
    }
#define CVOLUME_MAX(name, control, line)                                                           \
    int32_t name() const                                                                           \
    {                                                                                              \
        return slot(Control::control, Line::line).record.maximum;                                  \
    }
// Asks the device each time and gives 0 on any failure.
#define CVOLUME_LEVEL(name, control, line)                                                         \
    int32_t name()                                                                                 \
    {                                                                                              \
        return GetControlValue(slot(Control::control, Line::line));                                \
    }
// Forwards to the family's write routine and drops its result, which stays in m_lastResult.
#define CVOLUME_LET(name, control, line, writer, param)                                            \
    void name(int32_t param)                                                                       \
    {                                                                                              \
        writer(slot(Control::control, Line::line), param);                                         \
    }
// Uses the line's Mute slot, with 1 for muted and 0 for not.
#define CVOLUME_MUTE_GET(name, line)                                                               \
    bool name()                                                                                    \
    {                                                                                              \
        return GetMuteValue(slot(Control::Mute, Line::line));                                      \
    }
#define CVOLUME_MUTE_LET(name, line)                                                               \
    void name(bool New_Mute)                                                                       \
    {                                                                                              \
        SetMuteValue(slot(Control::Mute, Line::line), New_Mute);                                   \
    }

    // Each list applied to its macro declares one member per entry. The macros are undefined right
    // after, so they do not reach files that include this header.
    CVOLUME_MIN_GETTERS(CVOLUME_MIN)
    CVOLUME_MAX_GETTERS(CVOLUME_MAX)
    CVOLUME_LEVEL_GETTERS(CVOLUME_LEVEL)
    CVOLUME_LETS(CVOLUME_LET)
    CVOLUME_MUTES(CVOLUME_MUTE_GET)
    CVOLUME_MUTES(CVOLUME_MUTE_LET)

#undef CVOLUME_MIN
#undef CVOLUME_MAX
#undef CVOLUME_LEVEL
#undef CVOLUME_LET
#undef CVOLUME_MUTE_GET
#undef CVOLUME_MUTE_LET

    int32_t MaxVolumeMeterInput() const
    {
        return m_inputMeter.record.maximum;
    }
    int32_t MinVolumeMeterInput() const
    {
        return m_inputMeter.record.minimum;
    }
    int32_t MaxVolumeMeterOutput() const
    {
        return m_outputMeter.record.maximum;
    }
    int32_t MinVolumeMeterOutput() const
    {
        return m_outputMeter.record.minimum;
    }
    // Magnitude of the wave-out peak meter, or 0 without a mixer or meter.
    int32_t CurrentVolumeMeterOutput();
    // Starts the wave-in recording if none is running, then reads the input peak meter as a
    // magnitude.
    int32_t CurrentVolumeMeterInput();

private:
    friend struct cVolumeInspector; // tests look at the recording buffers

    // A control record and whether its lookup succeeded: a record that was not found is
    // never read or written, whatever identifier it holds.
    struct ControlSlot
    {
        // Filled by FindMixerControl. Its controlId addresses the control in every later call.
        tunora::MixerControlRecord record;
        bool found = false;
    };

    // The request for a meter reading. controlId and multipleItems are copied from the meter
    // before each read, and value points at m_detailsBlock.
    struct ControlDetails
    {
        uint32_t size = 24;
        uint32_t controlId = 0;
        uint32_t channels = 1;
        uint32_t multipleItems = 0;
        // Four bytes, the size of the int32_t that value points to.
        uint32_t valueSize = 4;
        int32_t *value = nullptr;
    };

    // Control is the outer index and line the inner one. Bass (3) on CompactDisc (3) gives 3 × 6 +
    // 3 = 21, the slot Class_Initialize fills from controlTypes[3] and lineComponents[3].
    static constexpr size_t index(Control control, Line line)
    {
        return size_t(control) * lineCount + size_t(line);
    }
    const ControlSlot &slot(Control control, Line line) const
    {
        return m_controls[index(control, line)];
    }

    void Class_Initialize();
    void Class_Terminate();

    // Fills the slot and marks it found only when both the line and the control exist.
    bool FindMixerControl(tunora::MixerComponentType component, tunora::MixerControlType type,
                          ControlSlot &control);
    // Of all the write routines, only this one returns whether the device took the value.
    bool SetControlValue(const ControlSlot &control, int32_t value);
    void SetBassValue(const ControlSlot &control, int32_t value);
    void SetTrebleValue(const ControlSlot &control, int32_t value);
    void SetPanValue(const ControlSlot &control, int32_t value);
    void SetFaderValue(const ControlSlot &control, int32_t value);
    // Gives 0 when the mixer is closed, the slot was not found or the device fails.
    int32_t GetControlValue(const ControlSlot &control);
    bool GetMuteValue(const ControlSlot &control);
    void SetMuteValue(const ControlSlot &control, bool value);
    // Opens, prepares, queues and starts both buffers. On any failure it reports the error, undoes
    // each step and returns false.
    bool StartInputMeter();
    // Undoes StartInputMeter at whatever stage it reached.
    void StopInputMeter();

    // The write path shared by every setter: it refuses a closed mixer or a missing slot, and
    // otherwise sets the value on the device.
    bool writeValue(const ControlSlot &control, int32_t value);
    int32_t readMeter(const ControlSlot &meter);
    void requeueDoneBuffers();
    void reportWaveInError();
    void freeBuffers();

    // Owned and possibly null. Every device call goes through it.
    std::unique_ptr<tunora::MixerDevice> m_device;

    // Set from a successful open until Class_Terminate. It gates every control read and write.
    bool m_mixerOpen = false;
    // Indexed by index(control, line). A slot whose lookup failed keeps found false.
    std::array<ControlSlot, lineCount * controlCount> m_controls{};
    // Holds the result of the last device call or refused request; each new one overwrites it.
    int m_lastResult = 0;
    QString m_errorText;
    // Set between a successful wave-in open and its close. StopInputMeter talks to the device only
    // while it is set.
    bool m_waveInOpen = false;
    tunora::WaveFormat m_format;
    // Allocated by StartInputMeter and freed by freeBuffers. Each header's data points into the
    // block of the same index.
    std::array<std::unique_ptr<uint8_t[]>, 2> m_blocks;
    std::array<tunora::WaveHeader, 2> m_headers{};
    // Set only once recording has started. While it is set, StartInputMeter returns at once;
    // without it, requeueDoneBuffers does nothing.
    bool m_recording = false;
    ControlSlot m_inputMeter;
    ControlSlot m_outputMeter;
    // The last meter reading with its sign, or 0 when the meter could not be read.
    int32_t m_meterValue = 0;
    // Allocated only after the mixer opened and freed by Class_Terminate. readMeter treats its
    // absence as no meter.
    std::unique_ptr<int32_t> m_detailsBlock;
    ControlDetails m_details;
};
