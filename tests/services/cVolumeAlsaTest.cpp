/*
 * Runs cVolume against real mixer backends, which the default factory picks from the
 * TUNORA_MIXER_DEVICE environment variable. The first test uses an ALSA mixer name that cannot be
 * opened. The pulse tests use a private sound server started by the PulseServer helper. Each test
 * builds cVolume with its default constructor, so the variables must be set before construction.
 * The pulse tests check results both through cVolume's getters and through the server's pactl
 * command on the sink named rec. Error boxes that cVolume asks for are collected in the fixture's
 * MessageLog.
 */
#include "services/cVolume.h"

#include "platform/mixerdevice/AlsaMixerDevice.h"
#include "platform/shell/MessageBox.h"
#include "support/MessageLog.h"
#include "support/PulseServer.h"
#include "support/ScopedEnv.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

using tunora::test::ScopedEnv;

namespace {

class cVolumeAlsaTest : public ::testing::Test
{
protected:
    tunora::test::MessageLog messageLog;
    // Alias for the log's collected requests, so tests can count and inspect the error boxes
    // cVolume asked for.
    std::vector<tunora::MessageRequest> &boxes = messageLog.messages;
};

TEST_F(cVolumeAlsaTest, WithoutASoundCardTheSwitchesReadOffAndStayOff)
{
    // Points the default factory at a mixer name that cannot exist, so cVolume ends up without a
    // working device for as long as this ScopedEnv lives.
    ScopedEnv device("TUNORA_MIXER_DEVICE", "tunora_no_such_mixer");
    cVolume v; // the device of the default factory: ALSA

    EXPECT_FALSE(v.MikrofonMute());
    EXPECT_FALSE(v.LineMute());
    v.MikrofonMute(true);
    v.LineMute(true);
    // Without a device both switches ignore the writes and still read false.
    EXPECT_FALSE(v.MikrofonMute());
    EXPECT_FALSE(v.LineMute());
    EXPECT_EQ(v.VolumeMax(), 0);
    EXPECT_EQ(v.VolumeLevel(), 0);

    // The input meter also reads zero. By the end exactly two error boxes have been requested, the
    // first with the mixer-control error title and a non-empty text.
    EXPECT_EQ(v.CurrentVolumeMeterInput(), 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("tunora - Mixercontrol Fehler"));
    EXPECT_FALSE(boxes[0].text.isEmpty());
}

class cVolumePulseTest : public cVolumeAlsaTest
{
protected:
    void SetUp() override
    {
        cVolumeAlsaTest::SetUp();
        // Without a startable sound server the pulse tests are skipped rather than failed, and
        // SetUp returns before setting either variable.
        if (!server.start())
            GTEST_SKIP() << "no sound server could be started: "
                         << server.notAvailableReason().toStdString();
        // PULSE_SERVER sends clients to the private server, and TUNORA_MIXER_DEVICE=pulse makes
        // the default factory pick the sound server's mixer.
        address = std::make_unique<ScopedEnv>("PULSE_SERVER", server.serverAddress().toLocal8Bit());
        device = std::make_unique<ScopedEnv>("TUNORA_MIXER_DEVICE", "pulse");
    }
    void TearDown() override
    {
        // The variables are restored before the server stops, in the reverse order of SetUp.
        device.reset();
        address.reset();
        server.stop();
        cVolumeAlsaTest::TearDown();
    }

    QString pactl(const QStringList &arguments)
    {
        // A failed pactl call yields an empty string, so comparisons against it fail instead of
        // reading an empty optional.
        return server.pactl(arguments).value_or(QString()).trimmed();
    }

    tunora::test::PulseServer server;
    std::unique_ptr<ScopedEnv> address;
    std::unique_ptr<ScopedEnv> device;
};

TEST_F(cVolumePulseTest, SpeakerVolumeAndMuteReachTheSoundServer)
{
    cVolume v;
    ASSERT_GT(v.VolumeMax(), v.VolumeMin());

    v.VolumeLevel(30000);
    EXPECT_EQ(v.VolumeLevel(), 30000);
    // pactl prints the raw volume per channel, so the level 30000 written through cVolume must
    // appear as the raw front-left value.
    EXPECT_TRUE(pactl({"get-sink-volume", "rec"}).contains(QStringLiteral("front-left: 30000 ")));

    v.VolumeMute(true);
    EXPECT_EQ(pactl({"get-sink-mute", "rec"}), QStringLiteral("Mute: yes"));
    EXPECT_TRUE(v.VolumeMute());
    v.VolumeMute(false);
    EXPECT_EQ(pactl({"get-sink-mute", "rec"}), QStringLiteral("Mute: no"));
    EXPECT_FALSE(v.VolumeMute());
}

// The sound server's mixer has no line-in: switching line-in must not touch the master.
TEST_F(cVolumePulseTest, LineInSwitchOnAMixerWithoutLineInLeavesTheMasterAlone)
{
    cVolume v;
    v.VolumeMute(false);
    v.VolumeLevel(25000);

    v.LineMute(true);
    v.LineLevel(0);
    // Line-in reads false because it has no control, while the master stays unmuted and keeps
    // level 25000.
    EXPECT_FALSE(v.LineMute());
    EXPECT_EQ(pactl({"get-sink-mute", "rec"}), QStringLiteral("Mute: no"));
    EXPECT_EQ(v.VolumeLevel(), 25000);
}

TEST_F(cVolumePulseTest, TheInputMeterFollowsWhatIsRecorded)
{
    // module-sine plays a 440 Hz tone into the sink rec, and load-module prints the new module's
    // index, so an empty reply means loading failed.
    ASSERT_FALSE(pactl({"load-module", "module-sine", "sink=rec", "frequency=440"}).isEmpty());
    cVolume v;
    ASSERT_GT(v.MaxVolumeMeterInput(), 0);

    // Recording starts at the first reading; the sine reaches the meter within a bounded wait.
    int32_t level = v.CurrentVolumeMeterInput();
    // Polls every 50 ms for up to 8 seconds until the reading reaches 1000.
    const QDeadlineTimer deadline(8000);
    while (level < 1000 && !deadline.hasExpired()) {
        QThread::msleep(50);
        level = v.CurrentVolumeMeterInput();
    }
    EXPECT_GE(level, 1000);
    EXPECT_LE(level, v.MaxVolumeMeterInput());
    // A working server must raise no error box.
    EXPECT_TRUE(boxes.empty());
}

} // namespace
