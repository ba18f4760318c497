// The recorded-sound tests' harness: the recorder's first data and marks, the watch on the
// sound server's sink underflows, and the takes played again when one spoilt a take.
#include "support/SoundTakes.h"
#include "support/PulseServer.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gst/gst.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace fixtures = tunora::test;

namespace {

// pulsesink's own debug category, as the underflow watch listens to it; nullptr when the
// plugin is missing.
GstDebugCategory *pulseCategory()
{
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return nullptr;
    if (GstElement *sink = gst_element_factory_make("pulsesink", nullptr))
        gst_object_unref(sink);
    GstDebugCategory *category = nullptr;
    GST_DEBUG_CATEGORY_GET(category, "pulse");
    return category;
}

// What pulsesink says when its stream on the server has run dry.
void reportUnderflow(GstDebugCategory *category)
{
    gst_debug_log(category, GST_LEVEL_WARNING, __FILE__, "reportUnderflow", __LINE__, nullptr,
                  "Got underflow");
}

struct TakeCase
{
    const char *name;
    // Per take: whether its checks fail and whether a sink underflowed while it played.
    std::vector<std::pair<bool, bool>> takes;
    int played;       // takes played
    int failuresSeen; // failures the test reports in the end
};

TEST(SoundTakesTest, OnlyATakeThatFailedBesideAnUnderflowIsPlayedAgain)
{
    GstDebugCategory *category = pulseCategory();
    if (!category)
        GTEST_SKIP() << "GStreamer's pulseaudio plugin is not installed";

    const TakeCase cases[] = {
        {"passes", {{false, false}}, 1, 0},
        {"passes beside an underflow", {{false, true}}, 1, 0},
        {"fails on its own: the program's fault", {{true, false}, {false, false}}, 1, 1},
        {"fails beside an underflow, then passes",
         {{true, true}, {true, true}, {false, false}},
         3,
         0},
        {"fails beside an underflow, then fails on its own",
         {{true, true}, {true, false}, {false, false}},
         2,
         1},
        {"fails beside an underflow every time",
         {{true, true}, {true, true}, {true, true}, {true, true}, {false, false}},
         4,
         1},
    };
    for (const TakeCase &c : cases) {
        SCOPED_TRACE(c.name);
        int played = 0;
        int renewed = 0;
        ::testing::TestPartResultArray results;
        {
            const ::testing::ScopedFakeTestPartResultReporter intercept(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &results);
            fixtures::playTakes(
                [&] {
                    const auto [fails, underflows] = c.takes.at(size_t(played++));
                    if (underflows)
                        reportUnderflow(category);
                    EXPECT_FALSE(fails) << "take " << played << " heard wrong";
                },
                [&] { ++renewed; });
        }
        EXPECT_EQ(played, c.played);
        EXPECT_EQ(renewed, c.played - 1) << "every take but the first starts afresh";
        ASSERT_EQ(results.size(), c.failuresSeen);
        for (int i = 0; i < results.size(); ++i) {
            EXPECT_TRUE(results.GetTestPartResult(i).nonfatally_failed());
            // The failure is the last take's, as it was said.
            EXPECT_NE(std::string(results.GetTestPartResult(i).message())
                          .find("take " + std::to_string(played) + " heard wrong"),
                      std::string::npos)
                << results.GetTestPartResult(i).message();
        }
    }
}

// A sound server that stops running for a while, as on a machine too busy to give it a core:
// the stream playing into it runs dry, and the watch hears of it.
TEST(SoundTakesTest, WatchHearsTheUnderflowOfAStalledServer)
{
    fixtures::PulseServer server;
    if (!server.start())
        GTEST_SKIP() << "no sound server could be started: "
                     << server.notAvailableReason().toStdString();
    if (!pulseCategory())
        GTEST_SKIP() << "GStreamer's pulseaudio plugin is not installed";

    const fixtures::SinkUnderflowWatch watch;
    GError *error = nullptr;
    GstElement *pipeline =
        gst_parse_launch(("audiotestsrc ! " + server.audioSinkDescription()).constData(), &error);
    ASSERT_TRUE(pipeline) << (error ? error->message : "");
    ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    gint64 position = 0;
    const auto played = [&](gint64 atLeast) {
        return gst_element_query_position(pipeline, GST_FORMAT_TIME, &position) &&
               position >= atLeast;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return played(300 * GST_MSECOND); }, 10000));
    EXPECT_EQ(watch.count(), 0) << "an underflow before the stall";

    // Stalled for four times the sink's buffer, then let go.
    ASSERT_EQ(::kill(pid_t(server.processId()), SIGSTOP), 0);
    QTest::qSleep(800);
    ASSERT_EQ(::kill(pid_t(server.processId()), SIGCONT), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.count() > 0; }, 10000))
        << "the stall went unheard";

    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

// The recorder runs on the sound server's clock: it delivers data only a while after it
// starts, and from then on the marks grow by the sound recorded, so a test waits for sound
// rather than for time.
TEST(SoundTakesTest, RecordingMarksFollowTheSoundRecorded)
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

    fixtures::PulseRecording recorder(server, dir.filePath("rec.raw"));
    ASSERT_TRUE(recorder.started());
    ASSERT_TRUE(recorder.waitForData());
    const qint64 first = recorder.mark();
    EXPECT_GT(first, 0);
    ASSERT_TRUE(recorder.runEventsWhileRecording(0.5));
    const qint64 later = recorder.mark();
    EXPECT_GE(later - first, fixtures::PulseRecording::kRate / 2);
    recorder.stop();
    // The file holds at least what the marks counted, as whole frames of the silence played.
    const std::vector<double> left = recorder.leftChannel();
    EXPECT_GE(qint64(left.size()), later);
    for (double sample : left)
        ASSERT_EQ(sample, 0.0);
}

} // namespace
