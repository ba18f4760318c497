/*
 * Exercises AlsaMixerDevice in three ways: against a missing device name, against the environment
 * variable that names the device, and through the pulse device against a sound server the test
 * starts. MixerAlsaPulseTest starts the server and points this process's libpulse at it through
 * PULSE_SERVER. It then sets mixer controls and checks the sink named rec with pactl. Controls are
 * found by component type first and by control type on that line. Teardown drops the environment
 * before the server stops.
 */
#include "platform/mixerdevice/AlsaMixerDevice.h"

#include "support/PulseServer.h"
#include "support/ScopedEnv.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

using tunora::AlsaMixerDevice;
using tunora::MixerComponentType;
using tunora::MixerControlRecord;
using tunora::MixerControlType;
namespace MixerResult = tunora::MixerResult;

namespace {

constexpr auto missingDevice = "tunora_no_such_mixer";

// Points libpulse (and so ALSA's pulse plugin) of this process at the test's server for
// the lifetime of the object.
class PulseClientEnvironment
{
public:
    // serverAddress() is read here, so the server must already be running.
    explicit PulseClientEnvironment(const tunora::test::PulseServer &server)
        : m_server("PULSE_SERVER", server.serverAddress().toLocal8Bit())
    {
    }

private:
    tunora::test::ScopedEnv m_server;
};

int sinkVolume(const tunora::test::PulseServer &server)
{
    // Asks for the sink named rec and reads its raw front-left volume; the result is -1 when pactl
    // fails or no front-left value appears.
    const auto out = server.pactl({QStringLiteral("get-sink-volume"), QStringLiteral("rec")});
    if (!out)
        return -1;
    const auto match = QRegularExpression(QStringLiteral("front-left: (\\d+)")).match(*out);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString sinkMute(const tunora::test::PulseServer &server)
{
    const auto out = server.pactl({QStringLiteral("get-sink-mute"), QStringLiteral("rec")});
    // The trimmed pactl output, such as "Mute: yes", or empty when pactl fails.
    return out ? out->trimmed() : QString();
}

TEST(MixerAlsaTest, AMissingDeviceOpensNothing)
{
    AlsaMixerDevice device{QString::fromLatin1(missingDevice)};
    // After a failed open every call must fail; finding a line reports InvalidHandle in
    // particular.
    EXPECT_NE(device.open(), MixerResult::Ok);
    uint32_t line = 0;
    EXPECT_EQ(device.lineByComponentType(MixerComponentType::Speakers, line),
              MixerResult::InvalidHandle);
    int32_t value = 0;
    EXPECT_NE(device.controlValue(1, value), MixerResult::Ok);
    EXPECT_NE(device.setControlValue(1, 1), MixerResult::Ok);

    // Recording with the default WaveFormat must also fail on the missing device, and its code
    // must still map to a non-empty text.
    const int code = device.waveInOpen(tunora::WaveFormat{});
    EXPECT_NE(code, MixerResult::Ok);
    EXPECT_FALSE(device.waveInErrorText(code).isEmpty());
}

TEST(MixerAlsaTest, TheDeviceNameComesFromTheEnvironment)
{
    // The variable is saved and restored by hand. An empty saved value is restored as unset, so a
    // variable that was set but empty does not come back.
    const QByteArray old = qgetenv("TUNORA_MIXER_DEVICE");
    qunsetenv("TUNORA_MIXER_DEVICE");
    EXPECT_EQ(AlsaMixerDevice::configuredDeviceName(), QStringLiteral("default"));
    qputenv("TUNORA_MIXER_DEVICE", "pulse");
    EXPECT_EQ(AlsaMixerDevice::configuredDeviceName(), QStringLiteral("pulse"));
    if (old.isEmpty())
        qunsetenv("TUNORA_MIXER_DEVICE");
    else
        qputenv("TUNORA_MIXER_DEVICE", old);
}

class MixerAlsaPulseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skips rather than fails where no server can start; TearDown still runs then, with client
        // empty.
        if (!server.start())
            GTEST_SKIP() << "no sound server could be started: "
                         << server.notAvailableReason().toStdString();
        // Made only after start, since the address it exports comes from the running server.
        client = std::make_unique<PulseClientEnvironment>(server);
    }
    void TearDown() override
    {
        // The environment is restored before the server stops.
        client.reset();
        server.stop();
    }

    // Uses EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a
    // value. On failure a default record comes back and the caller's later checks fail.
    static MixerControlRecord control(AlsaMixerDevice &device, MixerComponentType component,
                                      MixerControlType type)
    {
        uint32_t line = 0;
        MixerControlRecord record;
        EXPECT_EQ(device.lineByComponentType(component, line), MixerResult::Ok);
        EXPECT_EQ(device.controlByType(line, type, record), MixerResult::Ok);
        return record;
    }

    tunora::test::PulseServer server;
    std::unique_ptr<PulseClientEnvironment> client;
};

TEST_F(MixerAlsaPulseTest, SpeakerVolumeAndMuteReachTheServer)
{
    AlsaMixerDevice device{QStringLiteral("pulse")};
    ASSERT_EQ(device.open(), MixerResult::Ok);
    const auto volume = control(device, MixerComponentType::Speakers, MixerControlType::Volume);
    const auto mute = control(device, MixerComponentType::Speakers, MixerControlType::Mute);
    ASSERT_LT(volume.minimum, volume.maximum);
    EXPECT_EQ(mute.minimum, 0);
    EXPECT_EQ(mute.maximum, 1);
    EXPECT_NE(volume.controlId, mute.controlId);

    // Midway in the control's range, so a range of 0 to 100 gives 50. The sink's raw volume must
    // then equal this value, so the control's scale is the server's own.
    const int32_t target = volume.minimum + (volume.maximum - volume.minimum) / 2;
    ASSERT_EQ(device.setControlValue(volume.controlId, target), MixerResult::Ok);
    EXPECT_EQ(sinkVolume(server), target);

    ASSERT_EQ(device.setControlValue(mute.controlId, 1), MixerResult::Ok);
    EXPECT_EQ(sinkMute(server), QStringLiteral("Mute: yes"));

    // A second client sees what the first one set.
    {
        // A separate device on the same server; it closes at the end of this block, before mute is
        // cleared.
        AlsaMixerDevice second{QStringLiteral("pulse")};
        ASSERT_EQ(second.open(), MixerResult::Ok);
        int32_t value = -1;
        const auto v2 = control(second, MixerComponentType::Speakers, MixerControlType::Volume);
        const auto m2 = control(second, MixerComponentType::Speakers, MixerControlType::Mute);
        ASSERT_EQ(second.controlValue(v2.controlId, value), MixerResult::Ok);
        EXPECT_EQ(value, target);
        ASSERT_EQ(second.controlValue(m2.controlId, value), MixerResult::Ok);
        EXPECT_EQ(value, 1);
    }

    ASSERT_EQ(device.setControlValue(mute.controlId, 0), MixerResult::Ok);
    EXPECT_EQ(sinkMute(server), QStringLiteral("Mute: no"));
}

TEST_F(MixerAlsaPulseTest, PanKeepsTheVolumeAndVolumeKeepsThePan)
{
    AlsaMixerDevice device{QStringLiteral("pulse")};
    ASSERT_EQ(device.open(), MixerResult::Ok);
    const auto volume = control(device, MixerComponentType::Speakers, MixerControlType::Volume);
    const auto pan = control(device, MixerComponentType::Speakers, MixerControlType::Pan);
    ASSERT_LT(pan.minimum, 0);
    ASSERT_GT(pan.maximum, 0);

    // Sets a volume, then pans halfway toward the left. Reading both back must give the volume
    // unchanged and the pan within 2 of what was set.
    ASSERT_EQ(device.setControlValue(volume.controlId, 40000), MixerResult::Ok);
    ASSERT_EQ(device.setControlValue(pan.controlId, pan.minimum / 2), MixerResult::Ok);
    int32_t value = 0;
    ASSERT_EQ(device.controlValue(volume.controlId, value), MixerResult::Ok);
    EXPECT_EQ(value, 40000);
    ASSERT_EQ(device.controlValue(pan.controlId, value), MixerResult::Ok);
    EXPECT_NEAR(value, pan.minimum / 2, 2);
    EXPECT_EQ(sinkVolume(server), 40000); // left is the louder side

    // Lowering the volume must leave the pan where it was.
    ASSERT_EQ(device.setControlValue(volume.controlId, 20000), MixerResult::Ok);
    ASSERT_EQ(device.controlValue(pan.controlId, value), MixerResult::Ok);
    EXPECT_NEAR(value, pan.minimum / 2, 2);
}

TEST_F(MixerAlsaPulseTest, WaveInRecordsIntoQueuedBuffersWithoutBlocking)
{
    AlsaMixerDevice device{QStringLiteral("pulse")};
    ASSERT_EQ(device.open(), MixerResult::Ok);
    const auto meter = control(device, MixerComponentType::WaveIn, MixerControlType::PeakMeter);

    // Recording uses the default format; one 512-byte block is prepared and queued before
    // recording starts.
    ASSERT_EQ(device.waveInOpen(tunora::WaveFormat{}), MixerResult::Ok);
    std::vector<uint8_t> block(512);
    tunora::WaveHeader header;
    header.data = block.data();
    header.bufferLength = uint32_t(block.size());
    ASSERT_EQ(device.waveInPrepareHeader(header), MixerResult::Ok);
    ASSERT_EQ(device.waveInAddBuffer(header), MixerResult::Ok);
    ASSERT_EQ(device.waveInStart(), MixerResult::Ok);

    // 512 bytes are 64 ms at 8000 Hz; give the server a bounded while to deliver them.
    const QDeadlineTimer deadline(5000);
    int32_t level = -1;
    // Reads the peak meter every 20 ms while the block fills; an ASSERT failing inside the loop
    // ends the test.
    while (!(header.flags & tunora::WaveHeader::Done) && !deadline.hasExpired()) {
        ASSERT_EQ(device.controlValue(meter.controlId, level), MixerResult::Ok);
        QThread::msleep(20);
    }
    EXPECT_TRUE(header.flags & tunora::WaveHeader::Done);
    // A finished block must report every byte of it recorded.
    EXPECT_EQ(header.bytesRecorded, header.bufferLength);
    EXPECT_GE(level, 0);

    // Shuts down in the reverse of setup: reset, stop, then the header is unprepared before the
    // device closes.
    EXPECT_EQ(device.waveInReset(), MixerResult::Ok);
    EXPECT_EQ(device.waveInStop(), MixerResult::Ok);
    EXPECT_EQ(device.waveInUnprepareHeader(header), MixerResult::Ok);
    EXPECT_EQ(device.waveInClose(), MixerResult::Ok);
}

} // namespace
