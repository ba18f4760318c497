// Playlists longer than a deck can count, and long reads that other events run through.
#include "decks/DeckWindow.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "support/DeckFixture.h"
#include "support/FileBytes.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>

using tunora::test::writeBytes;

namespace {

constexpr int kMaxRows = DeckWindow::MaxRows;

// "/nowhere/N.mp3" for first to first + count - 1: files that do not exist, the cheapest
// rows to read.
QByteArray missingFiles(int first, int count)
{
    QByteArray bytes;
    for (int i = first; i < first + count; ++i)
        bytes += "/nowhere/" + QByteArray::number(i) + ".mp3\r\n";
    return bytes;
}

QString missingFile(int n)
{
    return QStringLiteral("/nowhere/%1.mp3").arg(n);
}

class LongPlaylistTest : public DeckFixture
{
protected:
    frmPlayer &player() { return windows->player(); }
    QString path(const QString &name) const { return dir.filePath(name); }
};

struct CutCase
{
    const char *name;
    int rowsBefore;
    int lines;
    bool comments; // a comment line before every path line
    int rowsAfter;
    bool told;
};

void PrintTo(const CutCase &c, std::ostream *os)
{
    *os << c.name;
}

class PlaylistCutTest : public LongPlaylistTest, public ::testing::WithParamInterface<CutCase>
{
};

TEST_P(PlaylistCutTest, ListStopsAtTheLastRowItemPlayingCanCount)
{
    const CutCase &c = GetParam();
    const QStringList before = addRows(player(), c.rowsBefore, 100);
    QByteArray bytes;
    for (int i = 1; i <= c.lines; ++i)
        bytes += (c.comments ? "#EXTINF:1,x\r\n" : "") + missingFiles(i, 1);
    const QString list = path(QStringLiteral("long.m3u"));
    ASSERT_TRUE(writeBytes(list, bytes));

    player().OpenFile(list);

    ASSERT_EQ(player().rowCount(), c.rowsAfter);
    for (int i = 1; i <= c.rowsBefore; ++i)
        ASSERT_EQ(player().row(i)->text(DeckWindow::ColLocation), before[i - 1]);
    EXPECT_EQ(player().row(c.rowsAfter)->text(DeckWindow::ColLocation),
              missingFile(c.rowsAfter - c.rowsBefore));
    EXPECT_EQ(player().ProgressBar1->value(), 0);
    const QString shown = player().statusBarText();
    if (c.told)
        EXPECT_TRUE(shown.contains(QString::number(kMaxRows))) << shown.toStdString();
    else
        EXPECT_EQ(shown, DeckWindow::StatusPanelIdleText);

    // Every row of the list can be played, the last one too.
    player().lstClipList->setCurrentItem(player().row(player().rowCount()));
    player().mnuPlaySelectedItem_Click();
    EXPECT_EQ(player().ItemPlaying, player().rowCount());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaylistCutTest,
    ::testing::Values(CutCase{"ExactlyFull", 0, kMaxRows, false, kMaxRows, false},
                      CutCase{"LongerIsCut", 0, kMaxRows + 40, false, kMaxRows, true},
                      CutCase{"CommentsCountNoRows", 0, kMaxRows + 1, true, kMaxRows, true},
                      CutCase{"RowsAlreadyThere", 25, kMaxRows, false, kMaxRows, true}),
    [](const ::testing::TestParamInfo<CutCase> &info) { return std::string(info.param.name); });

struct PlayingCase
{
    const char *name;
    int16_t playingBefore;
    int16_t playingAfter;
};

void PrintTo(const PlayingCase &c, std::ostream *os)
{
    *os << c.name;
}

class PlaylistRowsPlayingTest : public LongPlaylistTest,
                                public ::testing::WithParamInterface<PlayingCase>
{
};

// A playlist's rows go in at the end one after the other: a playing row above the end
// stays; one that stands past the end (as after the last row went) is pushed down by every
// row, as each row added at or above it pushes it.
TEST_P(PlaylistRowsPlayingTest, ItemPlayingMovesAsForRowsAddedOneByOne)
{
    const PlayingCase &c = GetParam();
    addRows(player(), 8, 100);
    player().ItemPlaying = c.playingBefore;
    const QString list = path(QStringLiteral("three.m3u"));
    ASSERT_TRUE(writeBytes(list, "#EXTM3U\r\n" + missingFiles(1, 3)));

    player().OpenFile(list);

    EXPECT_EQ(player().rowCount(), 11);
    EXPECT_EQ(player().ItemPlaying, c.playingAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaylistRowsPlayingTest,
    ::testing::Values(PlayingCase{"NothingOnAir", 0, 0}, PlayingCase{"AboveTheEnd", 5, 5},
                      PlayingCase{"LastRow", 8, 8}, PlayingCase{"PastTheEnd", 9, 12},
                      PlayingCase{"EmptyListMark", -1, -1}),
    [](const ::testing::TestParamInfo<PlayingCase> &info) { return std::string(info.param.name); });

TEST_F(LongPlaylistTest, FullListTakesNoFurtherFileAndSaysSo)
{
    const QString list = path(QStringLiteral("full.m3u"));
    ASSERT_TRUE(writeBytes(list, missingFiles(1, kMaxRows)));
    player().OpenFile(list);
    ASSERT_EQ(player().rowCount(), kMaxRows);
    player().ItemPlaying = 7;

    player().OpenFile(QStringLiteral("/dropped/one more.mp3"), false, 1);
    player().AddFileToList(QStringLiteral("/dropped/another.mp3"), 0, player().lstClipList);

    EXPECT_EQ(player().rowCount(), kMaxRows);
    EXPECT_EQ(player().row(1)->text(DeckWindow::ColLocation), missingFile(1));
    EXPECT_EQ(player().ItemPlaying, 7);
    EXPECT_TRUE(player().statusBarText().contains(QString::number(kMaxRows)));

    // The search window's own list is not the deck's: it takes the row.
    QTreeWidget tagList;
    tagList.setColumnCount(DeckWindow::ColumnCount);
    player().AddFileToList(QStringLiteral("/found/song.mp3"), 0, &tagList);
    EXPECT_EQ(tagList.topLevelItemCount(), 1);
}

TEST_F(LongPlaylistTest, OtherEventsRunWhileAFullListIsRead)
{
    const QString list = path(QStringLiteral("long.m3u"));
    ASSERT_TRUE(writeBytes(list, missingFiles(1, kMaxRows)));
    int rowsSeen = -1;
    QString panelSeen;
    QMetaObject::invokeMethod(
        &player(),
        [&] {
            rowsSeen = player().rowCount();
            panelSeen = player().statusBarText();
        },
        Qt::QueuedConnection);

    player().OpenFile(list);

    EXPECT_GT(rowsSeen, 0) << "no event ran while the list was read";
    EXPECT_LT(rowsSeen, kMaxRows);
    // The line counter showed how far the read had come.
    EXPECT_EQ(panelSeen, QString::number(rowsSeen));
    EXPECT_EQ(player().rowCount(), kMaxRows);
    EXPECT_EQ(player().statusBarText(), DeckWindow::StatusPanelIdleText);
}

TEST_F(LongPlaylistTest, ListClearedAndLoadedDuringAReadIsTheNewListAlone)
{
    // A timing event fires while a long ads list is read: the window is cleared and gets
    // the event's list. The rest of the long list stays out, and its name sets nothing.
    frmPlayer2 &window = windows->player2();
    const QString longList = path(QStringLiteral("mo-long.m3u"));
    ASSERT_TRUE(writeBytes(longList, missingFiles(1, kMaxRows)));
    const QString eventList = path(QStringLiteral("morning.m3u"));
    ASSERT_TRUE(writeBytes(eventList, "/ads/one.mp3\r\n/ads/two.mp3\r\n"));
    window.chkPlayOverMusic->setChecked(false);
    bool ran = false;
    QMetaObject::invokeMethod(
        &window,
        [&] {
            ran = true;
            window.mnuClear_Click();
            window.OpenFile(eventList, true, 0);
        },
        Qt::QueuedConnection);

    window.OpenFile(longList);

    ASSERT_TRUE(ran) << "no event ran while the list was read";
    EXPECT_EQ(column(window, DeckWindow::ColLocation),
              QStringList({"/ads/one.mp3", "/ads/two.mp3"}));
    EXPECT_FALSE(window.chkPlayOverMusic->isChecked());
    EXPECT_EQ(window.ProgressBar1->value(), 0);
    EXPECT_EQ(window.statusBarText(), DeckWindow::StatusPanelIdleText);
}

} // namespace
