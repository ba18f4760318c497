// The GStreamer graph into a private sound server, recorded from the server: what a listener
// hears when a file is halted and resumed.
#include "platform/mediagraph/GstMediaGraph.h"
#include "support/AudioFixtures.h"
#include "support/PulseServer.h"
#include "support/ScopedEnv.h"
#include "support/SoundTakes.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <thread>

using namespace std::chrono_literals;
using tunora::GstMediaGraph;
namespace fixtures = tunora::test;
using fixtures::waitFor;

namespace {

constexpr int kRate = 44100;
constexpr double kTone = 440.0;
constexpr size_t kWindow = kRate / 20; // 50 ms: whole periods of the tone

// Amplitude of the tone in each 50 ms window of the left channel of a raw 16-bit stereo file.
std::vector<double> toneLevels(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<double> left;
    for (qsizetype i = 0; i + 3 < bytes.size(); i += 4)
        left.push_back(int16_t(uint16_t(uchar(bytes[i])) | uint16_t(uchar(bytes[i + 1])) << 8) /
                       32768.0);
    const double coeff = 2.0 * std::cos(2.0 * std::numbers::pi * kTone / kRate);
    std::vector<double> levels;
    for (size_t at = 0; at + kWindow <= left.size(); at += kWindow) {
        double s1 = 0, s2 = 0;
        for (size_t i = at; i < at + kWindow; ++i) {
            const double s0 = left[i] + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        levels.push_back(2.0 * std::sqrt(std::max(s1 * s1 + s2 * s2 - coeff * s1 * s2, 0.0)) /
                         double(kWindow));
    }
    return levels;
}

struct HaltCase
{
    const char *name;
    double playedFirst; // seconds heard before the halt; 0: cued, halted at once after the run
    std::chrono::milliseconds halted;
};

// A file cued (run and halted at once) or halted after playing a while, and resumed: the
// resumed file sounds at once and plays on, rather than after as much silence as the halt
// lasted.
TEST(GstMediaGraphSoundTest, ResumedFileSoundsAtOnceOnASoundServer)
{
    for (const char *tool : {"parec", "pacat"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed, so nothing can be recorded";
    fixtures::PulseServer server;
    if (!server.start())
        GTEST_SKIP() << "no sound server could be started: "
                     << server.notAvailableReason().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString song = dir.filePath("tone.wav");
    ASSERT_TRUE(fixtures::writeSineWav(song, 8.0, kRate, 2, kTone));

    const HaltCase cases[] = {
        {"cued", 0.0, 1500ms},
        {"halted while playing", 0.4, 1500ms},
    };
    for (const HaltCase &c : cases) {
        SCOPED_TRACE(c.name);
        int take = 0;
        fixtures::playTakes([&] {
            const QString recording =
                dir.filePath(QStringLiteral("%1-%2.raw").arg(c.playedFirst).arg(++take));
            constexpr auto playedAfter = 1500ms;
            double resumedAt = 0;
            {
                fixtures::PulseRecording recorder(server, recording);
                ASSERT_TRUE(recorder.started());
                ASSERT_TRUE(recorder.waitForData()) << "the recorder delivered nothing";

                GstMediaGraph graph;
                {
                    fixtures::ScopedEnv sink("TUNORA_AUDIO_SINK", server.audioSinkDescription());
                    ASSERT_TRUE(graph.renderFile(song));
                }
                ASSERT_TRUE(graph.run());
                if (c.playedFirst > 0)
                    ASSERT_TRUE(waitFor(
                        [&] { return graph.position().value_or(-1) >= c.playedFirst; }, 5000ms));
                ASSERT_TRUE(graph.pause());
                resumedAt = graph.position().value_or(-1);
                std::this_thread::sleep_for(c.halted);
                EXPECT_NEAR(graph.position().value_or(-1), resumedAt, 0.02) << "moved while halted";

                ASSERT_TRUE(graph.run());
                std::this_thread::sleep_for(playedAfter);
                // The position follows what the server has played.
                EXPECT_GT(graph.position().value_or(-1), resumedAt + 1.0);
                ASSERT_TRUE(graph.pause());
                // Everything played before the pause is in the recording.
                ASSERT_TRUE(recorder.runEventsWhileRecording(0.3));
                recorder.stop();
            }

            const std::vector<double> levels = toneLevels(recording);
            ASSERT_FALSE(levels.empty()) << "nothing was recorded";
            const double peak = *std::max_element(levels.begin(), levels.end());
            ASSERT_GT(peak, 0.05) << "the tone was never heard";
            const auto heard = std::count_if(levels.begin(), levels.end(),
                                             [&](double v) { return v > 0.5 * peak; });
            // Everything played before and after the halt is heard; the server's buffer
            // and the stop may cost a little of it.
            const double expected = resumedAt + std::chrono::duration<double>(playedAfter).count();
            EXPECT_GT(double(heard) * kWindow / kRate, expected - 0.4);
        });
    }
}

} // namespace

// A start is not waited for, so the server's stream may still be in the making when the
// volume changes right after it, as a fader does at a hand-over: the stream ends up at the
// volume set last all the same, never at the silent one it was started with.
TEST(GstMediaGraphSoundTest, VolumeSetRightAfterTheStartReachesTheServersStream)
{
    fixtures::PulseServer server;
    if (!server.start())
        GTEST_SKIP() << "no sound server could be started: "
                     << server.notAvailableReason().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString song = dir.filePath("tone.wav");
    ASSERT_TRUE(fixtures::writeSineWav(song, 3.0, kRate, 2, kTone));
    fixtures::ScopedEnv sink("TUNORA_AUDIO_SINK", server.audioSinkDescription());
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        GstMediaGraph graph;
        ASSERT_TRUE(graph.renderFile(song));
        ASSERT_TRUE(graph.setVolume(-10000));
        ASSERT_TRUE(graph.run());
        ASSERT_TRUE(graph.setVolume(-602));
        EXPECT_TRUE(waitFor([&] { return graph.position().value_or(0) >= 0.05; }, 5000ms));
        // Read back from the server's own stream.
        EXPECT_EQ(graph.volume(), -602);
    }
}
