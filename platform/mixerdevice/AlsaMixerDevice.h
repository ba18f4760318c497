#pragma once

#include "platform/mixerdevice/MixerDevice.h"

#include <deque>
#include <vector>

typedef struct _snd_mixer snd_mixer_t;
typedef struct _snd_mixer_elem snd_mixer_elem_t;
typedef struct _snd_pcm snd_pcm_t;

namespace tunora {

// The sound card's mixer through ALSA's simple mixer, and its capture device for the
// input level. The device name comes from TUNORA_MIXER_DEVICE ("default" when unset), so
// the same code can run against "pulse" or a card of choice.
//
// Lines are simple elements: speakers "Master", microphone "Mic", line-in "Line", CD "CD",
// synthesizer "Synth", wave output "PCM", wave-in "Capture". A mute is the inverse of the
// element's switch; the fader is the element's volume; pan is the left/right balance of a
// stereo element; bass and treble are the tone elements of the speaker line. The microphone
// and wave-in lines carry a peak meter computed from what is being recorded. Anything a
// card lacks is not found.
class AlsaMixerDevice : public MixerDevice
{
public:
    explicit AlsaMixerDevice(QString deviceName = QString());
    ~AlsaMixerDevice() override;

    static QString configuredDeviceName();

    int open() override;
    int close() override;
    int lineByComponentType(MixerComponentType component, uint32_t &lineId) override;
    int controlByType(uint32_t lineId, MixerControlType type, MixerControlRecord &control) override;
    int controlValue(uint32_t controlId, int32_t &value) override;
    int setControlValue(uint32_t controlId, int32_t value) override;

    int waveInOpen(const WaveFormat &format) override;
    int waveInPrepareHeader(WaveHeader &header) override;
    int waveInAddBuffer(WaveHeader &header) override;
    int waveInStart() override;
    int waveInReset() override;
    int waveInStop() override;
    int waveInUnprepareHeader(WaveHeader &header) override;
    int waveInClose() override;
    QString waveInErrorText(int code) override;

private:
    enum class Kind
    {
        Volume,
        Mute,
        Pan,
        Tone,
        Peak
    };
    struct Line
    {
        MixerComponentType component;
        snd_mixer_elem_t *elem;
    };
    struct Control
    {
        uint32_t lineId;
        MixerControlType type;
        Kind kind;
        snd_mixer_elem_t *elem;
        bool capture;
        int32_t minimum;
        int32_t maximum;
        QString name;
    };

    void addLineControls(uint32_t lineId, MixerComponentType component, snd_mixer_elem_t *elem);
    void addToneControl(uint32_t lineId, MixerControlType type, const char *const names[]);
    snd_mixer_elem_t *findElement(const char *name) const;
    const Control *controlById(uint32_t controlId) const;
    // The control behind an id, with other programs' changes to the mixer read in.
    int currentControl(uint32_t controlId, const Control *&control);

    int32_t readVolume(const Control &c) const;
    void writeVolume(const Control &c, int32_t value);
    int32_t readPan(const Control &c) const;
    void writePan(const Control &c, int32_t value);

    int fail(int code, int alsaError);
    void pump();
    void takeSamples(const uint8_t *bytes, long frames);

    QString m_name;
    snd_mixer_t *m_mixer = nullptr;
    std::vector<Line> m_lines;
    std::vector<Control> m_controls;

    snd_pcm_t *m_pcm = nullptr;
    WaveFormat m_format;
    bool m_started = false;
    std::deque<WaveHeader *> m_queue;
    int32_t m_peak = 0;

    int m_lastCode = MixerResult::Ok;
    QString m_lastDetail;
};

} // namespace tunora
