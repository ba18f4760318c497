/*
 * Turns result codes into message text and decides which MixerDevice createMixerDevice builds. The
 * choice is a factory installed with setMixerDeviceFactory or, when none is set, the ALSA device.
 */
#include "platform/mixerdevice/MixerDevice.h"

#include "platform/mixerdevice/AlsaMixerDevice.h"

namespace tunora {

namespace {
MixerDeviceFactory &factoryRef()
{
    // A function-local static is built on first use, so it exists before any caller reaches it,
    // even from another static's initializer.
    static MixerDeviceFactory factory;
    return factory;
}
} // namespace

QString mixerResultText(int code)
{
    switch (code) {
    case MixerResult::Ok:
        return QStringLiteral("The command completed successfully.");
    case MixerResult::Error:
        return QStringLiteral("An unspecified error occurred in the sound device.");
    case MixerResult::BadDeviceId:
        return QStringLiteral("The sound device does not exist.");
    case MixerResult::InvalidHandle:
        return QStringLiteral("The sound device is not open.");
    case MixerResult::NoDriver:
        return QStringLiteral("No driver is available for the sound device.");
    case MixerResult::NoMemory:
        return QStringLiteral("There is not enough memory for the sound device.");
    case MixerResult::InvalidParam:
        return QStringLiteral("An invalid parameter was passed to the sound device.");
    case MixerResult::BadFormat:
        return QStringLiteral("The sound device cannot record in this format.");
    case MixerResult::StillRecording:
        return QStringLiteral("The buffer is still queued for recording.");
    case MixerResult::Unprepared:
        return QStringLiteral("The buffer was not prepared.");
    case MixerResult::InvalidLine:
        return QStringLiteral("The mixer has no such line.");
    case MixerResult::InvalidControl:
        return QStringLiteral("The mixer line has no such control.");
    case MixerResult::InvalidValue:
        return QStringLiteral("The mixer control does not accept this value.");
    default:
        // Unlisted codes keep their number, for example 99 becomes "Unknown sound device error
        // 99."
        return QStringLiteral("Unknown sound device error %1.").arg(code);
    }
}

void setMixerDeviceFactory(MixerDeviceFactory factory)
{
    // This replaces any earlier factory; an empty function restores the ALSA default because
    // createMixerDevice tests it for emptiness.
    factoryRef() = std::move(factory);
}

std::unique_ptr<MixerDevice> createMixerDevice()
{
    const auto &factory = factoryRef();
    // The factory's result is returned as it is, a null pointer included.
    if (factory)
        return factory();
    return std::make_unique<AlsaMixerDevice>();
}

} // namespace tunora
