#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace tunora {

// Mixer lines, by the component type that finds them.
enum class MixerComponentType : uint32_t
{
    Speakers = 4,
    WaveIn = 7,
    Line = 0x1002,
    Microphone = 0x1003,
    Synthesizer = 0x1004,
    CompactDisc = 0x1005,
    WaveOut = 0x1008,
};

enum class MixerControlType : uint32_t
{
    Volume = 0x50030001,
    Mute = 0x20010002,
    Fader = 0x50030000,
    Bass = 0x50030002,
    Treble = 0x50030003,
    Pan = 0x40020001,
    PeakMeter = 0x10020001,
};

// Result codes of every device call; 0 is success.
namespace MixerResult {
constexpr int Ok = 0;
constexpr int Error = 1;
constexpr int BadDeviceId = 2;
constexpr int InvalidHandle = 5;
constexpr int NoDriver = 6;
constexpr int NoMemory = 7;
constexpr int InvalidParam = 11;
constexpr int BadFormat = 32;
constexpr int StillRecording = 33;
constexpr int Unprepared = 34;
constexpr int InvalidLine = 1024;
constexpr int InvalidControl = 1025;
constexpr int InvalidValue = 1026;
} // namespace MixerResult

// Text for a result code, as the wave-in error box shows it.
QString mixerResultText(int code);

// A mixer control as a lookup reports it. The layout is fixed at 152 bytes (one reserved
// word more than the classic record) so that records can be compared and zeroed as blocks.
struct MixerControlRecord
{
    uint32_t size = 0;
    uint32_t controlId = 0;
    uint32_t controlType = 0;
    uint32_t controlFlags = 0;
    uint32_t multipleItems = 0;
    char shortName[16] = {};
    char name[64] = {};
    int32_t minimum = 0;
    int32_t maximum = 0;
    uint32_t reserved[11] = {};
};
static_assert(sizeof(MixerControlRecord) == 152);

struct WaveFormat
{
    uint16_t formatTag = 1; // PCM
    uint16_t channels = 1;
    uint32_t samplesPerSec = 8000;
    uint32_t avgBytesPerSec = 8000;
    uint16_t blockAlign = 1;
    uint16_t bitsPerSample = 8;
    uint16_t extraSize = 0;
};

// One recording buffer handed to the device. The memory stays the caller's.
struct WaveHeader
{
    enum Flags : uint32_t
    {
        Done = 0x01,
        Prepared = 0x02,
        InQueue = 0x10
    };

    uint8_t *data = nullptr;
    uint32_t bufferLength = 0;
    uint32_t bytesRecorded = 0;
    uint32_t flags = 0;
    uint32_t loops = 0;
};

// Mixer device 0 and wave-in device 0 of the sound card. Every call returns a result code
// (0 success) and never blocks for long: recording is pumped by the calls themselves.
class MixerDevice
{
public:
    virtual ~MixerDevice() = default;

    virtual int open() = 0;
    virtual int close() = 0;

    virtual int lineByComponentType(MixerComponentType component, uint32_t &lineId) = 0;
    // Fills control (size field included) with the line's first control of that type.
    virtual int controlByType(uint32_t lineId, MixerControlType type,
                              MixerControlRecord &control) = 0;
    virtual int controlValue(uint32_t controlId, int32_t &value) = 0;
    virtual int setControlValue(uint32_t controlId, int32_t value) = 0;

    virtual int waveInOpen(const WaveFormat &format) = 0;
    virtual int waveInPrepareHeader(WaveHeader &header) = 0;
    // Queues a prepared buffer; the device fills it and sets its Done flag.
    virtual int waveInAddBuffer(WaveHeader &header) = 0;
    virtual int waveInStart() = 0;
    // Stops and hands every queued buffer back, marked done.
    virtual int waveInReset() = 0;
    virtual int waveInStop() = 0;
    virtual int waveInUnprepareHeader(WaveHeader &header) = 0;
    virtual int waveInClose() = 0;
    virtual QString waveInErrorText(int code) = 0;
};

using MixerDeviceFactory = std::function<std::unique_ptr<MixerDevice>()>;

// The factory cVolume uses when it is given no device. Unset, it builds the ALSA device.
void setMixerDeviceFactory(MixerDeviceFactory factory);
std::unique_ptr<MixerDevice> createMixerDevice();

} // namespace tunora
