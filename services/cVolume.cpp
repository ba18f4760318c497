/*
 * Implements the mixer wrapper on a MixerDevice. Construction opens the mixer and looks up every
 * line and control pair once, plus the two peak meters. Later reads and writes use the stored
 * control identifiers, and each leaves the device result in m_lastResult. The input meter needs a
 * wave-in recording. The first input reading starts it, each meter read requeues its two buffers
 * to keep it running, and a failure or the destructor tears it down.
 */
#include "services/cVolume.h"

#include "platform/shell/MessageBox.h"

#include <cstdlib>
#include <limits>

using tunora::MixerComponentType;
using tunora::MixerControlType;
using tunora::MixerResult::Ok;

namespace {

// Ordered as cVolume::Line, just as controlTypes is ordered as cVolume::Control. So the slot
// filled here for (c, l) is the one index(control, line) addresses.
constexpr MixerComponentType lineComponents[cVolume::lineCount] = {
    MixerComponentType::Speakers,    MixerComponentType::Microphone,  MixerComponentType::Line,
    MixerComponentType::CompactDisc, MixerComponentType::Synthesizer, MixerComponentType::WaveOut,
};

constexpr MixerControlType controlTypes[cVolume::controlCount] = {
    MixerControlType::Volume, MixerControlType::Mute,   MixerControlType::Fader,
    MixerControlType::Bass,   MixerControlType::Treble, MixerControlType::Pan,
};

constexpr int errorTextLength = 200;

// Meter readings are returned as magnitudes: -500 reads as 500.
int32_t absolute(int32_t value)
{
    // The most negative reading has no positive twin; it reads as the largest value.
    if (value == std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::max();
    return std::abs(value);
}

} // namespace

cVolume::cVolume(std::unique_ptr<tunora::MixerDevice> device) : m_device(std::move(device))
{
    Class_Initialize();
}

cVolume::~cVolume()
{
    Class_Terminate();
}

void cVolume::Class_Initialize()
{
    // Without a device nothing opens and every slot stays not found, so each level read gives 0
    // and each write fails.
    if (!m_device) {
        m_lastResult = tunora::MixerResult::BadDeviceId;
        return;
    }
    m_lastResult = m_device->open();
    // A failed open leaves m_mixerOpen false and allocates no details block. readMeter checks
    // both.
    if (m_lastResult != Ok)
        return;
    m_mixerOpen = true;

    // Control type outer, line inner: the order of the records.
    for (int c = 0; c < controlCount; ++c) {
        for (int l = 0; l < lineCount; ++l)
            FindMixerControl(lineComponents[l], controlTypes[c],
                             m_controls[size_t(c) * lineCount + size_t(l)]);
    }

    // This is the single value every meter reading is written into.
    m_detailsBlock = std::make_unique<int32_t>(0);
    m_details = ControlDetails{};
    m_details.value = m_detailsBlock.get();

    // The input meter comes from the wave-in line when that lookup succeeds, and from the
    // microphone line otherwise.
    if (!FindMixerControl(MixerComponentType::WaveIn, MixerControlType::PeakMeter, m_inputMeter))
        FindMixerControl(MixerComponentType::Microphone, MixerControlType::PeakMeter, m_inputMeter);
    FindMixerControl(MixerComponentType::WaveOut, MixerControlType::PeakMeter, m_outputMeter);
}

void cVolume::Class_Terminate()
{
    if (!m_device)
        return;
    if (m_mixerOpen) {
        m_lastResult = m_device->close();
        m_mixerOpen = false;
    }
    if (m_recording)
        StopInputMeter();
    m_details.value = nullptr;
    m_detailsBlock.reset();
}

bool cVolume::FindMixerControl(MixerComponentType component, MixerControlType type,
                               ControlSlot &control)
{
    uint32_t lineId = 0;
    // There are two lookups: the component's line, then the control of that type on the line. A
    // failure in either leaves found untouched.
    if (m_device->lineByComponentType(component, lineId) != Ok)
        return false;
    tunora::MixerControlRecord found;
    control.record.size = sizeof(tunora::MixerControlRecord);
    if (m_device->controlByType(lineId, type, found) != Ok)
        return false;
    control.record = found;
    // The copy replaces every field, so the size is set again afterwards.
    control.record.size = sizeof(tunora::MixerControlRecord);
    control.found = true;
    return true;
}

bool cVolume::writeValue(const ControlSlot &control, int32_t value)
{
    // A closed mixer gives InvalidHandle, and a missing slot gives InvalidControl. Neither case
    // reaches the device.
    if (!m_mixerOpen || !control.found) {
        m_lastResult =
            m_mixerOpen ? tunora::MixerResult::InvalidControl : tunora::MixerResult::InvalidHandle;
        return false;
    }
    m_lastResult = m_device->setControlValue(control.record.controlId, value);
    return m_lastResult == Ok;
}

bool cVolume::SetControlValue(const ControlSlot &control, int32_t value)
{
    return writeValue(control, value);
}

void cVolume::SetBassValue(const ControlSlot &control, int32_t value)
{
    writeValue(control, value);
}

void cVolume::SetTrebleValue(const ControlSlot &control, int32_t value)
{
    writeValue(control, value);
}

void cVolume::SetPanValue(const ControlSlot &control, int32_t value)
{
    writeValue(control, value);
}

void cVolume::SetFaderValue(const ControlSlot &control, int32_t value)
{
    writeValue(control, value);
}

int32_t cVolume::GetControlValue(const ControlSlot &control)
{
    if (!m_mixerOpen || !control.found) {
        m_lastResult =
            m_mixerOpen ? tunora::MixerResult::InvalidControl : tunora::MixerResult::InvalidHandle;
        // 0 stands for every failure as well as for a real zero; m_lastResult tells them apart.
        return 0;
    }
    int32_t value = 0;
    m_lastResult = m_device->controlValue(control.record.controlId, value);
    return m_lastResult == Ok ? value : 0;
}

bool cVolume::GetMuteValue(const ControlSlot &control)
{
    // Only exactly 1 counts as muted, so a failed read reports the line as unmuted.
    return GetControlValue(control) == 1;
}

void cVolume::SetMuteValue(const ControlSlot &control, bool value)
{
    writeValue(control, value ? 1 : 0);
}

void cVolume::reportWaveInError()
{
    // Shows the text for the last result, cut to 199 characters, in a modal critical box.
    m_errorText = m_device->waveInErrorText(m_lastResult).left(errorTextLength - 1);
    tunora::showMessage(nullptr, m_errorText,
                        QStringLiteral("tunora") + QStringLiteral(" - Mixercontrol Fehler"),
                        QMessageBox::Ok, QMessageBox::Critical);
}

void cVolume::freeBuffers()
{
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        m_blocks[i].reset();
        // Each header is reset with its block, so no header keeps the address of a freed buffer.
        m_headers[i] = tunora::WaveHeader{};
    }
}

bool cVolume::StartInputMeter()
{
    if (m_recording)
        return true;
    if (!m_device)
        return false;

    m_format = tunora::WaveFormat{};
    m_format.formatTag = 1;
    m_format.channels = 1;
    // Mono at 8000 one-byte samples a second gives 8000 bytes a second, so each 8192-byte buffer
    // holds just over one second.
    m_format.samplesPerSec = 8000;
    m_format.avgBytesPerSec = 8000;
    m_format.blockAlign = 1;
    m_format.bitsPerSample = 8;
    m_format.extraSize = 0;

    // The buffers exist before wave-in opens, so a failed open must free them again.
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        m_blocks[i] = std::make_unique<uint8_t[]>(bufferSize);
        m_headers[i] = tunora::WaveHeader{};
        m_headers[i].data = m_blocks[i].get();
        m_headers[i].bufferLength = bufferSize;
    }

    m_lastResult = m_device->waveInOpen(m_format);
    if (m_lastResult != Ok) {
        reportWaveInError();
        freeBuffers();
        return false;
    }
    m_waveInOpen = true;

    // A recording that cannot be prepared, queued or started is no recording: report it,
    // undo what was done and let the caller try again.
    bool ok = true;
    // Every header is prepared before any is queued. The first failure skips the rest, including
    // the start.
    for (auto &header : m_headers) {
        m_lastResult = m_device->waveInPrepareHeader(header);
        if (m_lastResult != Ok) {
            ok = false;
            break;
        }
    }
    for (size_t i = 0; ok && i < m_headers.size(); ++i) {
        m_lastResult = m_device->waveInAddBuffer(m_headers[i]);
        ok = m_lastResult == Ok;
    }
    if (ok) {
        m_lastResult = m_device->waveInStart();
        ok = m_lastResult == Ok;
    }
    if (!ok) {
        reportWaveInError();
        // StopInputMeter overwrites m_lastResult, so the failing code is saved and restored.
        const int failure = m_lastResult;
        StopInputMeter();
        m_lastResult = failure;
        return false;
    }
    m_recording = true;
    return true;
}

void cVolume::StopInputMeter()
{
    m_recording = false;
    if (m_waveInOpen) {
        // Reset returns the queued buffers, and only headers marked prepared are unprepared. This
        // lets the call also undo a half-finished start. The memory is freed only after that, and
        // m_lastResult ends with the last result.
        m_lastResult = m_device->waveInReset();
        m_lastResult = m_device->waveInStop();
        for (auto &header : m_headers) {
            if (header.flags & tunora::WaveHeader::Prepared)
                m_lastResult = m_device->waveInUnprepareHeader(header);
        }
    }
    freeBuffers();
    if (m_waveInOpen) {
        m_lastResult = m_device->waveInClose();
        m_waveInOpen = false;
    }
}

void cVolume::requeueDoneBuffers()
{
    // Buffers marked done go back in the queue, so the recording keeps running only while meters
    // are read.
    if (!m_recording)
        return;
    for (auto &header : m_headers) {
        if (header.flags & tunora::WaveHeader::Done)
            m_lastResult = m_device->waveInAddBuffer(header);
    }
}

int32_t cVolume::readMeter(const ControlSlot &meter)
{
    // The requeue runs on every reading, even of the output meter or a missing one.
    requeueDoneBuffers();
    // Without a mixer or without the meter there is nothing to read.
    if (!m_mixerOpen || !meter.found || !m_detailsBlock) {
        m_meterValue = 0;
        return 0;
    }
    m_details.controlId = meter.record.controlId;
    m_details.multipleItems = meter.record.multipleItems;
    // The reading lands in the shared details block and is kept with its sign in m_meterValue.
    m_lastResult = m_device->controlValue(m_details.controlId, *m_details.value);
    m_meterValue = *m_details.value;
    return absolute(m_meterValue);
}

int32_t cVolume::CurrentVolumeMeterOutput()
{
    return readMeter(m_outputMeter);
}

int32_t cVolume::CurrentVolumeMeterInput()
{
    // A failed start is tried once more, and each failure shows its own message box. The meter is
    // read whether or not recording started.
    if (!StartInputMeter())
        StartInputMeter();
    return readMeter(m_inputMeter);
}
