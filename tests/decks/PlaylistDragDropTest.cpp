/*
 * Exercises drag and drop in the music window (`music()`) and the time-priority window
 * (`inserts()`), both of which are driven through `DeckWindow`'s list handlers. Drops come from
 * two places. `filesData` builds URL mime data, as from a file explorer. `startDrag` selects rows
 * and calls `lstClipList_OLEStartDrag`, which fills the data and records the drag on the window
 * (`Dragging`, `DragRows`, `DragPlayingFile`). `lstClipList_OLEDragDrop` then consumes it. Its
 * third argument is passed true here only for a drop of a drag started in that same window. Rows
 * are numbered from 1 throughout, and row order is checked through column texts.
 */
#include "decks/DeckWindow.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "support/DeckFixture.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QSet>
#include <QTreeWidget>
#include <QUrl>

#include <functional>
#include <memory>
#include <set>

namespace {

// Returns the 1-based numbers of the selected rows, scanning `row(1)` to `row(rowCount())`; an
// empty list gives an empty set.
std::set<int> selectedRows(const DeckWindow &window)
{
    std::set<int> rows;
    for (int i = 1; i <= window.rowCount(); ++i) {
        if (window.row(i)->isSelected())
            rows.insert(i);
    }
    return rows;
}

std::unique_ptr<QMimeData> filesData(const QStringList &paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// Shared fixture for the drag tests; every helper takes the window explicitly, so the same steps
// work on either deck.
class PlaylistDragDropTest : public DeckFixture
{
protected:
    frmPlayer &music() { return windows->player(); }
    // The time-priority window, which keeps its own list separate from the music window's.
    frmPlayer2 &inserts() { return windows->player2(); }

    // A point inside row n of the window's list, or below the last row for n == 0.
    static QPoint pointOnRow(DeckWindow &window, int n)
    {
        // The centre of the row's visual rectangle, so the point falls inside row n rather than on
        // a border shared with its neighbour.
        if (n > 0)
            return window.lstClipList->visualItemRect(window.row(n)).center();
        // With no rows, (5, 1) sits at the top of the empty viewport; otherwise y moves to 5
        // pixels under the last row's bottom, e.g. bottom 80 gives y 85.
        QPoint below(5, 1);
        if (window.rowCount() > 0)
            below.setY(window.lstClipList->visualItemRect(window.row(window.rowCount())).bottom() +
                       5);
        return below;
    }

    // Selects exactly the given rows and starts a drag in the window's list.
    std::unique_ptr<QMimeData> startDrag(DeckWindow &window, const std::set<int> &rows)
    {
        // Clears the selection first, so rows left selected by an earlier step never join the
        // drag.
        window.lstClipList->clearSelection();
        for (int r : rows)
            window.row(r)->setSelected(true);
        auto data = std::make_unique<QMimeData>();
        // Fills `data` with the selected files and also records the drag on the window itself,
        // which a later drop on that window reads.
        window.lstClipList_OLEStartDrag(*data);
        return data;
    }

    QStringList names(const DeckWindow &window) { return column(window, DeckWindow::ColTitle); }
};

// Rows 4 and 2 are selected but their URLs come top-down, so `paths[1]` precedes `paths[3]`.
// `DragRows` is checked as `rowCount() + 1` entries: a leading zero, the dragged rows ascending,
// then zeros. `DragPlayingFile` holds the file of row `ItemPlaying`, here row 3, so `paths[2]`.
TEST_F(PlaylistDragDropTest, DragCarriesSelectedRowsTopDownAndRecordsThem)
{
    const QStringList paths = addRows(music(), 5, 100);
    music().ItemPlaying = 3;
    const auto data = startDrag(music(), {4, 2});

    ASSERT_EQ(data->urls().size(), 2);
    EXPECT_EQ(data->urls()[0].toLocalFile(), paths[1]);
    EXPECT_EQ(data->urls()[1].toLocalFile(), paths[3]);
    EXPECT_EQ(music().Dragging, 1);
    EXPECT_EQ(music().DragRows, QVector<int16_t>({0, 2, 4, 0, 0, 0}));
    EXPECT_EQ(music().DragPlayingFile, paths[2]);
}

// One drop from outside the list: the list's size, the row under the pointer, and `ItemPlaying`
// before and after.
struct OutsideDropCase
{
    const char *name;
    int rows;
    int dropOnRow; // 0: below the last row
    int16_t playingBefore;
    QStringList expected;
    int16_t playingAfter;
};

// Lets GoogleTest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const OutsideDropCase &c, std::ostream *os)
{
    *os << c.name;
}

class OutsideDropTest : public PlaylistDragDropTest,
                        public ::testing::WithParamInterface<OutsideDropCase>
{
};

// Example "OnRowThree": 6 rows, drop on row 3. "a" and "b" go in as rows 3 and 4, so the song on
// air at row 4 moves down by the two new rows to row 6. Dropped below the last row they are
// appended and row 2 stays 2.
TEST_P(OutsideDropTest, InsertsAtTheRowUnderThePointerAndKeepsTheSongOnAir)
{
    const OutsideDropCase &c = GetParam();
    addRows(music(), c.rows, 100);
    music().ItemPlaying = c.playingBefore;

    // False marks a drop not started in this list, so nothing is removed; the titles "a" and "b"
    // are the file names without extension.
    music().lstClipList_OLEDragDrop(*filesData({"/new/a.mp3", "/new/b.mp3"}),
                                    pointOnRow(music(), c.dropOnRow), false);

    EXPECT_EQ(names(music()), c.expected);
    EXPECT_EQ(music().ItemPlaying, c.playingAfter);
}

// The lambda names each instance after its case, so failures read as e.g.
// `Cases/OutsideDropTest.OnRowThree`.
INSTANTIATE_TEST_SUITE_P(Cases, OutsideDropTest,
                         ::testing::Values(OutsideDropCase{"EmptyList", 0, 0, 0, {"a", "b"}, 0},
                                           OutsideDropCase{"BelowLastRow",
                                                           6,
                                                           0,
                                                           2,
                                                           {"song01", "song02", "song03", "song04",
                                                            "song05", "song06", "a", "b"},
                                                           2},
                                           OutsideDropCase{"OnRowThree",
                                                           6,
                                                           3,
                                                           4,
                                                           {"song01", "song02", "a", "b", "song03",
                                                            "song04", "song05", "song06"},
                                                           6}),
                         [](const ::testing::TestParamInfo<OutsideDropCase> &info) {
                             return std::string(info.param.name);
                         });

struct MoveCase
{
    const char *name;
    std::set<int> dragged;
    int dropOnRow;
    QStringList expected;
};

void PrintTo(const MoveCase &c, std::ostream *os)
{
    *os << c.name;
}

class MoveTest : public PlaylistDragDropTest, public ::testing::WithParamInterface<MoveCase>
{
};

// The dragged rows are removed and then inserted at the drop row counted in the shortened list,
// clipped to its end. "RowFiveOnRowTwo": removing song05 leaves five rows, and song05 goes in at
// row 2. "RowsTwoAndFourOnRowSix": four rows remain, so row 6 is past the end and both rows are
// appended.
TEST_P(MoveTest, RemovesTheDraggedRowsAndInsertsThemAtTheDropRow)
{
    const MoveCase &c = GetParam();
    addRows(music(), 6, 100);
    const auto data = startDrag(music(), c.dragged);

    music().lstClipList_OLEDragDrop(*data, pointOnRow(music(), c.dropOnRow), true);

    EXPECT_EQ(names(music()), c.expected);
    // A completed drop resets the drag state that `startDrag` recorded.
    EXPECT_EQ(music().Dragging, 0);
    EXPECT_TRUE(music().DragPlayingFile.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveTest,
    ::testing::Values(MoveCase{"RowTwoOnRowFive",
                               {2},
                               5,
                               {"song01", "song03", "song04", "song05", "song02", "song06"}},
                      MoveCase{"RowFiveOnRowTwo",
                               {5},
                               2,
                               {"song01", "song05", "song02", "song03", "song04", "song06"}},
                      MoveCase{"RowsTwoAndFourOnRowSix",
                               {2, 4},
                               6,
                               {"song01", "song03", "song05", "song06", "song02", "song04"}},
                      MoveCase{"RowOnItself",
                               {3},
                               3,
                               {"song01", "song02", "song03", "song04", "song05", "song06"}}),
    [](const ::testing::TestParamInfo<MoveCase> &info) { return std::string(info.param.name); });

// A dropped row is built again from its file. Its `ColLength`, `ColAzar` and `ColTotLength` come
// back empty (row 3), except on the row on air (row 2), which takes its length from `lblTotal`,
// here "01:35".
TEST_F(PlaylistDragDropTest, RowDroppedOnItselfIsBuiltAgainExceptTheLengthOfTheSongOnAir)
{
    addRows(music(), 4, 100);
    for (int i = 1; i <= 4; ++i) {
        music().row(i)->setText(DeckWindow::ColLength, "01:40");
        music().row(i)->setText(DeckWindow::ColAzar, "000007");
        music().row(i)->setText(DeckWindow::ColTotLength, "100");
    }
    music().ItemPlaying = 2;
    music().lblTotal->setText("01:35");

    // Two separate drags, each dropping a row back onto its own place, so the order stays
    // unchanged and only the rebuilt cells differ.
    for (int r : {3, 2}) {
        const auto data = startDrag(music(), {r});
        music().lstClipList_OLEDragDrop(*data, pointOnRow(music(), r), true);
    }

    EXPECT_EQ(column(music(), DeckWindow::ColLength), QStringList({"01:40", "01:35", "", "01:40"}));
    EXPECT_EQ(column(music(), DeckWindow::ColAzar), QStringList({"000007", "", "", "000007"}));
    EXPECT_EQ(column(music(), DeckWindow::ColTotLength), QStringList({"100", "", "", "100"}));
    EXPECT_EQ(music().ItemPlaying, 2);
}

// Rows 2 and 3 move with row 2 on air; four rows remain, so the drop on row 6 appends them.
// `ItemPlaying` follows song02 to row 5, and only that row is left selected, not both moved rows.
TEST_F(PlaylistDragDropTest, MovingTheSongOnAirKeepsItOnAirSelectedAlone)
{
    const QStringList paths = addRows(music(), 6, 100);
    music().ItemPlaying = 2;
    const auto data = startDrag(music(), {2, 3});

    // Dropped on row 6, cut back to the end of the four rows left.
    music().lstClipList_OLEDragDrop(*data, pointOnRow(music(), 6), true);

    EXPECT_EQ(names(music()),
              QStringList({"song01", "song04", "song05", "song06", "song02", "song03"}));
    EXPECT_EQ(music().ItemPlaying, 5);
    EXPECT_EQ(music().row(5)->text(DeckWindow::ColLocation), paths[1]);
    EXPECT_EQ(selectedRows(music()), std::set<int>({5}));
}

// When two rows hold the file on air, the upper one becomes current after a move. Here song02's
// original row ends at row 1 and its copy at row 4.
TEST_F(PlaylistDragDropTest, TheUpperOfTwoRowsWithTheSongOnAirBecomesCurrent)
{
    addRows(music(), 4, 100);
    addRow(music(), "/music/song02.mp3", 100); // row 5 holds the same file as row 2
    music().ItemPlaying = 5;
    const auto data = startDrag(music(), {1});

    music().lstClipList_OLEDragDrop(*data, pointOnRow(music(), 0), true);

    EXPECT_EQ(music().ItemPlaying, 1);
    EXPECT_EQ(music().row(1)->text(DeckWindow::ColLocation), "/music/song02.mp3");
}

TEST_F(PlaylistDragDropTest, AMoveWithNoSongOnAirLeavesItemPlaying)
{
    // `ItemPlaying` 0 and -1 both mean nothing is on air. In each pass the list is cleared, then
    // the move is checked, and `ItemPlaying` is expected back unchanged.
    for (int16_t playing : {int16_t(0), int16_t(-1)}) {
        music().mnuClear_Click();
        addRows(music(), 4, 100);
        music().ItemPlaying = playing;
        const auto data = startDrag(music(), {4});
        music().lstClipList_OLEDragDrop(*data, pointOnRow(music(), 1), true);
        EXPECT_EQ(names(music()), QStringList({"song04", "song01", "song02", "song03"}));
        EXPECT_EQ(music().ItemPlaying, playing);
    }
}

TEST_F(PlaylistDragDropTest, PlaylistDroppedWithAMediaFileAppendsItsEntriesAndPlacesTheFile)
{
    addRows(music(), 3, 100);
    const QString list = dir.filePath("drop.m3u");
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An m3u playlist with one path per line, written with CRLF line endings.
    file.write("/lists/x.mp3\r\n/lists/y.mp3\r\n");
    file.close();

    music().lstClipList_OLEDragDrop(*filesData({list, "/new/a.mp3"}), pointOnRow(music(), 2),
                                    false);

    // The playlist's entries go to the end; the file after it to the drop row + 1.
    EXPECT_EQ(names(music()), QStringList({"song01", "song02", "a", "song03", "x", "y"}));
}

// The drop into the other window is passed false, so `inserts()` appends copies of rows 1 and 3
// after its own two rows. The music window keeps all its rows.
TEST_F(PlaylistDragDropTest, RowsDraggedToTheOtherWindowAreAddedThereAndStayHere)
{
    const QStringList paths = addRows(music(), 3, 100);
    addRows(inserts(), 2, 30);
    const auto data = startDrag(music(), {1, 3});

    inserts().lstClipList_OLEDragDrop(*data, pointOnRow(inserts(), 0), false);

    EXPECT_EQ(column(inserts(), DeckWindow::ColLocation),
              QStringList({"/music/song01.mp3", "/music/song02.mp3", paths[0], paths[2]}));
    EXPECT_EQ(column(music(), DeckWindow::ColLocation), paths);
}

TEST_F(PlaylistDragDropTest, ADragThatEndedElsewhereNeverDeletesRowsOnALaterDrop)
{
    addRows(music(), 5, 100);
    // The returned data is dropped at once, leaving the window's drag state set.
    startDrag(music(), {1, 2}); // dropped on another program: Dragging stays 1

    // A later outside drop must only append, even though `Dragging` is still set from the
    // abandoned drag.
    music().lstClipList_OLEDragDrop(*filesData({"/new/a.mp3", "/new/b.mp3"}),
                                    pointOnRow(music(), 0), false);

    EXPECT_EQ(names(music()),
              QStringList({"song01", "song02", "song03", "song04", "song05", "a", "b"}));
}

// Between the drag start and the drop, the list is sorted, shuffled or cleared and reloaded. The
// test expects the drop to remove nothing and to append the dragged file as a new row.
TEST_F(PlaylistDragDropTest, AListThatChangedDuringTheDragLosesNoRow)
{
    struct Change
    {
        const char *name;
        // Takes the fixture as a parameter for a uniform signature; the "reloaded" change reaches
        // `addRows` through the captured `this` instead.
        std::function<void(DeckFixture &, frmPlayer &)> apply;
    };
    const std::vector<Change> changes{
        {"sorted", [](DeckFixture &, frmPlayer &w) { w.lstClipList_ColumnClick(1); }},
        {"reshuffled", [](DeckFixture &, frmPlayer &w) { w.mnuRandomOrder_Click(); }},
        {"reloaded",
         [this](DeckFixture &, frmPlayer &w) {
             w.mnuClear_Click();
             addRows(w, 5, 100);
         }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        music().mnuClear_Click();
        const QStringList paths = addRows(music(), 5, 100);
        const auto data = startDrag(music(), {2});
        change.apply(*this, music());
        // Snapshot taken after the change, so the expected list is the changed order plus the
        // dragged path at the end.
        QStringList before = column(music(), DeckWindow::ColLocation);

        music().lstClipList_OLEDragDrop(*data, pointOnRow(music(), 0), true);

        // Nothing is removed; the dragged file comes in as a new row.
        before << paths[1];
        EXPECT_EQ(column(music(), DeckWindow::ColLocation), before);
        EXPECT_EQ(music().Dragging, 0);
    }
}

TEST_F(PlaylistDragDropTest, OnlyLocalFilesAreTakenFromADrop)
{
    QMimeData data;
    data.setUrls({QUrl("http://example.invalid/a.mp3"), QUrl::fromLocalFile("/new/b.mp3"),
                  QUrl("smb://host/share/c.mp3")});

    music().lstClipList_OLEDragDrop(data, QPoint(5, 5), false);

    EXPECT_EQ(column(music(), DeckWindow::ColLocation), QStringList({"/new/b.mp3"}));
}

// Hovering over a row replaces the selection with that row alone; hovering below the last row
// clears the selection.
TEST_F(PlaylistDragDropTest, DragOverSelectsTheRowUnderThePointerAndBelowDeselects)
{
    addRows(music(), 4, 100);
    music().row(1)->setSelected(true);
    music().row(2)->setSelected(true);

    music().lstClipList_OLEDragOver(pointOnRow(music(), 3));
    EXPECT_EQ(selectedRows(music()), std::set<int>({3}));

    music().lstClipList_OLEDragOver(pointOnRow(music(), 0));
    EXPECT_EQ(selectedRows(music()), std::set<int>());
}

// Goes through real Qt events on the viewport instead of calling the handler. Move and copy are
// both offered, yet the accepted drop reports `CopyAction`, so a source would keep its files.
TEST_F(PlaylistDragDropTest, ADropThroughTheListReportsACopyToItsSource)
{
    addRows(music(), 2, 100);
    const auto data = filesData({"/new/a.mp3"});
    QWidget *viewport = music().lstClipList->viewport();
    QDropEvent drop(QPointF(pointOnRow(music(), 0)), Qt::MoveAction | Qt::CopyAction, data.get(),
                    Qt::LeftButton, Qt::NoModifier);

    // The drag-enter goes to the viewport before the drop, as it does in a real drag.
    QDragEnterEvent enter(QPoint(pointOnRow(music(), 0)), Qt::MoveAction | Qt::CopyAction,
                          data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QApplication::sendEvent(viewport, &drop);

    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_EQ(names(music()), QStringList({"song01", "song02", "a"}));
}

// Both windows must show the same hint on their list.
TEST_F(PlaylistDragDropTest, BothListsCarryTheDropToolTip)
{
    for (DeckWindow *window :
         {static_cast<DeckWindow *>(&music()), static_cast<DeckWindow *>(&inserts())})
        EXPECT_EQ(window->lstClipList->toolTip(),
                  "Drag and drop mp3 files from your explorer window here");
}

// A drag held while the song changes: the song on air when the drop comes is the one that
// stays current, with its own length, and the next hand-over goes on from it.
TEST_F(PlaylistDragDropTest, ADragHeldAcrossAHandOverKeepsTheSongOnAirAtTheDrop)
{
    frmPlayer &w = music();
    // Songs song01 to song05 with lengths 110, 120, 130, 140 and 150 seconds.
    for (int i = 1; i <= 5; ++i)
        addRow(w, QStringLiteral("/music/song%1.mp3").arg(i, 2, 10, QLatin1Char('0')),
               100 + 10 * i);
    // With `TransitionTime` 5, the ticks at 105, 115 and 125 each fall 5 before the playing song's
    // length (110, 120, 130).
    w.TransitionTime = 5;
    w.btnPlay_Click();
    tickAt(w, 105); // song02 takes over
    tickAt(w, 0);
    ASSERT_EQ(w.ItemPlaying, 2);
    const auto data = startDrag(w, {4});

    tickAt(w, 115); // song03 takes over while the drag is held
    tickAt(w, 0);
    ASSERT_EQ(w.ItemPlaying, 3);
    // "02:10" is 130 seconds, song03's length, shown while it is on air.
    ASSERT_EQ(w.lblTotal->text(), "02:10");
    // Row 4 (song04) goes to row 1, which pushes song03 down from row 3 to row 4.
    w.lstClipList_OLEDragDrop(*data, pointOnRow(w, 1), true);

    EXPECT_EQ(names(w), QStringList({"song04", "song01", "song02", "song03", "song05"}));
    EXPECT_EQ(w.ItemPlaying, 4);
    // song01 and song02 keep their played lengths, song03 gets `lblTotal`'s "02:10", and the
    // rebuilt song04 and unplayed song05 are empty.
    EXPECT_EQ(column(w, DeckWindow::ColLength), QStringList({"", "01:50", "02:00", "02:10", ""}));
    EXPECT_EQ(selectedRows(w), std::set<int>({4}));

    tickAt(w, 125);
    // The next hand-over plays the row after the new `ItemPlaying`, so song05 rather than the row
    // after song03's old place.
    EXPECT_EQ(currentGraph(w)->file, "/music/song05.mp3");
}

// A move case with rows given by `Location` text, so empty and playlist rows can be set up
// directly.
struct KeptRowsCase
{
    const char *name;
    QStringList rows; // "Location" texts; "list" stands for a playlist file that exists
    std::set<int> dragged;
    int dropOnRow; // 0: below the last row
    QStringList expected;
};

void PrintTo(const KeptRowsCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeptRowsTest : public PlaylistDragDropTest, public ::testing::WithParamInterface<KeptRowsCase>
{
};

// A move never loses or doubles a row: not one whose "Location" is empty (an empty playlist
// line makes one), nor one that names a playlist, which stays a row.
TEST_P(KeptRowsTest, AMoveKeepsEveryRowOnce)
{
    // Each case runs in both windows, one after the other, each window loading its own copy of the
    // rows.
    const KeptRowsCase &c = GetParam();
    // Named so that reading it in the time-priority window would tick "Play Ads Over Music".
    const QString list = dir.filePath("mo-other.m3u");
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("/lists/x.mp3\r\n/lists/y.mp3\r\n");
    file.close();
    // Swaps the "list" placeholder for the real playlist path, both in the rows to add and in the
    // expected result.
    auto located = [&list](QStringList paths) {
        for (QString &path : paths)
            if (path == "list")
                path = list;
        return paths;
    };
    for (DeckWindow *w :
         {static_cast<DeckWindow *>(&music()), static_cast<DeckWindow *>(&inserts())}) {
        SCOPED_TRACE(w == &music() ? "music" : "time priority");
        for (const QString &path : located(c.rows))
            w->AddFileToList(path, 0, w->lstClipList);
        const auto data = startDrag(*w, c.dragged);
        w->lstClipList_OLEDragDrop(*data, pointOnRow(*w, c.dropOnRow), true);
        EXPECT_EQ(column(*w, DeckWindow::ColLocation), located(c.expected));
    }
    // Loading a playlist row in the time-priority window must not tick `chkPlayOverMusic`,
    // whatever the file is called.
    EXPECT_FALSE(inserts().chkPlayOverMusic->isChecked());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptRowsTest,
    ::testing::Values(
        KeptRowsCase{"EmptyRowTwoAndRowFourOnRowOne",
                     {"/m/song01.mp3", "", "/m/song03.mp3", "/m/song04.mp3", "/m/song05.mp3"},
                     {2, 4},
                     1,
                     {"", "/m/song04.mp3", "/m/song01.mp3", "/m/song03.mp3", "/m/song05.mp3"}},
        KeptRowsCase{"EmptyRowBelowTheLastRow",
                     {"", "/m/song02.mp3", "/m/song03.mp3"},
                     {1, 3},
                     0,
                     {"/m/song02.mp3", "", "/m/song03.mp3"}},
        KeptRowsCase{"TwoEmptyRowsOnTheLastRow",
                     {"/m/song01.mp3", "", "", "/m/song04.mp3"},
                     {2, 3},
                     4,
                     {"/m/song01.mp3", "/m/song04.mp3", "", ""}},
        KeptRowsCase{"PlaylistRowOnRowOne",
                     {"/m/song01.mp3", "list", "/m/song03.mp3"},
                     {2},
                     1,
                     {"list", "/m/song01.mp3", "/m/song03.mp3"}}),
    [](const ::testing::TestParamInfo<KeptRowsCase> &info) {
        return std::string(info.param.name);
    });

// A drag near the list's lower or upper edge scrolls the list, as the list does by itself,
// so that rows out of view can be reached; a drag in the middle scrolls nothing. The view's
// scroll timer is run by hand.
TEST_F(PlaylistDragDropTest, ADragNearTheListsEdgesScrollsIt)
{
    frmPlayer &w = music();
    // 300 rows, so the list overflows the viewport and the vertical scroll bar gets a range.
    addRows(w, 300, 100);
    // Showing the window and laying out the items gives the viewport a real size, so the scroll
    // range and edge zones exist.
    w.show();
    QTreeWidget *list = w.lstClipList;
    list->doItemsLayout();
    QScrollBar *bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QWidget *viewport = list->viewport();
    const auto data = filesData({"/new/a.mp3"});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);

    // The list's timers are read from the event dispatcher, so the test can find the ones the drag
    // starts and fire them itself.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    auto timers = [&] {
        QSet<int> ids;
        for (const auto &timer : dispatcher->registeredTimers(list))
            ids << timer.timerId;
        return ids;
    };
    // Timers already present are set aside, so only those the drag started are fired.
    const QSet<int> before = timers();
    // Runs each timer that the drag has started, as the event loop would.
    auto runTimers = [&](int times) {
        // The set difference gives the timers started since the drag-enter; each one is sent
        // `times` timer events.
        for (int id : timers() - before) {
            for (int i = 0; i < times; ++i) {
                QTimerEvent tick(id);
                QApplication::sendEvent(list, &tick);
            }
        }
    };
    auto dragOver = [&](const QPoint &at, int ticks) {
        // Puts the cursor at the same point as the move event, so anything reading the pointer's
        // position agrees with the event.
        QCursor::setPos(viewport->mapToGlobal(at));
        QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        EXPECT_TRUE(move.isAccepted());
        EXPECT_EQ(move.dropAction(), Qt::CopyAction);
        runTimers(ticks);
    };
    const int x = viewport->width() / 2;
    // In the middle, five timer rounds leave the list unscrolled, and the hover selects one row.
    dragOver(QPoint(x, viewport->height() / 2), 5);
    EXPECT_EQ(bar->value(), 0);
    const std::set<int> middle = selectedRows(w);
    EXPECT_EQ(middle.size(), 1u);

    // Three pixels from the lower edge, five rounds scroll the list down.
    dragOver(QPoint(x, viewport->height() - 3), 5);
    const int down = bar->value();
    EXPECT_GT(down, 0);

    // Near the top edge, two rounds scroll back up, but not all the way to 0.
    dragOver(QPoint(x, 3), 2);
    const int up = bar->value();
    EXPECT_LT(up, down);
    EXPECT_GT(up, 0);

    // The drop lands where the pointer is, and nothing keeps scrolling after it.
    QDropEvent drop(QPointF(x, 3), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // The drop adds exactly one row, to 301.
    EXPECT_EQ(w.rowCount(), 301);
    runTimers(3);
    // Timers fired after the drop move nothing, so any scrolling stopped with the drop.
    EXPECT_EQ(bar->value(), up);
}

} // namespace
