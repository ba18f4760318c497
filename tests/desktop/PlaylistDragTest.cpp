#include "WindowFrames.h"
#include "XTestPointer.h"
#include "decks/DeckWindow.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "support/DeckFixture.h"
#include "support/DesktopSession.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using tunora::test::desktop;

// A list of texts as one line, for readable failures.
std::string joined(const QStringList &texts)
{
    return texts.join(QStringLiteral(" | ")).toStdString();
}

std::set<int> selectedRows(const DeckWindow &window)
{
    std::set<int> rows;
    for (int i = 1; i <= window.rowCount(); ++i) {
        if (window.row(i)->isSelected())
            rows.insert(i);
    }
    return rows;
}

// What a widget has received of the mouse and of drags.
class SeenEvents : public QObject
{
public:
    explicit SeenEvents(QWidget *widget) { widget->installEventFilter(this); }

    int presses = 0;
    int drops = 0;
    bool dragOverSeen = false;
    QPoint lastDragOver;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            ++presses;
            break;
        case QEvent::DragMove:
            dragOverSeen = true;
            lastDragOver = static_cast<QDragMoveEvent *>(event)->position().toPoint();
            break;
        case QEvent::Drop:
            ++drops;
            break;
        default:
            break;
        }
        return false;
    }
};

// Steps of the real pointer, each done and then waited for, driven by a timer: the timer
// keeps running while the window system's drag loop holds the program, which is where the
// steps after the drag start have to happen.
class PointerScript
{
public:
    explicit PointerScript(XTestPointer &pointer) : m_pointer(pointer) {}

    // Does act once and waits until `until` holds.
    void step(std::string what, std::function<void()> act, std::function<bool()> until)
    {
        m_steps.push_back({std::move(what), [act](int) { act(); }, std::move(until), false});
    }
    // Does act(0), and act(1), act(2)... again every few ticks, until `until` holds.
    void repeat(std::string what, std::function<void(int)> act, std::function<bool()> until)
    {
        m_steps.push_back({std::move(what), std::move(act), std::move(until), true});
    }

    // Runs the steps; false, with the step that never came about in failedStep(), when one
    // of them was not done within stepTimeoutMs. The button is let go after a failure.
    bool run(int stepTimeoutMs = 20000)
    {
        size_t index = 0;
        bool begun = false;
        bool finished = false;
        int ticks = 0;
        QElapsedTimer clock;
        QTimer timer;
        timer.setInterval(15);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (finished)
                return;
            Step &s = m_steps[index];
            if (!begun) {
                begun = true;
                ticks = 0;
                clock.start();
                s.act(0);
                return;
            }
            if (s.until()) {
                begun = false;
                if (++index == m_steps.size()) {
                    finished = true;
                    timer.stop();
                }
                return;
            }
            if (clock.elapsed() > stepTimeoutMs) {
                m_failed = s.what;
                finished = true;
                timer.stop();
                if (m_pointer.isPressed())
                    m_pointer.release();
                return;
            }
            if (s.repeats && ++ticks % 4 == 0)
                s.act(ticks / 4);
        });
        timer.start();
        // The wait can only end once the drag loop inside it has returned.
        const bool ended =
            QTest::qWaitFor([&] { return finished; }, int(m_steps.size()) * stepTimeoutMs + 10000);
        if (!ended && m_failed.empty())
            m_failed = "the script did not finish";
        return m_failed.empty();
    }

    std::string failedStep() const { return m_failed; }

private:
    struct Step
    {
        std::string what;
        std::function<void(int)> act;
        std::function<bool()> until;
        bool repeats;
    };

    XTestPointer &m_pointer;
    std::vector<Step> m_steps;
    std::string m_failed;
};

// Both deck windows on the desktop, side by side as the start lines them up, and the X
// server's pointer to drag with.
class PlaylistDragOnDesktop : public DeckFixture
{
protected:
    void SetUp() override
    {
        TUNORA_REQUIRE_DESKTOP();
        pointer = std::make_unique<XTestPointer>(desktop()->display());
        ASSERT_TRUE(pointer->isOpen()) << pointer->error().toStdString();
        music().show();
        inserts().show();
        ASSERT_TRUE(settled({&music(), &inserts()}));
    }

    frmPlayer &music() { return windows->player(); }
    frmPlayer2 &inserts() { return windows->player2(); }

    // True once every window is on the screen and the frames have kept their places for
    // a while: the window manager may still move them after they first show.
    static bool settled(const std::vector<const QWidget *> &all)
    {
        return !tunora::test::settledFrames(all, 20000).empty();
    }

    // A point in row n of the window's list, or in the empty space below the last row
    // for n == 0, in screen coordinates; dx moves it to the right within the row.
    static QPoint onRow(DeckWindow &window, int n, int dx = 0)
    {
        QWidget *viewport = window.lstClipList->viewport();
        QPoint local = viewport->rect().center();
        if (n > 0) {
            const QRect rect = window.lstClipList->visualItemRect(window.row(n));
            local = QPoint(rect.left() + 30 + dx, rect.center().y());
        } else if (window.rowCount() > 0) {
            const QRect last = window.lstClipList->visualItemRect(window.row(window.rowCount()));
            // Half-way down the empty space; the time-priority list is only a few rows high.
            local = QPoint(30 + dx, (last.bottom() + viewport->height()) / 2);
            EXPECT_GT(local.y(), last.bottom() + 3)
                << "no empty space below the last row of " << window.windowTitle().toStdString();
        }
        const QPoint global = viewport->mapToGlobal(local);
        EXPECT_TRUE(viewport->rect().contains(local))
            << "row " << n << " is not in sight in " << window.windowTitle().toStdString();
        EXPECT_EQ(QApplication::widgetAt(global), viewport)
            << "the point for row " << n << " of " << window.windowTitle().toStdString()
            << " is covered";
        return global;
    }

    // Drags the selected rows of source, pressed at row pressRow, with the real pointer
    // and drops them on row dropRow (0: below the last row) of target. duringDrag runs
    // once the drag is under way, before the pointer leaves the source row; the drop row
    // is found after it. Fails the test and returns false when a step never came about.
    bool dragRows(DeckWindow &source, int pressRow, DeckWindow &target, int dropRow,
                  const std::function<void()> &duringDrag = {})
    {
        SeenEvents sourceSeen(source.lstClipList->viewport());
        SeenEvents targetSeen(target.lstClipList->viewport());
        const QPoint start = onRow(source, pressRow);
        QPoint drop;
        source.Dragging = 0;

        PointerScript script(*pointer);
        script.step(
            "the pointer rests on the row to drag", [&] { pointer->moveTo(start); },
            [&] { return QCursor::pos() == start; });
        script.step(
            "the list takes the button press", [&] { pointer->press(); },
            [&] { return sourceSeen.presses > 0; });
        // A few small moves along the row, as a hand would make, until the list has begun
        // its drag; then small shakes where the moves stop.
        script.repeat(
            "the list begins a drag",
            [&](int k) {
                pointer->moveTo(
                    onRow(source, pressRow, 6 * std::min(k + 1, 12) + (k >= 12 ? k % 2 : 0)));
            },
            [&] { return source.Dragging == 1; });
        if (duringDrag)
            script.step("the list is changed during the drag", duringDrag, [] { return true; });
        script.repeat(
            "the target list marks the drop point",
            [&](int k) {
                if (k == 0)
                    drop = onRow(target, dropRow);
                pointer->moveTo(drop + QPoint(k % 2, 0));
            },
            [&] {
                const QPoint local = target.lstClipList->viewport()->mapFromGlobal(drop);
                if (!targetSeen.dragOverSeen ||
                    (targetSeen.lastDragOver - local).manhattanLength() > 1)
                    return false;
                // The selection is the drop mark: the row under the pointer alone, or none
                // below the last row.
                return dropRow > 0 ? selectedRows(target) == std::set<int>{dropRow}
                                   : selectedRows(target).empty();
            });
        script.step(
            "the target list takes the drop", [&] { pointer->release(); },
            [&] { return targetSeen.drops > 0; });
        if (!script.run()) {
            ADD_FAILURE() << "the drag stopped before: " << script.failedStep();
            return false;
        }
        return true;
    }

    // Selects exactly the given rows.
    static void select(DeckWindow &window, const std::set<int> &rows)
    {
        window.lstClipList->clearSelection();
        for (int r : rows)
            window.row(r)->setSelected(true);
    }

    static QStringList names(const DeckWindow &window)
    {
        return column(window, DeckWindow::ColTitle);
    }

    std::unique_ptr<XTestPointer> pointer;
};

struct MoveCase
{
    const char *name;
    std::set<int> dragged; // pressed at the first of them
    int dropOnRow;
    int16_t playingBefore;
    QStringList expected;
    int16_t playingAfter;
};

void PrintTo(const MoveCase &c, std::ostream *os)
{
    *os << c.name;
}

class MoveWithTheMouse : public PlaylistDragOnDesktop,
                         public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(MoveWithTheMouse, MovesTheRowsAndFollowsTheSongOnAir)
{
    const MoveCase &c = GetParam();
    const QStringList paths = addRows(music(), 6, 100);
    const QString onAir = paths[c.playingBefore - 1];
    music().ItemPlaying = c.playingBefore;
    music().lblTotal->setText(QStringLiteral("01:35"));
    select(music(), c.dragged);

    ASSERT_TRUE(dragRows(music(), *c.dragged.begin(), music(), c.dropOnRow));

    EXPECT_EQ(joined(names(music())), joined(c.expected));
    EXPECT_EQ(music().ItemPlaying, c.playingAfter);
    ASSERT_GE(music().ItemPlaying, 1);
    EXPECT_EQ(music().row(music().ItemPlaying)->text(DeckWindow::ColLocation), onAir);
    EXPECT_EQ(music().row(music().ItemPlaying)->text(DeckWindow::ColLength), "01:35");
    EXPECT_EQ(selectedRows(music()), std::set<int>{c.playingAfter});
    EXPECT_EQ(music().Dragging, 0);
    EXPECT_TRUE(music().DragPlayingFile.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveWithTheMouse,
    ::testing::Values(MoveCase{"RowTwoOnAirOnRowFive",
                               {2},
                               5,
                               2,
                               {"song01", "song03", "song04", "song05", "song02", "song06"},
                               5},
                      MoveCase{"RowFiveOnRowTwoAboveTheSongOnAir",
                               {5},
                               2,
                               3,
                               {"song01", "song05", "song02", "song03", "song04", "song06"},
                               4},
                      MoveCase{"RowsTwoAndFourOnRowSixPastTheSongOnAir",
                               {2, 4},
                               6,
                               5,
                               {"song01", "song03", "song05", "song06", "song02", "song04"},
                               3}),
    [](const ::testing::TestParamInfo<MoveCase> &info) { return std::string(info.param.name); });

struct OtherWindowCase
{
    const char *name;
    std::set<int> dragged; // of the music window's 4 rows, pressed at the first of them
    int targetRows;        // "/music/songNN.mp3" from 1, as in the music window
    int dropOnRow;         // 0: below the last row
    int16_t playingBefore; // in the time-priority window
    QStringList expected;  // of the time-priority window, by title
    int16_t playingAfter;
};

void PrintTo(const OtherWindowCase &c, std::ostream *os)
{
    *os << c.name;
}

class DragToTheOtherWindow : public PlaylistDragOnDesktop,
                             public ::testing::WithParamInterface<OtherWindowCase>
{
};

TEST_P(DragToTheOtherWindow, CopiesTheRowsThereAndLeavesTheSource)
{
    const OtherWindowCase &c = GetParam();
    for (int i = 1; i <= c.targetRows; ++i)
        addRow(inserts(), QStringLiteral("/ads/ad%1.mp3").arg(i), 30);
    inserts().ItemPlaying = c.playingBefore;
    const QStringList paths = addRows(music(), 4, 100);
    music().ItemPlaying = 2;
    select(music(), c.dragged);

    ASSERT_TRUE(dragRows(music(), *c.dragged.begin(), inserts(), c.dropOnRow));

    EXPECT_EQ(joined(names(inserts())), joined(c.expected));
    EXPECT_EQ(inserts().ItemPlaying, c.playingAfter);
    EXPECT_EQ(joined(column(music(), DeckWindow::ColLocation)), joined(paths));
    EXPECT_EQ(music().ItemPlaying, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DragToTheOtherWindow,
    ::testing::Values(
        OtherWindowCase{"TwoRowsOnAnEmptyList", {1, 3}, 0, 0, 0, {"song01", "song03"}, 0},
        OtherWindowCase{"TwoRowsOnRowTwoAboveTheSongOnAir",
                        {2, 4},
                        3,
                        2,
                        2,
                        {"ad1", "song02", "song04", "ad2", "ad3"},
                        4},
        OtherWindowCase{"ARowBelowTheLastRow", {3}, 3, 0, 1, {"ad1", "ad2", "ad3", "song03"}, 1}),
    [](const ::testing::TestParamInfo<OtherWindowCase> &info) {
        return std::string(info.param.name);
    });

TEST_F(PlaylistDragOnDesktop, ADragThatEndedInTheOtherWindowRemovesNoRowAtALaterDrop)
{
    const QStringList paths = addRows(music(), 4, 100);
    addRow(inserts(), QStringLiteral("/ads/ad1.mp3"), 30);
    addRow(inserts(), QStringLiteral("/ads/ad2.mp3"), 30);
    select(music(), {2});
    ASSERT_TRUE(dragRows(music(), 2, inserts(), 0));
    // Ended elsewhere: the music list still counts its drag as under way.
    ASSERT_EQ(music().Dragging, 1);

    // Back again, over the music list only while the button is down.
    select(inserts(), {1});
    ASSERT_TRUE(dragRows(inserts(), 1, music(), 3));

    EXPECT_EQ(joined(column(music(), DeckWindow::ColLocation)),
              joined({paths[0], paths[1], QStringLiteral("/ads/ad1.mp3"), paths[2], paths[3]}));
    EXPECT_EQ(joined(names(inserts())), "ad1 | ad2 | song02");
}

struct ChangeCase
{
    const char *name;
    std::function<void(frmPlayer &)> change;
};

void PrintTo(const ChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class ListChangedDuringTheDrag : public PlaylistDragOnDesktop,
                                 public ::testing::WithParamInterface<ChangeCase>
{
};

TEST_P(ListChangedDuringTheDrag, LosesNoRow)
{
    const QStringList paths = addRows(music(), 5, 100);
    select(music(), {2});
    QStringList before;

    ASSERT_TRUE(dragRows(music(), 2, music(), 4, [&] {
        GetParam().change(music());
        before = column(music(), DeckWindow::ColLocation);
    }));

    // Nothing is removed; the dragged file comes in as a new row at the drop row.
    ASSERT_EQ(before.size(), 5);
    before.insert(3, paths[1]);
    EXPECT_EQ(joined(column(music(), DeckWindow::ColLocation)), joined(before));
    EXPECT_EQ(music().Dragging, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListChangedDuringTheDrag,
    ::testing::Values(
        // Title order backwards, then sorted again: every row moves.
        ChangeCase{"Sorted",
                   [](frmPlayer &w) {
                       for (int i = 1; i <= 5; ++i)
                           w.row(i)->setText(DeckWindow::ColTitle,
                                             QStringLiteral("t%1").arg(9 - i));
                       w.lstClipList_ColumnClick(1);
                   }},
        ChangeCase{"Reshuffled", [](frmPlayer &w) { w.mnuRandomOrder_Click(); }},
        // As a timing event loads a new playlist.
        ChangeCase{"ClearedAndReloaded",
                   [](frmPlayer &w) {
                       w.mnuClear_Click();
                       for (int i = 1; i <= 5; ++i)
                           w.OpenFile(QStringLiteral("/other/new%1.mp3").arg(i), false, 0);
                   }}),
    [](const ::testing::TestParamInfo<ChangeCase> &info) { return std::string(info.param.name); });

// A window of another program that offers files the way a file manager does: as a move
// when the target allows it.
class FileManagerWindow : public QWidget
{
public:
    explicit FileManagerWindow(QList<QUrl> urls) : m_urls(std::move(urls))
    {
        setWindowTitle(QStringLiteral("Files"));
        setGeometry(900, 100, 110, 110);
    }

    bool dragBegun = false;
    bool dragEnded = false;
    Qt::DropAction result = Qt::IgnoreAction;

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *data = new QMimeData;
        data->setUrls(m_urls);
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        dragBegun = true;
        result = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        dragEnded = true;
    }

private:
    QList<QUrl> m_urls;
};

TEST_F(PlaylistDragOnDesktop, AFileManagersDropIsACopyOfLocalFilesOnly)
{
    addRows(music(), 3, 100);
    FileManagerWindow files({QUrl(QStringLiteral("http://example.invalid/a.mp3")),
                             QUrl::fromLocalFile(QStringLiteral("/home/op/b.mp3")),
                             QUrl(QStringLiteral("smb://host/share/c.mp3"))});
    files.show();
    ASSERT_TRUE(settled({&music(), &inserts(), &files}));
    const QPoint start = files.mapToGlobal(files.rect().center());
    ASSERT_EQ(QApplication::widgetAt(start), &files) << "the file window is covered";
    SeenEvents listSeen(music().lstClipList->viewport());
    QPoint drop;

    PointerScript script(*pointer);
    script.step(
        "the pointer rests on the file window", [&] { pointer->moveTo(start); },
        [&] { return QCursor::pos() == start; });
    script.step(
        "the file window begins its drag", [&] { pointer->press(); },
        [&] { return files.dragBegun; });
    script.repeat(
        "the list marks row 2",
        [&](int k) {
            if (k == 0)
                drop = onRow(music(), 2);
            pointer->moveTo(drop + QPoint(k % 2, 0));
        },
        [&] { return listSeen.dragOverSeen && selectedRows(music()) == std::set<int>{2}; });
    script.step(
        "the list takes the drop", [&] { pointer->release(); }, [&] { return listSeen.drops > 0; });
    ASSERT_TRUE(script.run()) << "the drag stopped before: " << script.failedStep();
    ASSERT_TRUE(QTest::qWaitFor([&] { return files.dragEnded; }, 20000));

    EXPECT_EQ(files.result, Qt::CopyAction) << "the file manager would delete the files";
    EXPECT_EQ(joined(names(music())), "song01 | b | song02 | song03");
}

} // namespace
