#pragma once

#include "platform/mixerdevice/MixerDevice.h"

#include <deque>
#include <memory>
#include <vector>

namespace tunora {

// What an in-memory mixer holds and what was done to it. A test keeps a shared pointer to
// it, so it can still look after the device has been released.
struct MemoryMixerState
{
    struct Line
    {
        uint32_t id;
        MixerComponentType component;
    };
    struct Control
    {
        uint32_t id;
        uint32_t lineId;
        MixerControlType type;
        int32_t minimum;
        int32_t maximum;
        int32_t value;
    };
    struct Write
    {
        uint32_t controlId;
        int32_t value;
        bool operator==(const Write &) const = default;
    };

    // Declaring the mixer. Identifiers count up from 0, as on the classic mixer.
    uint32_t addLine(MixerComponentType component);
    uint32_t addControl(uint32_t lineId, MixerControlType type, int32_t minimum, int32_t maximum,
                        int32_t value = 0);
    Control *control(uint32_t controlId);
    Control *control(MixerComponentType component, MixerControlType type);

    bool present = true; // false: there is no mixer device at all
    int openResult = MixerResult::Ok;
    std::vector<Line> lines;
    std::vector<Control> controls;

    bool isOpen = false;
    int openCount = 0;
    int closeCount = 0;
    std::vector<uint32_t> reads;
    std::vector<Write> writes;

    // Wave-in: a failure code per call, or Ok.
    int waveInOpenResult = MixerResult::Ok;
    int prepareResult = MixerResult::Ok;
    int addBufferResult = MixerResult::Ok;
    int startResult = MixerResult::Ok;
    bool waveInIsOpen = false;
    bool recording = false;
    int waveInOpenCount = 0;
    int waveInCloseCount = 0;
    int addBufferCount = 0;
    WaveFormat lastFormat;
    std::vector<WaveHeader *> prepared;
    std::deque<WaveHeader *> queue;

    // Fills the oldest queued buffer with bytes and hands it back as done.
    bool deliver(uint8_t byte);
};

class MemoryMixerDevice : public MixerDevice
{
public:
    explicit MemoryMixerDevice(std::shared_ptr<MemoryMixerState> state);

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
    std::shared_ptr<MemoryMixerState> m_state;
};

} // namespace tunora
