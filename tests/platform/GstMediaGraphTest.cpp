/*
 * Tests for GstMediaGraph that need no sound server: length known as soon as renderFile returns,
 * failures for files without audio, and position, rate, volume and balance across run, pause, stop
 * and seeks. A suite-wide temporary folder holds a 2 s tone written once; the tests add further
 * files to it. renderToFile points TUNORA_AUDIO_SINK at a filesink only while renderFile runs,
 * plays to the end and measures RMS per channel, so volume and balance can be checked as numbers.
 * The static prepare and settle calls are checked for opened-ahead files and for descriptors and
 * threads released after graphs are destroyed.
 */
#include "platform/mediagraph/GstMediaGraph.h"
#include "support/AudioFixtures.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using tunora::GstMediaGraph;
namespace fixtures = tunora::test;
using fixtures::waitFor;

namespace {

// Maps "no position" to -1, so waits such as >= 0.3 simply stay false.
double positionOf(GstMediaGraph &graph)
{
    return graph.position().value_or(-1.0);
}

class GstMediaGraphTest : public ::testing::Test
{
protected:
    // One folder for the whole suite; it is static because SetUpTestSuite is static, and ASSERT
    // here returns only from this function.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(dir->isValid());
        ASSERT_TRUE(fixtures::writeSineWav(file("tone.wav"), 2.0));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    // Dereferences dir, so it is usable only between SetUpTestSuite and TearDownTestSuite.
    static QString file(const char *name) { return dir->filePath(QString::fromLatin1(name)); }

    static QTemporaryDir *dir;
};

QTemporaryDir *GstMediaGraphTest::dir = nullptr;

// make writes the file at the given path; seconds is the expected length and tolerance the allowed
// error, 1 ms for WAV and 0.1 s for MP3.
struct LengthCase
{
    const char *name;
    std::function<bool(const QString &)> make;
    double seconds;
    double tolerance;
};

TEST_F(GstMediaGraphTest, KnowsTheLengthWhenOpeningReturns)
{
    using fixtures::Mp3Header;
    const LengthCase cases[] = {
        {"half.wav", [](const QString &p) { return fixtures::writeSineWav(p, 2.5); }, 2.5, 0.001},
        {"mono8k.wav", [](const QString &p) { return fixtures::writeSineWav(p, 1.25, 8000, 1); },
         1.25, 0.001},
        {"info.mp3", [](const QString &p) { return fixtures::writeSineMp3(p, 2.0); }, 2.0, 0.1},
        // Without a Xing/Info frame GStreamer itself reports no length before playing.
        {"plain.mp3",
         [](const QString &p) { return fixtures::writeSineMp3(p, 2.0, Mp3Header::None); }, 2.0,
         0.1},
        {"plain-tagged.mp3",
         [](const QString &p) {
             return fixtures::writeSineMp3(p, 3.0, Mp3Header::None, 44100, 64, true);
         },
         3.0, 0.1},
        {"plain-22k.mp3",
         [](const QString &p) {
             return fixtures::writeSineMp3(p, 2.0, Mp3Header::None, 22050, 32);
         },
         2.0, 0.1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(c.name);
        // GTEST_SKIP ends the whole test, not only this case; the WAV cases come first, so they
        // have already run.
        if (QString(c.name).endsWith(".mp3") && !fixtures::haveMp3Encoder())
            GTEST_SKIP() << "lame is not installed";
        ASSERT_TRUE(c.make(path));
        GstMediaGraph graph;
        EXPECT_TRUE(graph.renderFile(path));
        // The length must be known right after renderFile, before any run.
        ASSERT_TRUE(graph.duration().has_value());
        EXPECT_NEAR(*graph.duration(), c.seconds, c.tolerance);
        // Right after opening, the position is exactly zero, not merely unknown.
        EXPECT_EQ(graph.position(), 0.0);
    }
}

TEST_F(GstMediaGraphTest, FilesThatHoldNoAudioFailWithoutALength)
{
    const QString wav = file("tone.wav");
    // A copy of the tone cut short, given 30 as its length argument.
    ASSERT_TRUE(fixtures::writeTruncatedCopy(wav, file("cut-header.wav"), 30));
    ASSERT_TRUE(fixtures::writeEmptyFile(file("empty.mp3")));
    ASSERT_TRUE(fixtures::writeTextFile(file("notes.mp3")));
    ASSERT_TRUE(QDir(dir->path()).mkpath("folder.mp3"));
    QStringList paths{
        file("missing.wav"), file("cut-header.wav"),      file("empty.mp3"), file("notes.mp3"),
        file("folder.mp3"),  QStringLiteral("/dev/zero"), QString()};
    // The MP3 cut mid-frame is added only when an encoder can make the whole file first.
    if (fixtures::haveMp3Encoder()) {
        ASSERT_TRUE(fixtures::writeSineMp3(file("whole.mp3"), 1.0, fixtures::Mp3Header::None));
        ASSERT_TRUE(fixtures::writeTruncatedCopy(file("whole.mp3"), file("cut-frame.mp3"), 300));
        paths << file("cut-frame.mp3");
    }
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        GstMediaGraph graph;
        EXPECT_FALSE(graph.renderFile(path));
        EXPECT_FALSE(graph.duration().has_value());
        // After a failed renderFile, run fails and there is no position either.
        EXPECT_FALSE(graph.run());
        EXPECT_FALSE(graph.position().has_value());
    }
}

TEST_F(GstMediaGraphTest, NamedPipeIsNeitherOpenedNorWaitedOn)
{
    const QString fifo = file("pipe.mp3");
    ASSERT_TRUE(fixtures::makeFifo(fifo));
    auto opened = std::async(std::launch::async, [&] {
        GstMediaGraph graph;
        return graph.renderFile(fifo);
    });
    // releaseFifoReader runs before the ASSERT can return; the std::async future's destructor
    // waits for its task, so a still-blocked open would otherwise hold the test.
    const bool finished = opened.wait_for(10s) == std::future_status::ready;
    if (!finished)
        fixtures::releaseFifoReader(fifo);
    ASSERT_TRUE(finished) << "opening a named pipe blocked";
    EXPECT_FALSE(opened.get());
}

TEST_F(GstMediaGraphTest, RunMovesThePositionAndPauseHoldsIt)
{
    GstMediaGraph graph;
    ASSERT_TRUE(graph.renderFile(file("tone.wav")));
    // A pause before the first run succeeds and leaves the position at zero.
    EXPECT_TRUE(graph.pause()); // cued before its first run: nothing sounds yet
    EXPECT_EQ(graph.position(), 0.0);
    ASSERT_TRUE(graph.run());
    ASSERT_TRUE(waitFor([&] { return positionOf(graph) >= 0.3; }));
    ASSERT_TRUE(graph.pause());
    const double held = positionOf(graph);
    std::this_thread::sleep_for(250ms);
    // 250 ms held with at most 20 ms of drift.
    EXPECT_NEAR(positionOf(graph), held, 0.02);
    ASSERT_TRUE(graph.run());
    EXPECT_TRUE(waitFor([&] { return positionOf(graph) >= held + 0.2; }));
}

TEST_F(GstMediaGraphTest, StopKeepsThePositionForTheNextRun)
{
    GstMediaGraph graph;
    ASSERT_TRUE(graph.renderFile(file("tone.wav")));
    ASSERT_TRUE(graph.run());
    ASSERT_TRUE(waitFor([&] { return positionOf(graph) >= 0.3; }));
    // stop keeps the position, so the next run goes on from there, less the 20 ms allowed below.
    ASSERT_TRUE(graph.stop());
    const double halted = positionOf(graph);
    EXPECT_GE(halted, 0.3);
    ASSERT_TRUE(graph.run());
    EXPECT_GE(positionOf(graph), halted - 0.02);
}

TEST_F(GstMediaGraphTest, PositionSetBeforeTheFirstRunIsWhereItStarts)
{
    GstMediaGraph graph;
    ASSERT_TRUE(graph.renderFile(file("tone.wav")));
    // The position is reported at once, before any run, and run starts there: between 1.24 and
    // 1.5.
    ASSERT_TRUE(graph.setPosition(1.25));
    EXPECT_EQ(graph.position(), 1.25);
    ASSERT_TRUE(graph.run());
    const double started = positionOf(graph);
    EXPECT_GE(started, 1.24);
    EXPECT_LT(started, 1.5);
}

TEST_F(GstMediaGraphTest, SeekWhilePlayingMovesThePosition)
{
    GstMediaGraph graph;
    ASSERT_TRUE(graph.renderFile(file("tone.wav")));
    ASSERT_TRUE(graph.run());
    ASSERT_TRUE(graph.setPosition(1.5));
    EXPECT_NEAR(positionOf(graph), 1.5, 0.1);
    ASSERT_TRUE(graph.setPosition(0.2));
    EXPECT_NEAR(positionOf(graph), 0.2, 0.1);
    // A negative position is refused.
    EXPECT_FALSE(graph.setPosition(-1.0));
}

TEST_F(GstMediaGraphTest, RateReachesThePlayingPipeline)
{
    GstMediaGraph graph;
    ASSERT_TRUE(graph.renderFile(file("tone.wav")));
    // The rate is reported before the first run and is still 2.0 after it.
    ASSERT_TRUE(graph.setRate(2.0)); // kept until the first run
    EXPECT_EQ(graph.rate(), 2.0);
    ASSERT_TRUE(graph.run());
    EXPECT_EQ(graph.rate(), 2.0);
    ASSERT_TRUE(graph.setRate(0.5));
    EXPECT_EQ(graph.rate(), 0.5);
    // Zero and negative rates are refused and leave the last accepted rate, 0.5.
    EXPECT_FALSE(graph.setRate(0.0));
    EXPECT_FALSE(graph.setRate(-1.0));
    EXPECT_EQ(graph.rate(), 0.5);
}

TEST_F(GstMediaGraphTest, VolumeAndBalanceReadBackInHundredthsOfADecibel)
{
    GstMediaGraph graph;
    ASSERT_TRUE(graph.renderFile(file("tone.wav")));
    // Volume runs from -10000 to 0 in hundredths of a dB; 1 and -10001 are refused and leave the
    // last value, -10000.
    for (int32_t volume : {0, -1, -441, -2000, -7225, -9999, -10000}) {
        EXPECT_TRUE(graph.setVolume(volume));
        EXPECT_EQ(graph.volume(), volume);
    }
    EXPECT_FALSE(graph.setVolume(1));
    EXPECT_FALSE(graph.setVolume(-10001));
    EXPECT_EQ(graph.volume(), -10000);

    // Balance runs from -10000 to 10000; 10001 is refused and the balance stays at -1.
    for (int32_t balance : {0, -10000, 10000, -9999, 600, -1}) {
        EXPECT_TRUE(graph.setBalance(balance));
        EXPECT_EQ(graph.balance(), balance);
    }
    EXPECT_FALSE(graph.setBalance(10001));
    EXPECT_EQ(graph.balance(), -1);
}

// Per-channel RMS of what the graph wrote into a file sink, for a 440 Hz stereo tone.
struct ChannelLevels
{
    double left = 0;
    double right = 0;
};

ChannelLevels renderToFile(const QString &source, const QString &raw,
                           const std::function<void(GstMediaGraph &)> &configure)
{
    // Restored right after renderFile, so the file sink is needed only while the graph is built
    // and later graphs get the usual sink.
    const QByteArray saved = qgetenv("TUNORA_AUDIO_SINK");
    // The location is quoted so a path with spaces stays one value; encodeName gives the path in
    // local 8-bit form.
    qputenv(
        "TUNORA_AUDIO_SINK",
        QByteArray("audioconvert ! audio/x-raw,format=S16LE,channels=2 ! filesink location=\"") +
            QFile::encodeName(raw) + "\"");
    {
        // The graph is destroyed at the closing brace, before the raw file is read.
        GstMediaGraph graph;
        const bool opened = graph.renderFile(source);
        qputenv("TUNORA_AUDIO_SINK", saved);
        EXPECT_TRUE(opened);
        if (!opened)
            return {};
        configure(graph);
        EXPECT_TRUE(graph.run());
        // Waits until 50 ms before the end instead of the exact end.
        const double end = graph.duration().value_or(0) - 0.05;
        EXPECT_TRUE(waitFor([&] { return positionOf(graph) >= end; }));
    }
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    const auto *samples = reinterpret_cast<const int16_t *>(data.constData());
    // 4 bytes per frame: interleaved 16-bit left and right samples.
    const qsizetype frames = data.size() / 4;
    // More than a quarter second at 44100 frames per second must have been written.
    EXPECT_GT(frames, 44100 / 4);
    double left = 0, right = 0;
    for (qsizetype i = 0; i < frames; ++i) {
        left += double(samples[2 * i]) * samples[2 * i];
        right += double(samples[2 * i + 1]) * samples[2 * i + 1];
    }
    // max(frames, 1) keeps an empty file from dividing by zero; it yields zero levels.
    return {std::sqrt(left / std::max<qsizetype>(frames, 1)),
            std::sqrt(right / std::max<qsizetype>(frames, 1))};
}

TEST_F(GstMediaGraphTest, VolumeAndBalanceChangeWhatIsHeard)
{
    const QString source = file("short.wav");
    ASSERT_TRUE(fixtures::writeSineWav(source, 0.5));
    // Unchanged volume and balance give the baseline the ratios below divide by.
    const ChannelLevels full = renderToFile(source, file("full.raw"), [](GstMediaGraph &) {});
    ASSERT_GT(full.left, 1000.0);
    EXPECT_NEAR(full.right / full.left, 1.0, 0.01);

    // -6 dB is half the amplitude on both channels.
    const ChannelLevels quieter =
        renderToFile(source, file("quieter.raw"), [](GstMediaGraph &g) { g.setVolume(-602); });
    // -602 is -6.02 dB: 10^(-6.02/20) is about 0.5 of the amplitude.
    EXPECT_NEAR(quieter.left / full.left, 0.5, 0.01);
    EXPECT_NEAR(quieter.right / full.right, 0.5, 0.01);

    // Negative balance attenuates the right channel only and leaves the left untouched.
    const ChannelLevels leftish =
        renderToFile(source, file("leftish.raw"), [](GstMediaGraph &g) { g.setBalance(-602); });
    // A balance of -602 halves the right channel by the same 6.02 dB.
    EXPECT_NEAR(leftish.left / full.left, 1.0, 0.01);
    EXPECT_NEAR(leftish.right / full.right, 0.5, 0.01);

    const ChannelLevels rightOnly =
        renderToFile(source, file("right.raw"), [](GstMediaGraph &g) { g.setBalance(10000); });
    // A balance of 10000 leaves the left channel with an RMS under 1 of 32768.
    EXPECT_LT(rightOnly.left, 1.0);
    EXPECT_NEAR(rightOnly.right / full.right, 1.0, 0.01);

    const ChannelLevels silent =
        renderToFile(source, file("silent.raw"), [](GstMediaGraph &g) { g.setVolume(-10000); });
    EXPECT_LT(silent.left + silent.right, 1.0);
}

// A file opened ahead answers as one opened on the spot: its own length, a failure for what
// cannot play, and the file as it is when the graph renders it, not as it was when prepared.
TEST_F(GstMediaGraphTest, PreparedFileAnswersAsAFreshOpen)
{
    const QString song = file("prepared.wav");
    ASSERT_TRUE(fixtures::writeSineWav(song, 1.5));
    // A missing file is prepared too, to check that it still fails below.
    GstMediaGraph::prepare(song);
    GstMediaGraph::prepare(file("missing-prepared.wav"));
    {
        GstMediaGraph graph;
        ASSERT_TRUE(graph.renderFile(song));
        EXPECT_NEAR(graph.duration().value_or(0), 1.5, 0.001);
        EXPECT_EQ(graph.position(), 0.0);
        ASSERT_TRUE(graph.run());
        EXPECT_TRUE(waitFor([&] { return positionOf(graph) >= 0.2; }));
    }
    {
        GstMediaGraph graph;
        EXPECT_FALSE(graph.renderFile(file("missing-prepared.wav")));
        EXPECT_FALSE(graph.duration().has_value());
    }

    // Rewritten between preparing and rendering: the new file counts.
    GstMediaGraph::prepare(song);
    // The rewrite comes 20 ms after prepare began on the 1.5 s file, yet the 2.5 s length must be
    // the one reported.
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(fixtures::writeSineWav(song, 2.5));
    GstMediaGraph graph;
    ASSERT_TRUE(graph.renderFile(song));
    EXPECT_NEAR(graph.duration().value_or(0), 2.5, 0.001);

    // A prepared file whose graph was taken is opened afresh by the next graph.
    GstMediaGraph again;
    ASSERT_TRUE(again.renderFile(song));
    EXPECT_NEAR(again.duration().value_or(0), 2.5, 0.001);
}

TEST_F(GstMediaGraphTest, OutputNamesAreAudioSinksAndTheFileWriter)
{
    GstMediaGraph graph;
    const QStringList names = graph.outputNames();
    EXPECT_TRUE(names.contains(QStringLiteral("filesink")));
    EXPECT_TRUE(names.contains(QStringLiteral("autoaudiosink")));
    EXPECT_FALSE(names.contains(QStringLiteral("fakesink"))); // not an audio sink
    EXPECT_FALSE(names.contains(QStringLiteral("playbin")));
}

// Counts the entries in a /proc folder: open descriptors under fd, threads under task.
int countEntries(const char *procDir)
{
    return int(QDir(QString::fromLatin1(procDir))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   .size());
}

TEST_F(GstMediaGraphTest, ReleasedGraphsLeaveNoDescriptorsOrThreadsBehind)
{
    const QString path = file("tone.wav");
    const auto cycle = [&] {
        GstMediaGraph graph;
        EXPECT_TRUE(graph.renderFile(path));
        EXPECT_TRUE(graph.run());
        graph.setPosition(0.5);
    };
    // Not counted: what the first cycle loads sets the baseline.
    cycle(); // first use loads plugins and starts GStreamer's own threads
    GstMediaGraph::settle();
    const int fds = countEntries("/proc/self/fd");
    const int threads = countEntries("/proc/self/task");
    // 40 cycles, so even one descriptor or thread kept per graph would exceed the margin of 4.
    for (int i = 0; i < 40; ++i)
        cycle();
    GstMediaGraph::settle(); // released graphs close in the background
    // GStreamer's shared threads and clock may hold a few; one graph alone holds more.
    EXPECT_LE(countEntries("/proc/self/fd"), fds + 4);
    EXPECT_LE(countEntries("/proc/self/task"), threads + 4);
}

} // namespace
