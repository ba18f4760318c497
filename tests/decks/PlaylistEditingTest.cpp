/*
 * Tests the edits made to a playlist through its menus, header, mouse and keyboard: deleting
 * selected rows, clearing, showing the row on air, random order and column sorting. Almost every
 * case also checks that `ItemPlaying` still points at the song on air after rows move. When no
 * song is on air (0, -1 or past the end), it must stay unchanged. Rows are numbered from 1 and
 * compared through their `Location` texts.
 */
#include "decks/DeckWindow.h"
#include "decks/RandomDraw.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "support/DeckFixture.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <set>

namespace {

// Gives the `Location` of row `ItemPlaying`, or an empty string when `row()` returns no item.
QString playingLocation(const DeckWindow &window)
{
    const QTreeWidgetItem *item = window.row(window.ItemPlaying);
    return item ? item->text(DeckWindow::ColLocation) : QString();
}

// Same scan as in the drag tests: the 1-based numbers of the selected rows.
std::set<int> selectedRows(const DeckWindow &window)
{
    std::set<int> rows;
    for (int i = 1; i <= window.rowCount(); ++i) {
        if (window.row(i)->isSelected())
            rows.insert(i);
    }
    return rows;
}

class PlaylistEditingTest : public DeckFixture
{
protected:
    frmPlayer &player() { return windows->player(); }
};

// One deletion: the rows selected, and `ItemPlaying` before and after the deletion.
struct DeleteCase
{
    const char *name;
    std::vector<int> selected;
    int16_t playingBefore;
    int16_t playingAfter;
    const char *nextSong; // the song the next change plays, row ItemPlaying + 1
};

void PrintTo(const DeleteCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeleteSelectedTest : public PlaylistEditingTest,
                           public ::testing::WithParamInterface<DeleteCase>
{
};

// Every deleted row above the song on air moves it up by one. Deleting the song's own row leaves
// `ItemPlaying` on the row above, so the next change still plays the row that followed it.
// "AroundPlaying" gives 5 - 1 (row 1) - 1 (row 5) = 3, and row 4 is then song06.
TEST_P(DeleteSelectedTest, RemovesSelectedRowsAndKeepsTheSongOnAir)
{
    const DeleteCase &c = GetParam();
    const QStringList paths = addRows(player(), 8, 100);
    for (int r : c.selected)
        player().row(r)->setSelected(true);
    player().ItemPlaying = c.playingBefore;

    player().mnuDeleteSelectedItem_Click();

    QStringList expected = paths;
    // Removes from the highest row down, so earlier removals don't shift indexes still to come;
    // `*it - 1` turns a row number into a list index.
    for (auto it = c.selected.rbegin(); it != c.selected.rend(); ++it)
        expected.removeAt(*it - 1);
    EXPECT_EQ(column(player(), DeckWindow::ColLocation), expected);
    EXPECT_EQ(player().ItemPlaying, c.playingAfter);
    const QTreeWidgetItem *next = player().row(player().ItemPlaying + 1);
    // When there is no row `ItemPlaying + 1`, as after deleting everything or with `ItemPlaying`
    // -1, the expected next song is the empty string.
    EXPECT_EQ(next ? next->text(DeckWindow::ColLocation) : QString(), QString(c.nextSong));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteSelectedTest,
    ::testing::Values(DeleteCase{"AbovePlaying", {2, 3}, 5, 3, "/music/song06.mp3"},
                      DeleteCase{"ThePlayingRow", {5}, 5, 4, "/music/song06.mp3"},
                      DeleteCase{"BelowPlaying", {6, 8}, 5, 5, "/music/song07.mp3"},
                      DeleteCase{"AroundPlaying", {1, 5, 8}, 5, 3, "/music/song06.mp3"},
                      DeleteCase{"Everything", {1, 2, 3, 4, 5, 6, 7, 8}, 5, 0, ""},
                      DeleteCase{"NothingSelected", {}, 5, 5, "/music/song06.mp3"},
                      DeleteCase{"NothingOnAir", {1, 2}, 0, 0, "/music/song03.mp3"},
                      DeleteCase{"AfterEmptyListMark", {1}, -1, -1, ""}),
    [](const ::testing::TestParamInfo<DeleteCase> &info) { return std::string(info.param.name); });

// Clearing empties the list and resets `ItemPlaying` to 0, but playback goes on with the same
// graph and status 1.
TEST_F(PlaylistEditingTest, ClearLeavesTheSongPlaying)
{
    addRows(player(), 3, 100);
    player().btnPlay_Click();
    ASSERT_EQ(player().CurrentStatus, 1);
    ASSERT_GE(player().ItemPlaying, 1);
    auto graph = currentGraph(player());
    ASSERT_TRUE(graph);

    player().mnuClear_Click();
    EXPECT_EQ(player().rowCount(), 0);
    EXPECT_EQ(player().ItemPlaying, 0);
    EXPECT_EQ(player().CurrentStatus, 1);
    EXPECT_EQ(currentGraph(player()), graph);
}

// Rows 1 and 2 selected beforehand are dropped. Row 4 ends selected alone and current, and the
// list's selection mode is back to what it was.
TEST_F(PlaylistEditingTest, ShowItemInPlaySelectsThePlayingRowAlone)
{
    addRows(player(), 6, 100);
    player().row(1)->setSelected(true);
    player().row(2)->setSelected(true);
    player().ItemPlaying = 4;
    const auto mode = player().lstClipList->selectionMode();

    player().mnuShowItemInPlay_Click();
    EXPECT_EQ(selectedRows(player()), std::set<int>({4}));
    EXPECT_EQ(player().lstClipList->currentItem(), player().row(4));
    EXPECT_EQ(player().lstClipList->selectionMode(), mode);
}

TEST_F(PlaylistEditingTest, ShowItemInPlayOutsideTheListChangesNothing)
{
    addRows(player(), 3, 100);
    // 0, -1 and 4 (past the three rows) name no row, so the selection and `ItemPlaying` are left
    // alone.
    for (const int16_t playing : {int16_t(0), int16_t(-1), int16_t(4)}) {
        player().row(2)->setSelected(true);
        player().ItemPlaying = playing;
        player().mnuShowItemInPlay_Click();
        EXPECT_EQ(selectedRows(player()), std::set<int>({2})) << playing;
        EXPECT_EQ(player().ItemPlaying, playing);
    }
}

struct ShuffleCase
{
    const char *name;
    int rows;
    int16_t playing;
};

void PrintTo(const ShuffleCase &c, std::ostream *os)
{
    *os << c.name;
}

class RandomOrderTest : public PlaylistEditingTest,
                        public ::testing::WithParamInterface<ShuffleCase>
{
};

// After shuffling, the rows are the same files, and each `ColAzar` key is a six-digit number from
// 1 to `rows`. The keys run in ascending order down the list. The song on air is still current and
// selected alone.
TEST_P(RandomOrderTest, KeysSortTheListAndTheSongOnAirStaysCurrent)
{
    const ShuffleCase &c = GetParam();
    QStringList paths = addRows(player(), c.rows, 100);
    player().ItemPlaying = c.playing;
    // Only a valid row has a path to follow; "PlayingBeyondList" (9 of 5) takes the empty branch.
    const QString onAir = c.playing >= 1 && c.playing <= c.rows ? paths[c.playing - 1] : QString();

    player().mnuRandomOrder_Click();

    ASSERT_EQ(player().rowCount(), c.rows);
    QStringList shuffled = column(player(), DeckWindow::ColLocation);
    QStringList sortedAfter = shuffled;
    sortedAfter.sort();
    paths.sort();
    EXPECT_EQ(sortedAfter, paths);

    const QStringList keys = column(player(), DeckWindow::ColAzar);
    const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
    for (const QString &key : keys) {
        EXPECT_TRUE(sixDigits.match(key).hasMatch()) << key.toStdString();
        EXPECT_GE(key.toInt(), 1);
        EXPECT_LE(key.toInt(), c.rows);
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));

    if (c.playing >= 1 && c.playing <= c.rows) {
        EXPECT_EQ(playingLocation(player()), onAir);
        EXPECT_EQ(selectedRows(player()), std::set<int>({player().ItemPlaying}));
    } else {
        // Nothing on air to follow: the value stays as it was.
        EXPECT_EQ(player().ItemPlaying, c.playing);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RandomOrderTest,
    ::testing::Values(ShuffleCase{"Empty", 0, 0}, ShuffleCase{"OneRow", 1, 1},
                      ShuffleCase{"ThreeRows", 3, 2}, ShuffleCase{"NothingOnAir", 12, 0},
                      ShuffleCase{"LastOnAir", 40, 40}, ShuffleCase{"FirstOnAir", 40, 1},
                      ShuffleCase{"PlayingBeyondList", 5, 9}),
    [](const ::testing::TestParamInfo<ShuffleCase> &info) { return std::string(info.param.name); });

TEST_F(PlaylistEditingTest, RandomOrderKeysComeFromTheDrawAndSetTheOrder)
{
    const QStringList paths = addRows(player(), 4, 100);
    player().ItemPlaying = 3;
    const std::vector<double> draws{0.9, 0.1, 0.6, 0.3};
    size_t next = 0;
    // Draws are served in row order. With 4 rows they give keys trunc(0.9*4+1)=4, trunc(1.4)=1,
    // trunc(3.4)=3 and trunc(2.2)=2, so sorting puts old rows 2, 4, 3, 1 on top and the row on air
    // (old row 3) stays at row 3. `at()` throws if more than four draws are taken.
    tunora::setRandomDraw([&] { return draws.at(next++); });

    player().mnuRandomOrder_Click();

    // Row i gets the key trunc(draw * 4 + 1), six digits; the list is sorted by key.
    EXPECT_EQ(column(player(), DeckWindow::ColAzar),
              QStringList({"000001", "000002", "000003", "000004"}));
    EXPECT_EQ(column(player(), DeckWindow::ColLocation),
              QStringList({paths[1], paths[3], paths[2], paths[0]}));
    EXPECT_EQ(player().ItemPlaying, 3);
    EXPECT_EQ(playingLocation(player()), paths[2]);
}

TEST_F(PlaylistEditingTest, RandomOrderActuallyShuffles)
{
    const QStringList paths = addRows(player(), 60, 100);
    player().mnuRandomOrder_Click();
    // 60 rows coming back in their old order is a 1 in 60! chance.
    EXPECT_NE(column(player(), DeckWindow::ColLocation), paths);
}

// Writes `texts[i]` into row `i + 1`; the list must have at least `texts.size()` rows.
void setColumn(DeckWindow &window, int col, const QStringList &texts)
{
    for (int i = 0; i < texts.size(); ++i)
        window.row(i + 1)->setText(col, texts[i]);
}

// `lstClipList_ColumnClick` takes the column index plus one. The sort direction flips on each
// click and is carried over when the column changes. song01 (artist Cc) must stay the row on air
// through every sort.
TEST_F(PlaylistEditingTest, ColumnClicksToggleOrderPerColumnAndFollowTheSongOnAir)
{
    addRows(player(), 4, 100);
    setColumn(player(), DeckWindow::ColArtist, {"Cc", "Aa", "Dd", "Bb"});
    setColumn(player(), DeckWindow::ColYear, {"1990", "1985", "2001", "1999"});
    player().ItemPlaying = 1; // song01: artist Cc, year 1990

    struct Step
    {
        int column;
        QStringList artists;
    };
    const Step steps[] = {
        {DeckWindow::ColArtist + 1, {"Aa", "Bb", "Cc", "Dd"}}, // new column: ascending
        {DeckWindow::ColArtist + 1, {"Dd", "Cc", "Bb", "Aa"}}, // same column: flips
        {DeckWindow::ColYear + 1, {"Dd", "Bb", "Cc", "Aa"}},   // new column keeps descending
        {DeckWindow::ColYear + 1, {"Aa", "Cc", "Bb", "Dd"}},   // flips back to ascending
    };
    for (const Step &step : steps) {
        player().lstClipList_ColumnClick(step.column);
        EXPECT_EQ(column(player(), DeckWindow::ColArtist), step.artists);
        EXPECT_EQ(playingLocation(player()), "/music/song01.mp3");
    }
}

// Sorted as text, "120" < "7" < "95", so song01 with "95" ends at row 3 and `ItemPlaying` follows
// it there.
TEST_F(PlaylistEditingTest, TotLengthSortsAsText)
{
    addRows(player(), 3, 100);
    setColumn(player(), DeckWindow::ColTotLength, {"95", "120", "7"});
    player().ItemPlaying = 1;
    player().lstClipList_ColumnClick(DeckWindow::ColTotLength + 1);
    EXPECT_EQ(column(player(), DeckWindow::ColTotLength), QStringList({"120", "7", "95"}));
    EXPECT_EQ(player().ItemPlaying, 3);
}

TEST_F(PlaylistEditingTest, ColumnSortWithNothingOnAirLeavesItemPlaying)
{
    addRows(player(), 3, 100);
    setColumn(player(), DeckWindow::ColTitle, {"c", "b", "a"});
    // Each click flips the sort, but `ItemPlaying` 0, -1 or 7 (past three rows) must come back
    // unchanged every time.
    for (const int16_t playing : {int16_t(0), int16_t(-1), int16_t(7)}) {
        player().ItemPlaying = playing;
        player().lstClipList_ColumnClick(1);
        EXPECT_EQ(player().ItemPlaying, playing);
    }
}

TEST_F(PlaylistEditingTest, HeaderClickReachesTheColumnHandler)
{
    addRows(player(), 3, 100);
    setColumn(player(), DeckWindow::ColArtist, {"b", "c", "a"});
    // The header emits the 0-based section, yet the artist column is sorted, so the signal reaches
    // the same handler that `ColumnClick` calls.
    emit player().lstClipList->header()->sectionClicked(DeckWindow::ColArtist);
    EXPECT_EQ(column(player(), DeckWindow::ColArtist), QStringList({"a", "b", "c"}));
}

TEST_F(PlaylistEditingTest, DoubleClickAndEnterPlayTheSelectedRow)
{
    addRows(player(), 4, 100);
    QWidget *viewport = player().lstClipList->viewport();

    player().row(3)->setSelected(true);
    // The double-click lands near the viewport's bottom edge, not on row 3, yet the selected row 3
    // is expected to start playing.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, viewport->height() - 2),
                    viewport->mapToGlobal(QPointF(5, viewport->height() - 2)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &dbl);
    EXPECT_EQ(player().ItemPlaying, 3);
    EXPECT_EQ(player().CurrentStatus, 1);

    player().lstClipList->clearSelection();
    player().lstClipList->setCurrentItem(player().row(2));
    // Escape plays nothing. Return then plays the current row 2 although no row is selected, and
    // Enter plays row 4 the same way.
    QTest::keyClick(player().lstClipList, Qt::Key_Escape);
    EXPECT_EQ(player().ItemPlaying, 3);
    QTest::keyClick(player().lstClipList, Qt::Key_Return);
    EXPECT_EQ(player().ItemPlaying, 2);

    player().lstClipList->clearSelection();
    player().lstClipList->setCurrentItem(player().row(4));
    QTest::keyClick(player().lstClipList, Qt::Key_Enter);
    EXPECT_EQ(player().ItemPlaying, 4);
}

TEST_F(PlaylistEditingTest, RightButtonOpensTheListMenuLeftDoesNot)
{
    addRows(player(), 2, 100);
    QWidget *viewport = player().lstClipList->viewport();
    const QPoint at(10, 10);

    // A left-button release leaves `mnuList` hidden; only the right button opens it.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    EXPECT_FALSE(player().mnuList->isVisible());

    QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
    EXPECT_TRUE(player().mnuList->isVisible());
    // Hidden again, so the open menu doesn't stay up into later tests.
    player().mnuList->hide();
}

TEST_F(PlaylistEditingTest, MouseMoveWithoutButtonEndsARowDrag)
{
    addRows(player(), 2, 100);
    QWidget *viewport = player().lstClipList->viewport();
    const QPointF at(10, 10);
    auto move = [&](Qt::MouseButtons buttons) {
        QMouseEvent event(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    };

    // A mouse move with a button still held keeps `Dragging` set, left or right; only a move with
    // no button held clears it.
    player().Dragging = 1;
    move(Qt::LeftButton);
    EXPECT_EQ(player().Dragging, 1);
    move(Qt::RightButton);
    EXPECT_EQ(player().Dragging, 1);
    move(Qt::NoButton);
    EXPECT_EQ(player().Dragging, 0);
}

// Deleting row 1 in the time-priority window moves its own `ItemPlaying` from 3 to 2. The music
// window's list and `ItemPlaying` stay as they were.
TEST_F(PlaylistEditingTest, TimePriorityWindowEditsItsOwnList)
{
    frmPlayer2 &window = windows->player2();
    addRows(player(), 3, 100);
    addRows(window, 3, 100);
    window.ItemPlaying = 3;
    player().ItemPlaying = 2;
    window.row(1)->setSelected(true);
    window.mnuDeleteSelectedItem_Click();
    EXPECT_EQ(window.ItemPlaying, 2);
    EXPECT_EQ(window.rowCount(), 2);
    EXPECT_EQ(player().ItemPlaying, 2);
    EXPECT_EQ(player().rowCount(), 3);
}

} // namespace
