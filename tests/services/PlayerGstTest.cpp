/*
 * Runs Player against the real GStreamer media graph. The files are short sine-wave WAVs, plus
 * MP3s when an encoder is present, all written once for the whole suite. Each test installs the
 * GStreamer graph factory in SetUp and clears it in TearDown, so no test leaves it set for others.
 * The tests cover rounded durations, files and FIFOs that must fail to open, the position through
 * play, pause and stop, and how volume, balance and pitch come back from the graph.
 */
#include "platform/mediagraph/GstMediaGraph.h"
#include "services/Player.h"
#include "support/AudioFixtures.h"
#include "support/WaitFor.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace std::chrono_literals;
namespace fixtures = tunora::test;
using fixtures::waitFor;

namespace {

// The player on the real GStreamer graph, sounding into the fake sink the test environment
// names, on files of a second or two made for the test.
class PlayerGstTest : public ::testing::Test
{
protected:
    // Files written once for the suite into one shared folder; MP3 files exist only when the
    // encoder does, and tests skip or omit the MP3 cases otherwise.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(dir->isValid());
        ASSERT_TRUE(fixtures::writeSineWav(file("two.wav"), 2.0));
        ASSERT_TRUE(fixtures::writeSineWav(file("half.wav"), 1.5, 22050, 1));
        if (fixtures::haveMp3Encoder()) {
            ASSERT_TRUE(fixtures::writeSineMp3(file("info.mp3"), 2.0));
            ASSERT_TRUE(fixtures::writeSineMp3(file("plain.mp3"), 1.0, fixtures::Mp3Header::None));
        }
    }
    // Deleting the QTemporaryDir removes the folder and every file in it, including those
    // individual tests add.
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static QString file(const char *name) { return dir->filePath(QString::fromLatin1(name)); }

    void SetUp() override { tunora::installGstMediaGraph(); }
    // An empty factory leaves Player with no back end after each test.
    void TearDown() override { tunora::setMediaGraphFactory({}); }

    static QTemporaryDir *dir;
};

QTemporaryDir *PlayerGstTest::dir = nullptr;

TEST_F(PlayerGstTest, OpenFileReportsTheRoundedDuration)
{
    const struct
    {
        const char *name;
        int32_t seconds;
        bool mp3;
    } cases[] = {{"two.wav", 2, false},
                 {"half.wav", 2, false}, // 1.5 s: halves go to the even neighbour
                 {"info.mp3", 2, true},
                 {"plain.mp3", 1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mp3 && !fixtures::haveMp3Encoder())
            continue;
        Player player;
        player.setFileName(file(c.name));
        EXPECT_EQ(player.OpenFile(), 0);
        EXPECT_EQ(player.Duration(), c.seconds);
        EXPECT_EQ(player.Position(), 0);
    }
}

TEST_F(PlayerGstTest, FilesWithoutAudioGiveAFailureAndNoDuration)
{
    ASSERT_TRUE(fixtures::writeEmptyFile(file("empty.wav")));
    ASSERT_TRUE(fixtures::writeTruncatedCopy(file("two.wav"), file("cut.wav"), 30));
    ASSERT_TRUE(fixtures::writeTextFile(file("readme.mp3")));
    QStringList paths{file("missing.mp3"), file("empty.wav"), file("cut.wav"), file("readme.mp3")};
    if (fixtures::haveMp3Encoder()) {
        ASSERT_TRUE(fixtures::writeTruncatedCopy(file("plain.mp3"), file("cut.mp3"), 200));
        paths << file("cut.mp3");
    }
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        Player player;
        player.setFileName(path);
        EXPECT_GT(player.OpenFile(), 0);
        EXPECT_EQ(player.Duration(), 0);
        // After a failed open none of these calls may start sound.
        player.PlayFile();
        player.setPosition(1);
        player.setVolume(-100);
        EXPECT_EQ(player.Position(), 1); // no graph answers, so the stored value stays
    }
}

TEST_F(PlayerGstTest, NamedPipeFailsAtOnce)
{
    const QString fifo = file("pipe.wav");
    ASSERT_TRUE(fixtures::makeFifo(fifo));
    // Opened on another thread so that an open blocking on the FIFO fails the test instead of
    // hanging it.
    auto opened = std::async(std::launch::async, [&] {
        Player player;
        player.setFileName(fifo);
        return std::make_pair(player.OpenFile(), player.Duration());
    });
    const bool finished = opened.wait_for(10s) == std::future_status::ready;
    // The pipe is released before the assertion because returning early would destroy the future,
    // and a std::async future waits for its task, which would still be blocked.
    if (!finished)
        fixtures::releaseFifoReader(fifo);
    ASSERT_TRUE(finished) << "opening a named pipe blocked";
    const auto [result, duration] = opened.get();
    EXPECT_GT(result, 0);
    EXPECT_EQ(duration, 0);
}

TEST_F(PlayerGstTest, PlayMovesThePositionPauseAndStopHoldIt)
{
    Player player;
    player.setFileName(file("two.wav"));
    ASSERT_EQ(player.OpenFile(), 0);
    player.setPosition(0);
    player.PlayFile();
    // waitFor polls until the rounded position of the two-second file reaches 1.
    ASSERT_TRUE(waitFor([&] { return player.Position() == 1; }));

    player.PauseFile();
    const int32_t paused = player.Position();
    // The position must not move while paused.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(player.Position(), paused);

    player.setPosition(0);
    EXPECT_EQ(player.Position(), 0);
    player.PlayFile();
    ASSERT_TRUE(waitFor([&] { return player.Position() == 1; }));
    // Stopping keeps the position rather than rewinding to 0.
    player.StopFile();
    EXPECT_EQ(player.Position(), 1);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(player.Position(), 1);
    player.PlayFile(); // resumes where it halted, not from the start
    EXPECT_GE(player.Position(), 1);
}

TEST_F(PlayerGstTest, PositionSetBeforePlayIsWhereItStarts)
{
    Player player;
    player.setFileName(file("two.wav"));
    ASSERT_EQ(player.OpenFile(), 0);
    player.setPosition(1);
    player.PauseFile(); // cued and paused, as a deck leaves its next song
    EXPECT_EQ(player.Position(), 1);
    player.PlayFile();
    EXPECT_EQ(player.Position(), 1);
}

TEST_F(PlayerGstTest, VolumeBalanceAndPitchReachTheGraph)
{
    Player player;
    player.setFileName(file("two.wav"));
    ASSERT_EQ(player.OpenFile(), 0);
    EXPECT_EQ(player.Volume(), 0);
    EXPECT_EQ(player.Balance(), 0);
    EXPECT_EQ(player.Pitch(), 1.0);

    player.setVolume(-7225);
    player.setBalance(-10);
    player.PlayFile();
    player.setPitch(1.5);
    // Stored values are overwritten by what the graph reports.
    EXPECT_EQ(player.Volume(), -7225);
    // Balance is sent to the graph in thousands, so -10 reads back as -10000.
    EXPECT_EQ(player.Balance(), -10000);
    EXPECT_EQ(player.Pitch(), 1.5);

    player.setBalance(4);
    EXPECT_EQ(player.Balance(), 4000);
    player.setVolume(-10000);
    // -10000 is still within what the graph accepts.
    EXPECT_EQ(player.Volume(), -10000);
    // Out of the graph's range: stored, refused by the graph, so the graph's value comes back.
    player.setVolume(500);
    EXPECT_EQ(player.Volume(), -10000);
}

} // namespace
