/*
 * Implements the mixer and wave-in calls on a MemoryMixerState that the test shares, so each call
 * both obeys the state's switches and records what was asked: open and close counts, control reads
 * and writes, prepared and queued buffers. Mixer calls need a successful open(), and wave-in calls
 * need a successful waveInOpen(). Per-call result fields let a test force a failure code.
 * Recording never happens on its own: a buffer queued by waveInAddBuffer is filled only when the
 * test calls deliver() after waveInStart(), oldest first.
 */
#include "platform/mixerdevice/MemoryMixerDevice.h"

#include <algorithm>
#include <cstring>

namespace tunora {

uint32_t MemoryMixerState::addLine(MixerComponentType component)
{
    // The id is the vector's size before the push, so the first line gets 0 and the next gets 1.
    const auto id = static_cast<uint32_t>(lines.size());
    lines.push_back({id, component});
    return id;
}

uint32_t MemoryMixerState::addControl(uint32_t lineId, MixerControlType type, int32_t minimum,
                                      int32_t maximum, int32_t value)
{
    // Controls count separately from lines, so a line and a control can both have id 0.
    const auto id = static_cast<uint32_t>(controls.size());
    controls.push_back({id, lineId, type, minimum, maximum, value});
    return id;
}

MemoryMixerState::Control *MemoryMixerState::control(uint32_t controlId)
{
    // A linear search by stored id; nullptr for an unknown id.
    auto it = std::find_if(controls.begin(), controls.end(),
                           [&](const Control &c) { return c.id == controlId; });
    return it == controls.end() ? nullptr : &*it;
}

MemoryMixerState::Control *MemoryMixerState::control(MixerComponentType component,
                                                     MixerControlType type)
{
    // Takes the first line of that component that has a control of that type, moving on to the
    // next such line when the first has none.
    for (const auto &line : lines) {
        if (line.component != component)
            continue;
        for (auto &c : controls) {
            if (c.lineId == line.id && c.type == type)
                return &c;
        }
    }
    return nullptr;
}

bool MemoryMixerState::deliver(uint8_t byte)
{
    // Nothing happens before waveInStart, after Stop or Reset, or with an empty queue; the caller
    // sees false.
    if (!recording || queue.empty())
        return false;
    WaveHeader *header = queue.front();
    queue.pop_front();
    // The whole bufferLength is written, so data must hold at least that many bytes.
    std::memset(header->data, byte, header->bufferLength);
    header->bytesRecorded = header->bufferLength;
    // Prepared is kept, so the header can be unprepared or queued again at once.
    header->flags = (header->flags & ~WaveHeader::InQueue) | WaveHeader::Done;
    return true;
}

MemoryMixerDevice::MemoryMixerDevice(std::shared_ptr<MemoryMixerState> state)
    : m_state(std::move(state))
{
}

int MemoryMixerDevice::open()
{
    // Every attempt is counted, failing ones included. A missing device is reported before a
    // forced openResult.
    ++m_state->openCount;
    if (!m_state->present)
        return MixerResult::BadDeviceId;
    if (m_state->openResult != MixerResult::Ok)
        return m_state->openResult;
    m_state->isOpen = true;
    return MixerResult::Ok;
}

int MemoryMixerDevice::close()
{
    ++m_state->closeCount;
    // A close without an open is still counted and gives InvalidHandle.
    if (!m_state->isOpen)
        return MixerResult::InvalidHandle;
    m_state->isOpen = false;
    return MixerResult::Ok;
}

int MemoryMixerDevice::lineByComponentType(MixerComponentType component, uint32_t &lineId)
{
    if (!m_state->isOpen)
        return MixerResult::InvalidHandle;
    // This returns the first line in declaration order, even when several share the component.
    for (const auto &line : m_state->lines) {
        if (line.component == component) {
            lineId = line.id;
            return MixerResult::Ok;
        }
    }
    return MixerResult::InvalidLine;
}

int MemoryMixerDevice::controlByType(uint32_t lineId, MixerControlType type,
                                     MixerControlRecord &record)
{
    if (!m_state->isOpen)
        return MixerResult::InvalidHandle;
    for (const auto &c : m_state->controls) {
        if (c.lineId != lineId || c.type != type)
            continue;
        // The record is reset first, so its names, flags and reserved words are zero; only the
        // size, id, type and range are set.
        record = MixerControlRecord{};
        record.size = sizeof(MixerControlRecord);
        record.controlId = c.id;
        record.controlType = static_cast<uint32_t>(c.type);
        record.minimum = c.minimum;
        record.maximum = c.maximum;
        return MixerResult::Ok;
    }
    return MixerResult::InvalidControl;
}

int MemoryMixerDevice::controlValue(uint32_t controlId, int32_t &value)
{
    if (!m_state->isOpen)
        return MixerResult::InvalidHandle;
    // The read is logged before the lookup, so unknown ids show up in reads too.
    m_state->reads.push_back(controlId);
    auto *c = m_state->control(controlId);
    if (!c)
        return MixerResult::InvalidControl;
    value = c->value;
    return MixerResult::Ok;
}

int MemoryMixerDevice::setControlValue(uint32_t controlId, int32_t value)
{
    if (!m_state->isOpen)
        return MixerResult::InvalidHandle;
    // The write is logged before the lookup, so writes to unknown ids are also recorded.
    m_state->writes.push_back({controlId, value});
    auto *c = m_state->control(controlId);
    if (!c)
        return MixerResult::InvalidControl;
    // The value is stored without being checked against minimum or maximum.
    c->value = value;
    return MixerResult::Ok;
}

int MemoryMixerDevice::waveInOpen(const WaveFormat &format)
{
    ++m_state->waveInOpenCount;
    if (!m_state->present)
        return MixerResult::BadDeviceId;
    if (m_state->waveInOpenResult != MixerResult::Ok)
        return m_state->waveInOpenResult;
    // A second open while one is open gives Error, but only after the forced-result checks pass.
    if (m_state->waveInIsOpen)
        return MixerResult::Error;
    // lastFormat changes only on a successful open.
    m_state->lastFormat = format;
    m_state->waveInIsOpen = true;
    return MixerResult::Ok;
}

int MemoryMixerDevice::waveInPrepareHeader(WaveHeader &header)
{
    if (!m_state->waveInIsOpen)
        return MixerResult::InvalidHandle;
    if (m_state->prepareResult != MixerResult::Ok)
        return m_state->prepareResult;
    header.flags |= WaveHeader::Prepared;
    // Only the pointer is kept, so the header must outlive its preparation.
    m_state->prepared.push_back(&header);
    return MixerResult::Ok;
}

int MemoryMixerDevice::waveInAddBuffer(WaveHeader &header)
{
    ++m_state->addBufferCount;
    if (!m_state->waveInIsOpen)
        return MixerResult::InvalidHandle;
    if (m_state->addBufferResult != MixerResult::Ok)
        return m_state->addBufferResult;
    // A forced addBufferResult is reported before an unprepared header.
    if (!(header.flags & WaveHeader::Prepared))
        return MixerResult::Unprepared;
    // Done is cleared and bytesRecorded is zeroed, so a reused buffer looks fresh. Pushing at the
    // back makes deliver fill buffers in queue order.
    header.flags = (header.flags & ~WaveHeader::Done) | WaveHeader::InQueue;
    header.bytesRecorded = 0;
    m_state->queue.push_back(&header);
    return MixerResult::Ok;
}

int MemoryMixerDevice::waveInStart()
{
    if (!m_state->waveInIsOpen)
        return MixerResult::InvalidHandle;
    if (m_state->startResult != MixerResult::Ok)
        return m_state->startResult;
    m_state->recording = true;
    return MixerResult::Ok;
}

int MemoryMixerDevice::waveInReset()
{
    if (!m_state->waveInIsOpen)
        return MixerResult::InvalidHandle;
    m_state->recording = false;
    // Each queued buffer comes back Done with bytesRecorded left at 0, and the queue is emptied so
    // waveInClose can succeed.
    for (WaveHeader *header : m_state->queue)
        header->flags = (header->flags & ~WaveHeader::InQueue) | WaveHeader::Done;
    m_state->queue.clear();
    return MixerResult::Ok;
}

int MemoryMixerDevice::waveInStop()
{
    if (!m_state->waveInIsOpen)
        return MixerResult::InvalidHandle;
    // The queue is kept: its buffers stay InQueue, and waveInClose refuses until they are
    // delivered or reset.
    m_state->recording = false;
    return MixerResult::Ok;
}

int MemoryMixerDevice::waveInUnprepareHeader(WaveHeader &header)
{
    if (!m_state->waveInIsOpen)
        return MixerResult::InvalidHandle;
    // A queued header is refused, so a device-held pointer is never dropped from prepared.
    if (header.flags & WaveHeader::InQueue)
        return MixerResult::StillRecording;
    header.flags &= ~WaveHeader::Prepared;
    // This removes every copy of this pointer from prepared.
    std::erase(m_state->prepared, &header);
    return MixerResult::Ok;
}

int MemoryMixerDevice::waveInClose()
{
    ++m_state->waveInCloseCount;
    if (!m_state->waveInIsOpen)
        return MixerResult::InvalidHandle;
    // The counter still rises when the close is refused because buffers remain queued.
    if (!m_state->queue.empty())
        return MixerResult::StillRecording;
    m_state->waveInIsOpen = false;
    m_state->recording = false;
    return MixerResult::Ok;
}

QString MemoryMixerDevice::waveInErrorText(int code)
{
    // The same text table the ALSA device could use, with no device-specific detail.
    return mixerResultText(code);
}

} // namespace tunora
