/*
 * Exposes an ALSA sound card as a mixer of numbered lines and controls plus a polled recording
 * device. open() attaches a simple-element mixer, finds one element per known component and
 * records controls whose 1-based ids index m_controls; value calls map volume, mute, pan, tone and
 * peak onto ALSA channel volumes and switches. Recording fills caller-owned WaveHeader buffers in
 * queue order, and only pump() does this, run from waveInAddBuffer, waveInStop and peak reads.
 * Failures keep their code and ALSA text for waveInErrorText.
 */
#include "platform/mixerdevice/AlsaMixerDevice.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tunora {

namespace {

// Control ids start at 1, so id 1 is m_controls[0] and 0 never names a control.
constexpr uint32_t controlIdBase = 1;
// Peak and pan controls report on a signed 16-bit scale regardless of the element's own volume
// range.
constexpr int32_t meterMinimum = -32768;
constexpr int32_t meterMaximum = 32767;
constexpr int32_t panMinimum = -32768;
constexpr int32_t panMaximum = 32767;

// Maps each component type to the simple mixer element looked up by name at index 0; a value
// outside the switch gives nullptr.
const char *elementName(MixerComponentType component)
{
    switch (component) {
    case MixerComponentType::Speakers:
        return "Master";
    case MixerComponentType::Microphone:
        return "Mic";
    case MixerComponentType::Line:
        return "Line";
    case MixerComponentType::CompactDisc:
        return "CD";
    case MixerComponentType::Synthesizer:
        return "Synth";
    case MixerComponentType::WaveOut:
        return "PCM";
    case MixerComponentType::WaveIn:
        return "Capture";
    }
    return nullptr;
}

constexpr MixerComponentType lineOrder[] = {
    MixerComponentType::Speakers,    MixerComponentType::Microphone,  MixerComponentType::Line,
    MixerComponentType::CompactDisc, MixerComponentType::Synthesizer, MixerComponentType::WaveOut,
    MixerComponentType::WaveIn,
};

// Null-terminated candidate names tried in order; the first that exists with a playback volume
// becomes the tone control.
const char *const bassNames[] = {"Tone Control - Bass", "Bass", nullptr};
const char *const trebleNames[] = {"Tone Control - Treble", "Treble", nullptr};

bool hasVolume(snd_mixer_elem_t *e, bool capture)
{
    return capture ? snd_mixer_selem_has_capture_volume(e) : snd_mixer_selem_has_playback_volume(e);
}

bool hasSwitch(snd_mixer_elem_t *e, bool capture)
{
    return capture ? snd_mixer_selem_has_capture_switch(e) : snd_mixer_selem_has_playback_switch(e);
}

// Stereo means not mono and having a front-right channel; pan controls and the balance-keeping
// path of writeVolume depend on it.
bool isStereo(snd_mixer_elem_t *e, bool capture)
{
    if (capture)
        return !snd_mixer_selem_is_capture_mono(e) &&
               snd_mixer_selem_has_capture_channel(e, SND_MIXER_SCHN_FRONT_RIGHT);
    return !snd_mixer_selem_is_playback_mono(e) &&
           snd_mixer_selem_has_playback_channel(e, SND_MIXER_SCHN_FRONT_RIGHT);
}

void volumeRange(snd_mixer_elem_t *e, bool capture, long &minimum, long &maximum)
{
    minimum = maximum = 0;
    if (capture)
        snd_mixer_selem_get_capture_volume_range(e, &minimum, &maximum);
    else
        snd_mixer_selem_get_playback_volume_range(e, &minimum, &maximum);
}

long channelVolume(snd_mixer_elem_t *e, bool capture, snd_mixer_selem_channel_id_t channel)
{
    long value = 0;
    if (capture)
        snd_mixer_selem_get_capture_volume(e, channel, &value);
    else
        snd_mixer_selem_get_playback_volume(e, channel, &value);
    return value;
}

int setChannelVolume(snd_mixer_elem_t *e, bool capture, snd_mixer_selem_channel_id_t channel,
                     long value)
{
    return capture ? snd_mixer_selem_set_capture_volume(e, channel, value)
                   : snd_mixer_selem_set_playback_volume(e, channel, value);
}

int setAllVolume(snd_mixer_elem_t *e, bool capture, long value)
{
    return capture ? snd_mixer_selem_set_capture_volume_all(e, value)
                   : snd_mixer_selem_set_playback_volume_all(e, value);
}

void copyName(char *target, size_t size, const QString &name)
{
    const QByteArray bytes = name.toLatin1();
    std::strncpy(target, bytes.constData(), size - 1);
    target[size - 1] = '\0';
}

// alsa-lib prints every failed lookup to stderr, also on machines that simply have no
// card; our callers get the failure through result codes instead.
void quietAlsaErrors(const char *, int, const char *, int, const char *, ...) {}

} // namespace

// An empty name falls back to configuredDeviceName(); the static makes the error handler install
// once per process, however many devices are built.
AlsaMixerDevice::AlsaMixerDevice(QString deviceName)
    : m_name(deviceName.isEmpty() ? configuredDeviceName() : std::move(deviceName))
{
    static const bool quiet = (snd_lib_error_set_handler(quietAlsaErrors), true);
    Q_UNUSED(quiet);
}

AlsaMixerDevice::~AlsaMixerDevice()
{
    if (m_pcm) {
        snd_pcm_drop(m_pcm);
        snd_pcm_close(m_pcm);
    }
    if (m_mixer)
        snd_mixer_close(m_mixer);
}

QString AlsaMixerDevice::configuredDeviceName()
{
    const QString name = qEnvironmentVariable("TUNORA_MIXER_DEVICE");
    return name.isEmpty() ? QStringLiteral("default") : name;
}

// Stores the code with ALSA's text for alsaError so waveInErrorText can add it later; 0 means
// there is no ALSA detail to show.
int AlsaMixerDevice::fail(int code, int alsaError)
{
    m_lastCode = code;
    m_lastDetail = alsaError ? QString::fromLocal8Bit(snd_strerror(alsaError)) : QString();
    return code;
}

int AlsaMixerDevice::open()
{
    if (m_mixer)
        return MixerResult::Ok;
    snd_mixer_t *mixer = nullptr;
    int err = snd_mixer_open(&mixer, 0);
    if (err < 0)
        return fail(MixerResult::NoDriver, err);
    const QByteArray name = m_name.toLocal8Bit();
    // Any failure after snd_mixer_open closes the half-built handle, so m_mixer stays null and a
    // later open() can try again.
    if ((err = snd_mixer_attach(mixer, name.constData())) < 0 ||
        (err = snd_mixer_selem_register(mixer, nullptr, nullptr)) < 0 ||
        (err = snd_mixer_load(mixer)) < 0) {
        snd_mixer_close(mixer);
        return fail(MixerResult::BadDeviceId, err);
    }
    m_mixer = mixer;

    // Line ids come from the size after each push, so the n-th element found is line n and its
    // controls carry that id.
    for (MixerComponentType component : lineOrder) {
        snd_mixer_elem_t *elem = findElement(elementName(component));
        if (!elem)
            continue;
        m_lines.push_back({component, elem});
        addLineControls(static_cast<uint32_t>(m_lines.size()), component, elem);
    }
    return MixerResult::Ok;
}

int AlsaMixerDevice::close()
{
    if (!m_mixer)
        return MixerResult::InvalidHandle;
    // Controls and lines hold element pointers that belong to the mixer, so they are cleared
    // before it closes.
    m_controls.clear();
    m_lines.clear();
    snd_mixer_close(m_mixer);
    m_mixer = nullptr;
    return MixerResult::Ok;
}

snd_mixer_elem_t *AlsaMixerDevice::findElement(const char *name) const
{
    snd_mixer_selem_id_t *id = nullptr;
    snd_mixer_selem_id_alloca(&id);
    snd_mixer_selem_id_set_name(id, name);
    snd_mixer_selem_id_set_index(id, 0);
    return snd_mixer_find_selem(m_mixer, id);
}

void AlsaMixerDevice::addLineControls(uint32_t lineId, MixerComponentType component,
                                      snd_mixer_elem_t *elem)
{
    const QString name = QString::fromLatin1(snd_mixer_selem_get_name(elem));
    // Controls are appended per line in a fixed order: volume, mute, fader, bass and treble on
    // speakers only, pan, then peak; their ids follow that order across lines.
    const bool inputSide = component == MixerComponentType::WaveIn;

    // The wave-in line is the capture side; every other line prefers its playback side.
    auto pick = [&](auto has) -> int {
        // pick gives 0 for the playback side, 1 for capture and -1 when the element has neither;
        // wave-in accepts only capture, other lines fall back to it.
        if (inputSide)
            return has(elem, true) ? 1 : -1;
        if (has(elem, false))
            return 0;
        return has(elem, true) ? 1 : -1;
    };
    const int volumeSide = pick(hasVolume);
    const int switchSide = pick(hasSwitch);

    if (volumeSide >= 0) {
        long minimum, maximum;
        volumeRange(elem, volumeSide == 1, minimum, maximum);
        const bool capture = volumeSide == 1;
        m_controls.push_back({lineId, MixerControlType::Volume, Kind::Volume, elem, capture,
                              int32_t(minimum), int32_t(maximum), name + " Volume"});
    }
    if (switchSide >= 0)
        m_controls.push_back({lineId, MixerControlType::Mute, Kind::Mute, elem, switchSide == 1, 0,
                              1, name + " Mute"});
    // Fader is a second control over the same element and range as Volume, so both read and write
    // the same ALSA value.
    if (volumeSide >= 0) {
        long minimum, maximum;
        volumeRange(elem, volumeSide == 1, minimum, maximum);
        m_controls.push_back({lineId, MixerControlType::Fader, Kind::Volume, elem, volumeSide == 1,
                              int32_t(minimum), int32_t(maximum), name + " Fader"});
    }
    if (component == MixerComponentType::Speakers) {
        addToneControl(lineId, MixerControlType::Bass, bassNames);
        addToneControl(lineId, MixerControlType::Treble, trebleNames);
    }
    // Pan is offered only for stereo elements because it works by lowering one of the two front
    // channels.
    if (volumeSide >= 0 && isStereo(elem, volumeSide == 1))
        m_controls.push_back({lineId, MixerControlType::Pan, Kind::Pan, elem, volumeSide == 1,
                              panMinimum, panMaximum, name + " Pan"});
    // Peak meters read the capture PCM rather than this element, and are added for the microphone
    // and wave-in lines.
    if (component == MixerComponentType::WaveIn || component == MixerComponentType::Microphone)
        m_controls.push_back({lineId, MixerControlType::PeakMeter, Kind::Peak, elem, true,
                              meterMinimum, meterMaximum, name + " Peak"});
}

void AlsaMixerDevice::addToneControl(uint32_t lineId, MixerControlType type,
                                     const char *const names[])
{
    for (int i = 0; names[i]; ++i) {
        snd_mixer_elem_t *elem = findElement(names[i]);
        if (!elem || !hasVolume(elem, false))
            continue;
        long minimum, maximum;
        volumeRange(elem, false, minimum, maximum);
        m_controls.push_back({lineId, type, Kind::Tone, elem, false, int32_t(minimum),
                              int32_t(maximum), QString::fromLatin1(names[i])});
        return;
    }
}

const AlsaMixerDevice::Control *AlsaMixerDevice::controlById(uint32_t controlId) const
{
    if (controlId < controlIdBase || controlId - controlIdBase >= m_controls.size())
        return nullptr;
    return &m_controls[controlId - controlIdBase];
}

// Shared gate for value calls: no mixer gives InvalidHandle, an unknown id InvalidControl, and
// only then are pending events handled so reads see fresh values.
int AlsaMixerDevice::currentControl(uint32_t controlId, const Control *&control)
{
    if (!m_mixer)
        return MixerResult::InvalidHandle;
    control = controlById(controlId);
    if (!control)
        return MixerResult::InvalidControl;
    // Pick up changes other programs made since the last call.
    snd_mixer_handle_events(m_mixer);
    return MixerResult::Ok;
}

int AlsaMixerDevice::lineByComponentType(MixerComponentType component, uint32_t &lineId)
{
    if (!m_mixer)
        return MixerResult::InvalidHandle;
    // Returns the first line of that component; the id is the index plus one, as addLineControls
    // numbers them.
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].component == component) {
            lineId = static_cast<uint32_t>(i + 1);
            return MixerResult::Ok;
        }
    }
    return MixerResult::InvalidLine;
}

int AlsaMixerDevice::controlByType(uint32_t lineId, MixerControlType type,
                                   MixerControlRecord &record)
{
    if (!m_mixer)
        return MixerResult::InvalidHandle;
    if (lineId < 1 || lineId > m_lines.size())
        return MixerResult::InvalidLine;
    // The first control matching line and type is reported; its id is rebuilt from its index, so
    // it works as a controlId later.
    for (size_t i = 0; i < m_controls.size(); ++i) {
        const Control &c = m_controls[i];
        if (c.lineId != lineId || c.type != type)
            continue;
        // The record is zeroed before filling, so fields not set here read as 0; the short and
        // long names get the same text.
        record = MixerControlRecord{};
        record.size = sizeof(MixerControlRecord);
        record.controlId = static_cast<uint32_t>(i) + controlIdBase;
        record.controlType = static_cast<uint32_t>(type);
        record.minimum = c.minimum;
        record.maximum = c.maximum;
        copyName(record.shortName, sizeof record.shortName, c.name);
        copyName(record.name, sizeof record.name, c.name);
        return MixerResult::Ok;
    }
    return MixerResult::InvalidControl;
}

int32_t AlsaMixerDevice::readVolume(const Control &c) const
{
    // A stereo element reports its louder channel, which is the one writeVolume sets to the
    // requested value, so a write reads back as given.
    long value = channelVolume(c.elem, c.capture, SND_MIXER_SCHN_FRONT_LEFT);
    if (isStereo(c.elem, c.capture))
        value = std::max(value, channelVolume(c.elem, c.capture, SND_MIXER_SCHN_FRONT_RIGHT));
    return static_cast<int32_t>(value);
}

void AlsaMixerDevice::writeVolume(const Control &c, int32_t value)
{
    // The value is clamped into the element's range first, so an out-of-range request sets the
    // nearest bound.
    const long target = std::clamp<long>(value, c.minimum, c.maximum);
    if (!isStereo(c.elem, c.capture)) {
        setAllVolume(c.elem, c.capture, target);
        return;
    }
    // Keep the balance: scale both channels so that the louder one gets the new value.
    const long left = channelVolume(c.elem, c.capture, SND_MIXER_SCHN_FRONT_LEFT) - c.minimum;
    const long right = channelVolume(c.elem, c.capture, SND_MIXER_SCHN_FRONT_RIGHT) - c.minimum;
    const long top = std::max(left, right);
    // Equal channels, or both at the minimum, have no balance to keep, so both get the target.
    if (top <= 0 || left == right) {
        setAllVolume(c.elem, c.capture, target);
        return;
    }
    // Each channel keeps its share of the louder one: with range 0..100, left 40, right 80 and
    // target 100, left becomes 40*100/80 = 50 and right 100.
    const long span = target - c.minimum;
    setChannelVolume(c.elem, c.capture, SND_MIXER_SCHN_FRONT_LEFT,
                     c.minimum + static_cast<long>(int64_t(left) * span / top));
    setChannelVolume(c.elem, c.capture, SND_MIXER_SCHN_FRONT_RIGHT,
                     c.minimum + static_cast<long>(int64_t(right) * span / top));
}

int32_t AlsaMixerDevice::readPan(const Control &c) const
{
    long minimum, maximum;
    volumeRange(c.elem, c.capture, minimum, maximum);
    const int64_t left = channelVolume(c.elem, c.capture, SND_MIXER_SCHN_FRONT_LEFT) - minimum;
    const int64_t right = channelVolume(c.elem, c.capture, SND_MIXER_SCHN_FRONT_RIGHT) - minimum;
    if (left == right)
        return 0;
    // Negative when left is louder, scaled by how much quieter right is: left 100, right 50 gives
    // -32768*50/100 = -16384.
    if (left > right)
        return static_cast<int32_t>(int64_t(panMinimum) * (left - right) / left);
    return static_cast<int32_t>(int64_t(panMaximum) * (right - left) / right);
}

void AlsaMixerDevice::writePan(const Control &c, int32_t value)
{
    long minimum, maximum;
    volumeRange(c.elem, c.capture, minimum, maximum);
    const int64_t left = channelVolume(c.elem, c.capture, SND_MIXER_SCHN_FRONT_LEFT) - minimum;
    const int64_t right = channelVolume(c.elem, c.capture, SND_MIXER_SCHN_FRONT_RIGHT) - minimum;
    const int64_t top = std::max(left, right);
    // The louder channel's level is kept and only the other side drops; both silent stays silent
    // since top is 0.
    int64_t newLeft = top, newRight = top;
    // -32768 silences right and 0 leaves both at top; -16384 sets right to top/2, which readPan
    // reads back as -16384.
    if (value < 0)
        newRight = top * (int64_t(value) - panMinimum) / -int64_t(panMinimum);
    else if (value > 0)
        newLeft = top * (panMaximum - int64_t(value)) / panMaximum;
    setChannelVolume(c.elem, c.capture, SND_MIXER_SCHN_FRONT_LEFT, long(minimum + newLeft));
    setChannelVolume(c.elem, c.capture, SND_MIXER_SCHN_FRONT_RIGHT, long(minimum + newRight));
}

int AlsaMixerDevice::controlValue(uint32_t controlId, int32_t &value)
{
    const Control *c = nullptr;
    if (const int result = currentControl(controlId, c); result != MixerResult::Ok)
        return result;
    switch (c->kind) {
    case Kind::Volume:
    case Kind::Tone:
        value = readVolume(*c);
        break;
    case Kind::Mute: {
        // Mute is the inverse of the ALSA switch, where on lets sound through: on reads 0, off
        // reads 1; only the front-left switch is read.
        int on = 1;
        if (c->capture)
            snd_mixer_selem_get_capture_switch(c->elem, SND_MIXER_SCHN_FRONT_LEFT, &on);
        else
            snd_mixer_selem_get_playback_switch(c->elem, SND_MIXER_SCHN_FRONT_LEFT, &on);
        value = on ? 0 : 1;
        break;
    }
    case Kind::Pan:
        value = readPan(*c);
        break;
    case Kind::Peak:
        // Reading the meter pumps the capture device first, so the peak covers what arrived since
        // the last pump.
        pump();
        value = m_peak;
        break;
    }
    return MixerResult::Ok;
}

int AlsaMixerDevice::setControlValue(uint32_t controlId, int32_t value)
{
    const Control *c = nullptr;
    if (const int result = currentControl(controlId, c); result != MixerResult::Ok)
        return result;
    switch (c->kind) {
    case Kind::Volume:
    case Kind::Tone:
        writeVolume(*c, value);
        break;
    case Kind::Mute: {
        const int on = value ? 0 : 1;
        const int err = c->capture ? snd_mixer_selem_set_capture_switch_all(c->elem, on)
                                   : snd_mixer_selem_set_playback_switch_all(c->elem, on);
        if (err < 0)
            return fail(MixerResult::Error, err);
        break;
    }
    case Kind::Pan:
        writePan(*c, std::clamp(value, panMinimum, panMaximum));
        break;
    case Kind::Peak:
        return MixerResult::InvalidControl;
    }
    return MixerResult::Ok;
}

int AlsaMixerDevice::waveInOpen(const WaveFormat &format)
{
    // Only one capture stream per device; a second open fails without ALSA detail.
    if (m_pcm)
        return fail(MixerResult::Error, 0);
    snd_pcm_format_t sampleFormat;
    // Accepted: format tag 1 with 8-bit unsigned or 16-bit little-endian signed samples, and
    // non-zero channels and rate.
    if (format.formatTag != 1 || format.channels == 0 || format.samplesPerSec == 0)
        return fail(MixerResult::BadFormat, 0);
    if (format.bitsPerSample == 8)
        sampleFormat = SND_PCM_FORMAT_U8;
    else if (format.bitsPerSample == 16)
        sampleFormat = SND_PCM_FORMAT_S16_LE;
    else
        return fail(MixerResult::BadFormat, 0);

    snd_pcm_t *pcm = nullptr;
    const QByteArray name = m_name.toLocal8Bit();
    // Non-blocking, so pump's reads return -EAGAIN when nothing is waiting instead of holding the
    // caller.
    int err = snd_pcm_open(&pcm, name.constData(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (err < 0)
        return fail(MixerResult::BadDeviceId, err);
    // ALSA may resample to the requested rate, and latency is asked as 500000 microseconds, half a
    // second.
    err = snd_pcm_set_params(pcm, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels,
                             format.samplesPerSec, 1, 500000);
    if (err < 0) {
        snd_pcm_close(pcm);
        return fail(MixerResult::BadFormat, err);
    }
    m_pcm = pcm;
    m_format = format;
    m_started = false;
    m_peak = 0;
    return MixerResult::Ok;
}

int AlsaMixerDevice::waveInPrepareHeader(WaveHeader &header)
{
    if (!m_pcm)
        return MixerResult::InvalidHandle;
    if (!header.data || header.bufferLength == 0)
        return MixerResult::InvalidParam;
    header.flags |= WaveHeader::Prepared;
    return MixerResult::Ok;
}

int AlsaMixerDevice::waveInAddBuffer(WaveHeader &header)
{
    if (!m_pcm)
        return MixerResult::InvalidHandle;
    if (!(header.flags & WaveHeader::Prepared))
        return MixerResult::Unprepared;
    if (header.flags & WaveHeader::InQueue)
        return MixerResult::StillRecording;
    // Requeuing clears Done and the byte count so the buffer fills from its start; pump then moves
    // in any captured data.
    header.flags = (header.flags & ~WaveHeader::Done) | WaveHeader::InQueue;
    header.bytesRecorded = 0;
    m_queue.push_back(&header);
    pump();
    return MixerResult::Ok;
}

int AlsaMixerDevice::waveInStart()
{
    if (!m_pcm)
        return MixerResult::InvalidHandle;
    if (m_started)
        return MixerResult::Ok;
    const int err = snd_pcm_start(m_pcm);
    if (err < 0)
        return fail(MixerResult::Error, err);
    m_started = true;
    return MixerResult::Ok;
}

int AlsaMixerDevice::waveInReset()
{
    if (!m_pcm)
        return MixerResult::InvalidHandle;
    // Drop and prepare leave the PCM ready to start again; queued buffers come back marked Done
    // with whatever bytes they already hold.
    snd_pcm_drop(m_pcm);
    snd_pcm_prepare(m_pcm);
    m_started = false;
    for (WaveHeader *header : m_queue)
        header->flags = (header->flags & ~WaveHeader::InQueue) | WaveHeader::Done;
    m_queue.clear();
    return MixerResult::Ok;
}

int AlsaMixerDevice::waveInStop()
{
    if (!m_pcm)
        return MixerResult::InvalidHandle;
    if (m_started) {
        // Pending samples are moved into buffers before the drop discards the rest; buffers stay
        // queued for a later start.
        pump();
        snd_pcm_drop(m_pcm);
        snd_pcm_prepare(m_pcm);
        m_started = false;
    }
    return MixerResult::Ok;
}

int AlsaMixerDevice::waveInUnprepareHeader(WaveHeader &header)
{
    if (!m_pcm)
        return MixerResult::InvalidHandle;
    if (header.flags & WaveHeader::InQueue)
        return MixerResult::StillRecording;
    header.flags &= ~WaveHeader::Prepared;
    return MixerResult::Ok;
}

int AlsaMixerDevice::waveInClose()
{
    if (!m_pcm)
        return MixerResult::InvalidHandle;
    if (!m_queue.empty())
        return MixerResult::StillRecording;
    snd_pcm_drop(m_pcm);
    snd_pcm_close(m_pcm);
    m_pcm = nullptr;
    m_started = false;
    return MixerResult::Ok;
}

QString AlsaMixerDevice::waveInErrorText(int code)
{
    QString text = mixerResultText(code);
    if (code == m_lastCode && !m_lastDetail.isEmpty())
        text += QStringLiteral(" (%1)").arg(m_lastDetail);
    return text;
}

// Reads whatever the capture device holds without waiting, into the queued buffers, and
// keeps the peak of what came in for the input meter.
void AlsaMixerDevice::pump()
{
    if (!m_pcm || !m_started)
        return;
    // Bytes per interleaved frame, at least 1: two 16-bit channels make 4, so a chunk of 1024
    // frames is 4096 bytes.
    const unsigned frameBytes =
        std::max<unsigned>(1, m_format.channels * (m_format.bitsPerSample / 8));
    constexpr long chunkFrames = 1024;
    std::vector<uint8_t> chunk(size_t(chunkFrames) * frameBytes);
    bool gotAny = false;
    int32_t peak = 0;
    // Bounded: a device delivering faster than we read must not keep us here.
    for (int round = 0; round < 64; ++round) {
        const snd_pcm_sframes_t n = snd_pcm_readi(m_pcm, chunk.data(), chunkFrames);
        if (n == -EAGAIN || n == 0)
            break;
        if (n < 0) {
            // Read errors go through snd_pcm_recover and a restart; if either fails, the loop ends
            // with what it has.
            if (snd_pcm_recover(m_pcm, int(n), 1) < 0 || snd_pcm_start(m_pcm) < 0)
                break;
            continue;
        }
        gotAny = true;
        const size_t bytes = size_t(n) * frameBytes;
        // 8-bit samples are unsigned around 128 and scaled by 256 to the 16-bit meter scale: a
        // byte of 0 gives 32768, clamped below to 32767.
        if (m_format.bitsPerSample == 8) {
            for (size_t i = 0; i < bytes; ++i)
                peak = std::max(peak, std::abs(int(chunk[i]) - 128) * 256);
        } else {
            for (size_t i = 0; i + 1 < bytes; i += 2) {
                const int16_t s = int16_t(chunk[i] | (chunk[i + 1] << 8));
                peak = std::max(peak, std::abs(int32_t(s)));
            }
        }
        takeSamples(chunk.data(), long(bytes));
    }
    // Only a pump that read something replaces the peak, so idle polls keep the last value.
    if (gotAny)
        m_peak = std::min(peak, meterMaximum);
}

void AlsaMixerDevice::takeSamples(const uint8_t *bytes, long count)
{
    // Fills buffers in queue order, completing each before moving on; bytes left when the queue
    // runs out are not kept.
    while (count > 0 && !m_queue.empty()) {
        WaveHeader *header = m_queue.front();
        const long room = long(header->bufferLength) - long(header->bytesRecorded);
        const long n = std::min(room, count);
        std::memcpy(header->data + header->bytesRecorded, bytes, size_t(n));
        header->bytesRecorded += uint32_t(n);
        bytes += n;
        count -= n;
        // A full buffer is marked Done and leaves the queue, which is how the caller learns it is
        // ready.
        if (header->bytesRecorded >= header->bufferLength) {
            header->flags = (header->flags & ~WaveHeader::InQueue) | WaveHeader::Done;
            m_queue.pop_front();
        }
    }
}

} // namespace tunora
