/*
 * Tests what a due event does to the two deck windows: the "Music" player and the "Ads" player2,
 * running on a fake media graph. The fixture gives each song a length of 180 seconds and writes a
 * two-song hour.m3u. playOld then builds a Player on the fake graph, starts it, sets the window's
 * status and returns the graph state that later checks read. Each test adds an event, moves the
 * fixture's clock with tickAt, and inspects the clip lists, status, players and the status bar
 * message. Lists that cannot be read must leave both windows as they were and report this only in
 * the status bar.
 */
#include "TimingFixture.h"

#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/mediagraph/FakeMediaGraph.h"
#include "platform/shell/StatusPanel.h"
#include "platform/shell/Twips.h"
#include "timing/FileChooser.h"
#include "timing/frmTiming.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <vector>

#include <sys/stat.h>

namespace {

class frmTimingTargetsTest : public TimingFixture
{
protected:
    frmTimingTargetsTest()
    {
        for (const char *song : {"/music/a.mp3", "/music/b.mp3", "/music/old.mp3"})
            graphs.setDuration(QString::fromLatin1(song), 180);
        playlist = writeFile(QStringLiteral("hour.m3u"), "/music/a.mp3\r\n/music/b.mp3\r\n");
    }

    // Collects the location column of every clip-list row, top to bottom.
    static QStringList locations(const DeckWindow &window)
    {
        QStringList paths;
        for (int row = 0; row < window.lstClipList->topLevelItemCount(); ++row)
            paths << window.lstClipList->topLevelItem(row)->text(DeckWindow::ColLocation);
        return paths;
    }

    // Puts /music/old.mp3 on the window's current deck, running, and the given status.
    std::shared_ptr<tunora::FakeGraphState> playOld(DeckWindow &window, int16_t status)
    {
        // OpenFile puts the song in the list. The player slot chosen by the low bit of
        // ChannelPlaying is then replaced by a fresh Player. Status 2 also pauses it, and
        // ItemPlaying 1 marks the first row as the one on air.
        window.OpenFile(QStringLiteral("/music/old.mp3"), true, 0);
        auto &player = window.Players[window.ChannelPlaying & 1];
        player = std::make_unique<Player>();
        player->setFileName(QStringLiteral("/music/old.mp3"));
        EXPECT_EQ(player->OpenFile(), 0);
        player->PlayFile();
        if (status == 2)
            player->PauseFile();
        window.CurrentStatus = status;
        window.ItemPlaying = 1;
        return graphs.lastFor(QStringLiteral("/music/old.mp3"));
    }

    // A new set of windows, for the next case of a table.
    frmTiming &freshTiming()
    {
        // The old set is destroyed before the new one is built, so two sets never exist at once.
        windows.reset();
        windows = std::make_unique<Forms>();
        return timing();
    }

    // The message of an event whose file could not be read: what the operator needs, then
    // the reason the system gave, in brackets.
    static void expectKeptMessage(const QString &said, const QString &head)
    {
        EXPECT_TRUE(said.startsWith(head)) << said.toStdString();
        // The head ends with "(" and the tail ")." has 2 characters, so the length check requires
        // at least one character of reason between them.
        EXPECT_TRUE(said.endsWith(QStringLiteral(").")) && said.size() > head.size() + 2)
            << said.toStdString();
    }

    // Holds the fake graphs. Durations are set and states looked up by song path.
    tunora::FakeMediaGraphFactory graphs;
    // Path of hour.m3u in the fixture's directory, listing a.mp3 and b.mp3 with CRLF line ends.
    QString playlist;
};

TEST_F(frmTimingTargetsTest, MusicEventReplacesThePlaylistAndKeepsPlaying)
{
    frmTiming &window = timing();
    frmPlayer &music = windows->player();
    const auto old = playOld(music, 1);
    addEvent(QStringLiteral("12:00:00"), playlist, QStringLiteral("Music"));
    // With a 5-second preload, the 12:00:00 event is due at 11:59:55.
    window.PreLoadTime = 5;
    tickAt(QTime(11, 59, 55));

    // The playlist replaces the list and no row counts as on air (ItemPlaying 0). The old song
    // plays on, neither stopped nor released.
    EXPECT_EQ(locations(music), QStringList({"/music/a.mp3", "/music/b.mp3"}));
    EXPECT_EQ(music.ItemPlaying, 0);
    EXPECT_EQ(old->runState, tunora::FakeGraphState::Run::Running);
    EXPECT_FALSE(old->released);
}

TEST_F(frmTimingTargetsTest, MusicEventWhilePausedCuesInPlaceOfThePausedSong)
{
    timing();
    frmPlayer &music = windows->player();
    const auto old = playOld(music, 2);
    addEvent(QStringLiteral("12:00:00"), playlist, QStringLiteral("Music"));
    tickAt(QTime(12, 0, 0));

    // While paused, the paused song is released and the window stays paused (status 2) with the
    // new list cued.
    EXPECT_EQ(locations(music), QStringList({"/music/a.mp3", "/music/b.mp3"}));
    EXPECT_TRUE(old->released);
    EXPECT_EQ(music.CurrentStatus, 2);
}

TEST_F(frmTimingTargetsTest, MusicEventWhileStoppedMakesNoCue)
{
    timing();
    frmPlayer &music = windows->player();
    const auto old = playOld(music, 0);
    addEvent(QStringLiteral("12:00:00"), playlist, QStringLiteral("Music"));
    tickAt(QTime(12, 0, 0));
    // While stopped, the list is still replaced, but nothing is released.
    EXPECT_EQ(locations(music), QStringList({"/music/a.mp3", "/music/b.mp3"}));
    EXPECT_FALSE(old->released);
}

TEST_F(frmTimingTargetsTest, AdsEventStopsLoadsAndPreparesTheInsert)
{
    frmTiming &window = timing();
    frmPlayer2 &ads = windows->player2();
    const auto old = playOld(ads, 1);
    addEvent(QStringLiteral("12:00:00"), playlist, QStringLiteral("Ads"));
    window.PreLoadTime = 5;
    tickAt(QTime(11, 59, 55));

    // The insert on air is stopped and the window set to status 0 before the new list loads.
    // DelayBeforePlay takes the 5-second preload, and the music window receives nothing.
    EXPECT_EQ(old->runState, tunora::FakeGraphState::Run::Stopped);
    EXPECT_EQ(ads.CurrentStatus, 0);
    EXPECT_EQ(locations(ads), QStringList({"/music/a.mp3", "/music/b.mp3"}));
    EXPECT_DOUBLE_EQ(ads.DelayBeforePlay, 5);
    // With seconds to wait the insert counts down rather than going on air at once.
    EXPECT_TRUE(ads.tmrCountDown->isActive());
    EXPECT_TRUE(locations(windows->player()).isEmpty());
}

TEST_F(frmTimingTargetsTest, TargetTextIsComparedExactly)
{
    timing();
    frmPlayer &music = windows->player();
    frmPlayer2 &ads = windows->player2();
    // Lower-case "music" and upper-case "ADS" match no window. Both rows still fall due, and the
    // later one ends up selected, but neither window receives the list.
    addEvent(QStringLiteral("12:00:00"), playlist, QStringLiteral("music"));
    addEvent(QStringLiteral("12:00:01"), playlist, QStringLiteral("ADS"));
    tickAt(QTime(12, 0, 0));
    tickAt(QTime(12, 0, 1));
    EXPECT_EQ(selectedTimes(), QStringList({"12:00:01 PM"}));
    EXPECT_TRUE(locations(music).isEmpty());
    EXPECT_TRUE(locations(ads).isEmpty());
}

} // namespace

namespace {

TEST_F(frmTimingTargetsTest, OpenedTimingFileFiresIntoBothWindowsAtTheRightSecond)
{
    frmTiming &window = timing();
    const QString ads = writeFile(QStringLiteral("ads.m3u"), "/music/old.mp3\r\n");
    // Two lines: a 24-hour time naming "Music", and a 12-hour time with only two fields, which
    // must default to "Ads".
    const QString day = writeFile(QStringLiteral("day.tmg"), ("12:00:00;" + playlist +
                                                              ";Music\r\n"
                                                              "12:30:00 PM;" +
                                                              ads + "\r\n")
                                                                 .toUtf8());
    setFileChooserHandler([&day](const FileRequest &) { return day; });
    window.cmdOpenList_Click();
    ASSERT_EQ(window.lstEvents->topLevelItemCount(), 2);
    // With a 2-second preload the events are due at 11:59:58 and 12:29:58. The tick at 11:59:57
    // checks that nothing fires a second early.
    window.PreLoadTime = 2;

    tickAt(QTime(11, 59, 57));
    EXPECT_TRUE(locations(windows->player()).isEmpty());
    tickAt(QTime(11, 59, 58));
    EXPECT_EQ(locations(windows->player()), QStringList({"/music/a.mp3", "/music/b.mp3"}));
    EXPECT_TRUE(locations(windows->player2()).isEmpty());
    tickAt(QTime(12, 29, 58));
    EXPECT_EQ(locations(windows->player2()), QStringList({"/music/old.mp3"}));
    // The insert window's wait equals the preload.
    EXPECT_DOUBLE_EQ(windows->player2().DelayBeforePlay, 2);
}

} // namespace

namespace {

// Files a "Music" or "Ads" event may name that cannot be read as a list.
struct UnreadableCase
{
    const char *name;
    // Builds the path inside the test's temporary directory, creating whatever the case needs
    // there.
    std::function<QString(const QTemporaryDir &)> make;
};

const std::vector<UnreadableCase> &unreadableFiles()
{
    // Built once and shared by both tests: a missing file, a missing folder, a directory named
    // like a list, a named pipe and a character device.
    static const std::vector<UnreadableCase> cases{
        {"missing", [](const QTemporaryDir &d) { return d.filePath(QStringLiteral("gone.m3u")); }},
        {"mistyped folder",
         [](const QTemporaryDir &d) { return d.filePath(QStringLiteral("lsits/hour.m3u")); }},
        {"folder",
         [](const QTemporaryDir &d) {
             const QString path = d.filePath(QStringLiteral("folder.m3u"));
             QDir().mkpath(path);
             return path;
         }},
        {"fifo",
         [](const QTemporaryDir &d) {
             const QString path = d.filePath(QStringLiteral("pipe.m3u"));
             ::mkfifo(QFile::encodeName(path).constData(), 0600);
             return path;
         }},
        {"device", [](const QTemporaryDir &) { return QStringLiteral("/dev/null"); }},
    };
    return cases;
}

TEST_F(frmTimingTargetsTest, MusicEventWithAListThatCannotBeReadKeepsTheMusicAndSaysSo)
{
    for (const UnreadableCase &c : unreadableFiles()) {
        SCOPED_TRACE(c.name);
        frmTiming &window = freshTiming();
        frmPlayer &music = windows->player();
        const auto old = playOld(music, 1);
        // A second song, b.mp3, follows old.mp3 in the list. The two labels are set by hand so the
        // test can see that they are left alone.
        music.OpenFile(QStringLiteral("/music/b.mp3"), false, 0);
        music.lblDuracionTotal->setText(QStringLiteral("06:00"));
        music.lblCantDeTemas->setText(QStringLiteral("2"));
        // Each case gets a fresh set of windows but the same temporary directory.
        const QString bad = c.make(dir);
        addEvent(QStringLiteral("12:00:00"), bad, QStringLiteral("Music"));
        tickAt(QTime(12, 0, 0));

        EXPECT_EQ(locations(music), QStringList({"/music/old.mp3", "/music/b.mp3"}));
        EXPECT_EQ(music.ItemPlaying, 1);
        EXPECT_EQ(music.lblDuracionTotal->text(), "06:00");
        EXPECT_EQ(music.lblCantDeTemas->text(), "2");
        EXPECT_EQ(old->runState, tunora::FakeGraphState::Run::Running);
        expectKeptMessage(window.statusBarText(),
                          QStringLiteral("The \"Music\" event of 12:00:00 PM kept the music list: "
                                         "could not read \"%1\" (")
                              .arg(bad));
        // The failure is reported only in the status bar; no message is recorded.
        EXPECT_TRUE(messages.isEmpty());

        // The song on air hands over to the next row of the list it kept.
        music.EndPos = 180;
        old->position = 180;
        // At the 180-second end the position timer moves on: ItemPlaying goes from 1 to 2, and
        // b.mp3 starts on its own fake graph.
        music.tmrPosition_Timer();
        EXPECT_EQ(music.ItemPlaying, 2);
        const auto next = graphs.lastFor(QStringLiteral("/music/b.mp3"));
        ASSERT_TRUE(next);
        EXPECT_EQ(next->runState, tunora::FakeGraphState::Run::Running);
    }
}

TEST_F(frmTimingTargetsTest, AdsEventWithAListThatCannotBeReadLeavesBothWindowsAsTheyWere)
{
    for (const UnreadableCase &c : unreadableFiles()) {
        SCOPED_TRACE(c.name);
        frmTiming &window = freshTiming();
        frmPlayer &music = windows->player();
        frmPlayer2 &ads = windows->player2();
        const auto song = playOld(music, 1);
        const auto insert = playOld(ads, 1);
        // A wait that the failed event must not touch. With a 3-second preload, the 12:00:03 event
        // is due at the 12:00:00 tick.
        ads.DelayBeforePlay = 1;
        window.PreLoadTime = 3;
        const QString bad = c.make(dir);
        addEvent(QStringLiteral("12:00:03"), bad, QStringLiteral("Ads"));
        tickAt(QTime(12, 0, 0));

        EXPECT_EQ(locations(ads), QStringList({"/music/old.mp3"}));
        EXPECT_EQ(ads.CurrentStatus, 1);
        EXPECT_EQ(insert->runState, tunora::FakeGraphState::Run::Running);
        EXPECT_DOUBLE_EQ(ads.DelayBeforePlay, 1);
        // No countdown starts and InsertReady stays 0, so the insert on air is neither stopped nor
        // replaced.
        EXPECT_FALSE(ads.tmrCountDown->isActive());
        EXPECT_EQ(ads.InsertReady, 0);
        EXPECT_EQ(song->runState, tunora::FakeGraphState::Run::Running);
        EXPECT_EQ(music.CurrentStatus, 1);
        expectKeptMessage(window.statusBarText(),
                          QStringLiteral("The \"Ads\" event of 12:00:03 PM kept the insert list: "
                                         "could not read \"%1\" (")
                              .arg(bad));
    }
}

TEST_F(frmTimingTargetsTest, LongMessageShowsTheEventAndTheKeptListFirstAndAllInTheToolTip)
{
    frmTiming &window = timing();
    frmPlayer &music = windows->player();
    playOld(music, 1);
    window.show();
    // The timing window's own width as the line-up leaves it.
    window.resize(tunora::twipsToPixels(6615), window.height());
    // A long path inside the temporary directory, so that the message is wider than the status
    // panel.
    const QString missing = dir.filePath(
        QStringLiteral("station/playlists/weekday mornings/breakfast show/hour seven/shrot.m3u"));
    addEvent(QStringLiteral("07:25:30"), missing, QStringLiteral("Music"));
    tickAt(QTime(7, 25, 30));

    const QString said = window.statusBarText();
    const QString shown = window.statusPanel().shownText();
    // Guards the test itself: if the whole message fits, nothing is shortened and the checks below
    // prove nothing.
    ASSERT_NE(shown, said) << "the message fits; make the path longer";
    // The shown text is cut short at its end, so the event and the kept list stay readable at its
    // start.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(
        shown.startsWith(QStringLiteral("The \"Music\" event of 07:25:30 AM kept the music list")))
        << shown.toStdString();
    // The tool tip is HTML, so it is turned into plain text before being compared with the full
    // message.
    QTextDocument toolTip;
    toolTip.setHtml(window.statusPanel().toolTip());
    EXPECT_EQ(toolTip.toPlainText(), said);
    EXPECT_TRUE(said.contains(missing)) << said.toStdString();
    // A long message must not widen the window.
    EXPECT_EQ(window.width(), tunora::twipsToPixels(6615));
}

} // namespace
