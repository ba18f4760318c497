/*
 * Checks Player's rules against a fake media graph. Each test's FakeMediaGraphFactory records
 * every graph Player builds, and tests set a file's duration or failure before OpenFile, then read
 * or change the last graph's state. Durations and positions are rounded half to even, and readings
 * that do not fit 32 bits are refused. Setters store what they are given even when the graph
 * fails, and getters store what the graph reports. Balance goes to the graph multiplied by 1000
 * but is read back as the graph holds it.
 */
#include "services/Player.h"
#include "platform/mediagraph/FakeMediaGraph.h"

#include <QComboBox>

#include <cmath>

#include <gtest/gtest.h>

using tunora::FakeGraphState;
using tunora::FakeMediaGraphFactory;

namespace {

const QString song = QStringLiteral("/music/song.mp3");

class PlayerTest : public ::testing::Test
{
protected:
    // Fresh for every test, so neither built graphs nor configured durations carry over between
    // tests.
    FakeMediaGraphFactory graphs;
};

TEST_F(PlayerTest, DurationIsRoundedHalvesToEven)
{
    const struct
    {
        double seconds;
        int32_t expected;
    } cases[] = {{2.5, 2}, {3.5, 4}, {3.49, 3}, {3.51, 4}, {0.5, 0}, {1.5, 2}, {179.999, 180}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        graphs.setDuration(song, c.seconds);
        Player player;
        player.setFileName(song);
        EXPECT_EQ(player.OpenFile(), 0);
        EXPECT_EQ(player.Duration(), c.expected);
    }
}

TEST_F(PlayerTest, PositionIsRoundedHalvesToEvenAndStored)
{
    graphs.setDuration(song, 60);
    Player player;
    player.setFileName(song);
    ASSERT_EQ(player.OpenFile(), 0);
    const struct
    {
        double seconds;
        int32_t expected;
    } cases[] = {{10.5, 10}, {11.5, 12}, {10.49, 10}, {10.51, 11}, {0.0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        // Changing the fake graph's position is enough, since Position() asks the graph on each
        // call.
        graphs.last()->position = c.seconds;
        EXPECT_EQ(player.Position(), c.expected);
    }
    // A reading that does not fit 32 bits, or a graph that stops answering, leaves the value
    // read last.
    graphs.last()->position = 42.0;
    EXPECT_EQ(player.Position(), 42);
    // 1e12 and -1e12 lie beyond the roughly 2.1e9 that int32_t holds, and NaN has no integer
    // value.
    for (const double unreadable : {1e12, -1e12, std::nan("")}) {
        graphs.last()->position = unreadable;
        EXPECT_EQ(player.Position(), 42) << unreadable;
    }
    graphs.last()->answers = false;
    EXPECT_EQ(player.Position(), 42);
}

TEST_F(PlayerTest, DurationThatDoesNotFitIsAFailedOpen)
{
    // An open whose duration cannot be held in an int32_t counts as failed and leaves Duration at
    // 0.
    for (const double unreadable : {1e12, std::nan("")}) {
        SCOPED_TRACE(unreadable);
        graphs.setDuration(song, unreadable);
        Player player;
        player.setFileName(song);
        EXPECT_GT(player.OpenFile(), 0);
        EXPECT_EQ(player.Duration(), 0);
    }
}

TEST_F(PlayerTest, NewPlayerAnswersZeroWithoutAGraph)
{
    Player player;
    EXPECT_EQ(player.Position(), 0);
    EXPECT_EQ(player.Duration(), 0);
    EXPECT_EQ(player.Volume(), 0);
    EXPECT_EQ(player.Balance(), 0);
    // Without a graph Pitch is 0.0, while an opened graph reports 1.0.
    EXPECT_EQ(player.Pitch(), 0.0);
    EXPECT_TRUE(player.FileName().isEmpty());
    EXPECT_TRUE(player.OutputDevice().isEmpty());
    player.PlayFile();
    player.PauseFile();
    player.StopFile();
    // Play, pause and stop without an opened file build no graph.
    EXPECT_TRUE(graphs.graphs().empty());

    player.setPosition(30);
    EXPECT_EQ(player.Position(), 30);
    player.setVolume(-441);
    EXPECT_EQ(player.Volume(), -441);
    player.setPitch(1.25);
    EXPECT_EQ(player.Pitch(), 1.25);
    // With no graph the balance is stored as given, not multiplied by 1000.
    player.setBalance(-3);
    EXPECT_EQ(player.Balance(), -3);
}

TEST_F(PlayerTest, SettersStoreTheValueEvenWhenTheGraphFails)
{
    graphs.setDuration(song, 60);
    Player player;
    player.setFileName(song);
    ASSERT_EQ(player.OpenFile(), 0);
    // Every graph call now fails, yet each setter must still send its call and keep its value.
    graphs.last()->answers = false;

    player.setPosition(17);
    player.setVolume(-900);
    player.setPitch(0.75);
    player.setBalance(4);
    EXPECT_EQ(player.Position(), 17);
    EXPECT_EQ(player.Volume(), -900);
    EXPECT_EQ(player.Pitch(), 0.75);
    EXPECT_EQ(player.Balance(), 4);
    const QStringList calls = graphs.last()->calls;
    EXPECT_TRUE(calls.contains("setPosition(17)"));
    EXPECT_TRUE(calls.contains("setVolume(-900)"));
    EXPECT_TRUE(calls.contains("setRate(0.75)"));
    // Pitch reaches the graph as a rate, and balance 4 reaches it as 4000.
    EXPECT_TRUE(calls.contains("setBalance(4000)"));
}

TEST_F(PlayerTest, GettersReadTheGraphAndStoreWhatTheyRead)
{
    graphs.setDuration(song, 60);
    Player player;
    player.setFileName(song);
    ASSERT_EQ(player.OpenFile(), 0);
    auto graph = graphs.last();
    graph->volume = -2500;
    graph->rate = 1.5;
    graph->balance = 700;
    EXPECT_EQ(player.Volume(), -2500);
    EXPECT_EQ(player.Pitch(), 1.5);
    EXPECT_EQ(player.Balance(), 700); // raw hundredths of a decibel, not divided back
    graph->answers = false;
    EXPECT_EQ(player.Volume(), -2500);
    EXPECT_EQ(player.Pitch(), 1.5);
    EXPECT_EQ(player.Balance(), 700);
}

TEST_F(PlayerTest, BalanceIsSentInThousandsAndReadBackRaw)
{
    graphs.setDuration(song, 60);
    Player player;
    player.setFileName(song);
    ASSERT_EQ(player.OpenFile(), 0);
    player.setBalance(-10);
    EXPECT_EQ(graphs.last()->balance, -10000);
    EXPECT_EQ(player.Balance(), -10000);
    player.setBalance(10);
    EXPECT_EQ(player.Balance(), 10000);
}

TEST_F(PlayerTest, BalanceTooLargeForTheGraphIsStoredButNotSent)
{
    graphs.setDuration(song, 60);
    Player player;
    player.setFileName(song);
    ASSERT_EQ(player.OpenFile(), 0);
    player.setBalance(3);
    // 3,000,000 times 1000 would overflow int32_t, so this value is stored but no second
    // setBalance reaches the graph, which keeps 3000.
    player.setBalance(3'000'000);
    EXPECT_EQ(graphs.last()->balance, 3000);
    EXPECT_EQ(graphs.last()->calls.filter("setBalance").size(), 1);
    graphs.last()->answers = false;
    // With the graph silent, the getter returns the stored value that was never sent.
    EXPECT_EQ(player.Balance(), 3'000'000);
}

TEST_F(PlayerTest, OpenFileBuildsAStoppedGraphForTheFileName)
{
    graphs.setDuration(song, 200.4);
    Player player;
    player.setOutputDevice(QStringLiteral("Speakers"));
    player.setFileName(song);
    EXPECT_EQ(player.OpenFile(), 0);
    ASSERT_EQ(graphs.graphs().size(), 1u);
    EXPECT_EQ(graphs.last()->file, song);
    // Opening builds one graph for the file and leaves it stopped until PlayFile.
    EXPECT_EQ(graphs.last()->runState, FakeGraphState::Run::Stopped);
    // 200.4 seconds rounds to 200.
    EXPECT_EQ(player.Duration(), 200);
    EXPECT_EQ(player.OutputDevice(), QStringLiteral("Speakers"));
    player.PlayFile();
    EXPECT_EQ(graphs.last()->runState, FakeGraphState::Run::Running);
}

TEST_F(PlayerTest, FailedOpenReportsAboveZeroAndKeepsDuration)
{
    const QString broken = QStringLiteral("/music/broken.mp3");
    graphs.setDuration(broken, 99);
    // The missing path has no configured duration, and the broken one has a duration but is set to
    // fail, so both opens must fail.
    graphs.setFailing(broken);
    for (const QString &path : {QStringLiteral("/music/missing.mp3"), broken}) {
        SCOPED_TRACE(path.toStdString());
        Player player;
        player.setFileName(path);
        EXPECT_GT(player.OpenFile(), 0);
        EXPECT_EQ(player.Duration(), 0);
        player.PlayFile();
        // Playing after a failed open must not leave the last graph running.
        EXPECT_NE(graphs.last()->runState, FakeGraphState::Run::Running);
    }
}

TEST_F(PlayerTest, SecondOpenStopsTheFirstSoundEvenWhenItFails)
{
    graphs.setDuration(song, 60);
    Player player;
    player.setFileName(song);
    ASSERT_EQ(player.OpenFile(), 0);
    player.PlayFile();
    auto first = graphs.last();
    ASSERT_EQ(first->runState, FakeGraphState::Run::Running);

    player.setFileName(QStringLiteral("/music/missing.mp3"));
    EXPECT_GT(player.OpenFile(), 0);
    // The first graph is stopped and released, and the failing second open still builds a graph of
    // its own.
    EXPECT_TRUE(first->released);
    EXPECT_EQ(first->runState, FakeGraphState::Run::Stopped);
    EXPECT_EQ(graphs.graphs().size(), 2u);
    // The failed open leaves the duration of the first file.
    EXPECT_EQ(player.Duration(), 60);
}

TEST_F(PlayerTest, OpenWithoutABackEndFails)
{
    graphs.setDuration(song, 60);
    // The factory has no back end, so no graph can be made for the file.
    graphs.setUnavailable(true);
    Player player;
    player.setFileName(song);
    EXPECT_GT(player.OpenFile(), 0);
    EXPECT_EQ(player.Duration(), 0);
    player.PlayFile();
    EXPECT_EQ(player.Position(), 0);
}

TEST_F(PlayerTest, EnumDirectSoundDevicesListsOutputsAndDropsTheGraph)
{
    graphs.setDuration(song, 60);
    Player player;
    player.setFileName(song);
    ASSERT_EQ(player.OpenFile(), 0);
    player.PlayFile();
    auto playing = graphs.last();

    QComboBox box;
    box.addItem(QStringLiteral("already there"));
    // Listing appends after the existing items, and stops and releases the playing graph.
    player.EnumDirectSoundDevices(&box);
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(0), QStringLiteral("already there"));
    EXPECT_EQ(box.itemText(1), QStringLiteral("fake audio output"));
    EXPECT_EQ(box.itemText(2), QStringLiteral("fake file writer"));
    EXPECT_TRUE(playing->released);
    EXPECT_EQ(playing->runState, FakeGraphState::Run::Stopped);
    EXPECT_TRUE(graphs.last()->released); // the listing graph is not kept either

    // After listing, the player holds no graph: PlayFile and setVolume build none and run nothing.
    const size_t built = graphs.graphs().size();
    player.PlayFile();
    player.setVolume(-100);
    EXPECT_EQ(graphs.graphs().size(), built);
    EXPECT_EQ(playing->runState, FakeGraphState::Run::Stopped);
    EXPECT_FALSE(graphs.last()->calls.contains("run"));
}

} // namespace
