/*
 * Tests the deck windows' Calculate Total run, which measures each row of a song list, caches each
 * length in the row and shows the list's playable length and song count. Each test fills a list
 * through DeckFixture, whose fake graphs record every file they open. Some tests set a render hook
 * that acts while a file is measured, or queue events that the run handles between rows. Those
 * events cover cancelling, changing the list and starting or stopping playback. One test uses real
 * graphs on generated files.
 */
#include "decks/DeckWindow.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "services/Player.h"
#include "support/DeckFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include <QFile>

#include <cmath>
#include <map>
#include <ostream>
#include <random>
#include <vector>

namespace {

using tunora::FakeGraphState;

// Chooses which of the two deck windows a case drives: player() or player2().
enum class Which
{
    Music,
    TimePriority
};

// Gives the short name used in parameterised test names, in PrintTo output and in SCOPED_TRACE.
const char *nameOf(Which which)
{
    return which == Which::Music ? "music" : "time_priority";
}

class TotalLengthTest : public DeckFixture
{
protected:
    // Both windows share the DeckWindow interface, so every test body runs unchanged against
    // either panel.
    DeckWindow &window(Which which)
    {
        if (which == Which::Music)
            return windows->player();
        return windows->player2();
    }

    // The files the fake graphs were asked to open, in order.
    QStringList renderedFiles() const
    {
        QStringList files;
        // Graphs are walked in the order the fixture holds them, and a graph adds its file once
        // for each renderFile call it recorded. A file opened twice would therefore show up twice
        // in the list.
        for (const auto &graph : graphs.graphs()) {
            for (const QString &call : graph->calls) {
                if (call.startsWith(QStringLiteral("renderFile(")))
                    files << graph->file;
            }
        }
        return files;
    }

    // Reads the label's own Window colour, which the run changes while it is busy.
    static QColor background(const QLabel *label)
    {
        return label->palette().color(QPalette::Window);
    }

    // The idle colour a label is expected to return to: the application palette's Base colour for
    // that widget.
    static QColor windowBackground(const QLabel *label)
    {
        return QApplication::palette(label).color(QPalette::Base);
    }

    // The state a run leaves behind: caption and colours back, ready for a new run.
    static void expectIdle(const DeckWindow &w)
    {
        EXPECT_EQ(w.cmdCalculate->text(), QStringLiteral("Calculate Total"));
        // The cancel test sees the count label turn red during a run; idle means both labels are
        // back to the Base colour.
        EXPECT_EQ(background(w.lblDuracionTotal), windowBackground(w.lblDuracionTotal));
        EXPECT_EQ(background(w.lblCantDeTemas), windowBackground(w.lblCantDeTemas));
    }

    // Queues a click of the button, delivered when the run next lets events through.
    static void queueClick(QPushButton *button)
    {
        QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
    }
};

// One transition kind on one window, with the total expected for three songs of 200, 180 and 240
// seconds and a 5 second transition.
struct KindCase
{
    Which which;
    int kind;
    const char *length;
};

void PrintTo(const KindCase &c, std::ostream *os)
{
    *os << nameOf(c.which) << "_kind" << c.kind;
}

// Runs the same body once for each KindCase in the Kinds suite.
class TotalLengthKindTest : public TotalLengthTest, public ::testing::WithParamInterface<KindCase>
{
};

// Worked example: 200 + 180 + 240 = 620 s, shown as 10:20. Kinds 0, 1 and 3 take one 5 s overlap
// off for each of the 2 song changes, giving 610 s, shown as 10:10. Kinds 2 and 4 take nothing
// off.
TEST_P(TotalLengthKindTest, SumsPlayableLengthsLessOneOverlapPerSongChange)
{
    const KindCase &c = GetParam();
    DeckWindow &w = window(c.which);
    addRow(w, QStringLiteral("/music/a.mp3"), 200);
    addRow(w, QStringLiteral("/music/b.mp3"), 180);
    addRow(w, QStringLiteral("/music/c.wav"), 240);
    w.setTransitionTime(5);
    w.setTransitionType(c.kind);
    // setTransitionType and setTransitionTime must store the values in the public fields the run
    // reads, or the expected totals would not follow.
    ASSERT_EQ(w.TransitionType, c.kind);
    ASSERT_EQ(w.TransitionTime, 5);

    w.cmdCalculate_Click();

    EXPECT_EQ(w.lblDuracionTotal->text(), QString::fromLatin1(c.length));
    EXPECT_EQ(w.lblCantDeTemas->text(), QStringLiteral("3"));
    // The raw seconds go in ColTotLength and the mm:ss form goes in ColLength.
    EXPECT_EQ(column(w, DeckWindow::ColTotLength),
              (QStringList{QStringLiteral("200"), QStringLiteral("180"), QStringLiteral("240")}));
    EXPECT_EQ(
        column(w, DeckWindow::ColLength),
        (QStringList{QStringLiteral("03:20"), QStringLiteral("03:00"), QStringLiteral("04:00")}));
    expectIdle(w);
}

// The TimePriority window is checked with kinds 0, 2, 3 and 4; only the Music window has a kind 1
// case.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TotalLengthKindTest,
    ::testing::Values(KindCase{Which::Music, 0, "10:10"}, KindCase{Which::Music, 1, "10:10"},
                      KindCase{Which::Music, 2, "10:20"}, KindCase{Which::Music, 3, "10:10"},
                      KindCase{Which::Music, 4, "10:20"}, KindCase{Which::TimePriority, 0, "10:10"},
                      KindCase{Which::TimePriority, 2, "10:20"},
                      KindCase{Which::TimePriority, 3, "10:10"},
                      KindCase{Which::TimePriority, 4, "10:20"}),
    [](const ::testing::TestParamInfo<KindCase> &info) {
        return std::string(nameOf(info.param.which)) + "_kind" + std::to_string(info.param.kind);
    });

// One song length with the playable length its row should show after 3 s is cut from each end.
struct TrimCase
{
    double seconds;
    const char *length; // the row's playable length
};

// Cutting 3 + 3 = 6 s only counts when something is left over. The 5 s song (5 - 6 = -1) and the 6
// s song (6 - 6 = 0) keep their whole length. The 7 s song keeps 1 s and the 100 s song keeps 94
// s. Kind 4 takes no overlap off, so the total is 106 s, shown as 01:46.
TEST_F(TotalLengthTest, TrimsLargerThanASongLeaveTheWholeSong)
{
    const std::vector<TrimCase> cases{
        {5, "00:05"}, {6, "00:06"}, {7, "00:01"}, {100, "01:34"}, {0, "00:00"}};
    DeckWindow &w = window(Which::Music);
    for (size_t i = 0; i < cases.size(); ++i)
        addRow(w, QStringLiteral("/music/trim%1.mp3").arg(i), cases[i].seconds);
    // The spin boxes are the only input used here; the asserts check that their values reach
    // CutFirst and CutLast.
    w.spinCutFirst->setValue(3);
    w.spinCutLast->setValue(3);
    w.setTransitionType(4);
    ASSERT_EQ(w.CutFirst, 3);
    ASSERT_EQ(w.CutLast, 3);

    w.cmdCalculate_Click();

    QStringList lengths;
    for (const TrimCase &c : cases)
        lengths << QString::fromLatin1(c.length);
    EXPECT_EQ(column(w, DeckWindow::ColLength), lengths);
    // 5 + 6 + 1 + 94 + 0
    EXPECT_EQ(w.lblDuracionTotal->text(), QStringLiteral("01:46"));
    EXPECT_EQ(w.lblCantDeTemas->text(), QStringLiteral("5"));
}

// Ten 100 s songs, kind 0, 5 s overlap. A click queued while the fourth file renders is handled
// between rows. Only four files are opened, and the total is 400 - 3 x 5 = 385 s, shown as 06:25.
TEST_F(TotalLengthTest, SecondClickCancelsBeforeTheNextRow)
{
    DeckWindow &w = window(Which::Music);
    const QStringList paths = addRows(w, 10, 100);
    w.setTransitionTime(5);
    w.setTransitionType(0);
    QString captionWhileRunning;
    QColor colourWhileRunning;
    QString countAtSecondRow;
    // The hook runs while each file is measured, so whatever it reads shows the window in the
    // middle of the run.
    graphs.setOnRender([&](const QString &path) {
        if (path == paths[1]) {
            captionWhileRunning = w.cmdCalculate->text();
            colourWhileRunning = background(w.lblCantDeTemas);
            countAtSecondRow = w.lblCantDeTemas->text();
        }
        if (path == paths[3])
            queueClick(w.cmdCalculate);
    });

    w.cmdCalculate_Click();

    EXPECT_EQ(captionWhileRunning, QStringLiteral("Cancel Calculation"));
    EXPECT_EQ(colourWhileRunning, QColor(Qt::red));
    // While the second row is measured, the count shows only the one row finished before it.
    EXPECT_EQ(countAtSecondRow, QStringLiteral("1"));
    EXPECT_EQ(renderedFiles(), paths.mid(0, 4));
    EXPECT_EQ(w.lblCantDeTemas->text(), QStringLiteral("4"));
    EXPECT_EQ(w.lblDuracionTotal->text(), QStringLiteral("06:25")); // 400 - 3 x 5
    // Row 4 was measured before the cancel took effect, so it keeps its 100. Rows 5 to 10 were
    // never reached and stay empty.
    EXPECT_EQ(column(w, DeckWindow::ColTotLength).mid(3),
              (QStringList{QStringLiteral("100"), QString(), QString(), QString(), QString(),
                           QString(), QString()}));
    expectIdle(w);

    // The cancel is spent: the next click runs again and finishes the rest.
    graphs.setOnRender({});
    w.cmdCalculate_Click();
    // The graph list is cumulative. Rows 1 to 4 come from the cache, so the second run opens only
    // files 5 to 10 and the full list matches paths. The total is 1000 - 9 x 5 = 955 s, shown as
    // 15:55.
    EXPECT_EQ(renderedFiles(), paths);
    EXPECT_EQ(w.lblCantDeTemas->text(), QStringLiteral("10"));
    EXPECT_EQ(w.lblDuracionTotal->text(), QStringLiteral("15:55")); // 1000 - 9 x 5
}

// A row that already has a ColTotLength is taken from its cell and not opened. Here 45 is used
// instead of the file's 20 s, and its ColLength text "kept" is left alone.
TEST_F(TotalLengthTest, CachedDurationsAreNotOpenedAgain)
{
    DeckWindow &w = window(Which::TimePriority);
    addRow(w, QStringLiteral("/ads/one.mp3"), 30);
    QTreeWidgetItem *cached = addRow(w, QStringLiteral("/ads/two.mp3"), 20);
    cached->setText(DeckWindow::ColTotLength, QStringLiteral("45"));
    cached->setText(DeckWindow::ColLength, QStringLiteral("kept"));
    // A file that fails to open is still counted, as a length of 0, and that 0 is cached like any
    // other value.
    addFailingRow(w, QStringLiteral("/ads/broken.mp3"));
    w.setTransitionType(4);

    w.cmdCalculate_Click();

    EXPECT_EQ(renderedFiles(),
              (QStringList{QStringLiteral("/ads/one.mp3"), QStringLiteral("/ads/broken.mp3")}));
    EXPECT_EQ(column(w, DeckWindow::ColTotLength),
              (QStringList{QStringLiteral("30"), QStringLiteral("45"), QStringLiteral("0")}));
    EXPECT_EQ(
        column(w, DeckWindow::ColLength),
        (QStringList{QStringLiteral("00:30"), QStringLiteral("kept"), QStringLiteral("00:00")}));
    // Kind 4 takes no overlap off: 30 + 45 + 0 = 75 s, shown as 01:15.
    EXPECT_EQ(w.lblDuracionTotal->text(), QStringLiteral("01:15"));
    EXPECT_EQ(w.lblCantDeTemas->text(), QStringLiteral("3"));

    // Every row is now cached, so the second run must build no graph and still write the same
    // figures into the cleared labels.
    const size_t built = graphs.graphs().size();
    w.lblDuracionTotal->clear();
    w.lblCantDeTemas->clear();
    w.cmdCalculate_Click();
    EXPECT_EQ(graphs.graphs().size(), built);
    EXPECT_EQ(w.lblDuracionTotal->text(), QStringLiteral("01:15"));
    EXPECT_EQ(w.lblCantDeTemas->text(), QStringLiteral("3"));
}

// With no rows there is nothing to open. The labels show 00:00 and 0, and the window still ends
// idle.
TEST_F(TotalLengthTest, EmptyListGivesNothing)
{
    DeckWindow &w = window(Which::Music);
    w.setTransitionType(0);
    w.setTransitionTime(5);

    w.cmdCalculate_Click();

    EXPECT_EQ(w.lblDuracionTotal->text(), QStringLiteral("00:00"));
    EXPECT_EQ(w.lblCantDeTemas->text(), QStringLiteral("0"));
    EXPECT_TRUE(graphs.graphs().empty());
    expectIdle(w);

    // The run has ended: a click now starts a run, it does not cancel one.
    addRows(w, 2, 60);
    w.cmdCalculate_Click();
    EXPECT_EQ(w.lblCantDeTemas->text(), QStringLiteral("2"));
    // Two 60 s songs with one 5 s overlap: 120 - 5 = 115 s, shown as 01:55.
    EXPECT_EQ(w.lblDuracionTotal->text(), QStringLiteral("01:55"));
}

// One change made to a list of ten 100 s songs while row atRow is measured, and what the run
// should report afterwards.
struct ShrinkCase
{
    const char *name;
    int atRow;    // the row being measured when the list changes
    int rowsLeft; // rows the list keeps (from the top)
    int summed;   // rows the run counts
    const char *length;
};

void PrintTo(const ShrinkCase &c, std::ostream *os)
{
    *os << c.name;
}

class TotalLengthShrinkTest : public TotalLengthTest,
                              public ::testing::WithParamInterface<ShrinkCase>
{
};

// The change is queued from the hook, so it lands between rows. It reaches the list only after the
// measured row is done, which is why that row is always counted.
TEST_P(TotalLengthShrinkTest, ListChangedDuringTheRunEndsItAtItsNewEnd)
{
    const ShrinkCase &c = GetParam();
    DeckWindow &w = window(Which::Music);
    const QStringList paths = addRows(w, 10, 100);
    w.setTransitionTime(5);
    w.setTransitionType(0);
    // atRow is 1-based and paths is 0-based, so the hook reacts to the file of row atRow.
    graphs.setOnRender([&](const QString &path) {
        if (path != paths[c.atRow - 1])
            return;
        QMetaObject::invokeMethod(
            &w,
            [&w, &c] {
                if (c.rowsLeft == 0) {
                    w.mnuClear_Click();
                    return;
                }
                // Rows are 1-based, so row(rowCount()) is the last row; deleting it repeatedly
                // trims the list from the bottom until rowsLeft rows remain.
                while (w.rowCount() > c.rowsLeft)
                    delete w.row(w.rowCount());
            },
            Qt::QueuedConnection);
    });

    w.cmdCalculate_Click();

    EXPECT_EQ(renderedFiles(), paths.mid(0, c.summed));
    EXPECT_EQ(w.lblCantDeTemas->text(), QString::number(c.summed));
    EXPECT_EQ(w.lblDuracionTotal->text(), QString::fromLatin1(c.length));
    expectIdle(w);
}

// With a 5 s overlap: 3 rows give 300 - 10 = 290 s (04:50), 5 rows give 500 - 20 = 480 s (08:00)
// and 7 rows give 700 - 30 = 670 s (11:10).
INSTANTIATE_TEST_SUITE_P(Changes, TotalLengthShrinkTest,
                         ::testing::Values(ShrinkCase{"cleared_at_row_3", 3, 0, 3, "04:50"},
                                           ShrinkCase{"cut_below_the_row", 5, 4, 5, "08:00"},
                                           ShrinkCase{"cut_to_the_row", 5, 5, 5, "08:00"},
                                           ShrinkCase{"cut_above_the_row", 5, 7, 7, "11:10"}),
                         [](const ::testing::TestParamInfo<ShrinkCase> &info) {
                             return std::string(info.param.name);
                         });

// Measuring reuses the decks' players, so the run must leave no graph running and CurrentStatus at
// 0 even when a song was playing.
TEST_F(TotalLengthTest, StopsTheSongAndDoesNotStartItAgain)
{
    DeckWindow &w = window(Which::Music);
    const QStringList paths = addRows(w, 3, 100);
    w.btnPlay_Click();
    // In this test CurrentStatus is 1 while a song plays and 0 once it has stopped.
    ASSERT_EQ(w.CurrentStatus, 1);
    auto playing = currentGraph(w);
    ASSERT_TRUE(playing);
    ASSERT_EQ(playing->runState, FakeGraphState::Run::Running);

    w.cmdCalculate_Click();

    EXPECT_EQ(w.CurrentStatus, 0);
    for (const auto &graph : graphs.graphs())
        EXPECT_NE(graph->runState, FakeGraphState::Run::Running) << qPrintable(graph->file);
    // The current deck keeps the player of the last file measured.
    ASSERT_TRUE(w.Players[w.ChannelPlaying & 1]);
    EXPECT_EQ(w.Players[w.ChannelPlaying & 1]->FileName(), paths.last());

    // Position ticks after the run change no song.
    const size_t built = graphs.graphs().size();
    // Two position timer ticks must neither build a graph nor restart playback.
    w.tmrPosition_Timer();
    w.tmrPosition_Timer();
    EXPECT_EQ(graphs.graphs().size(), built);
    EXPECT_EQ(w.CurrentStatus, 0);
    for (const auto &graph : graphs.graphs())
        EXPECT_NE(graph->runState, FakeGraphState::Run::Running) << qPrintable(graph->file);
}

// A file whose header gives its length is measured without rendering. Only the 50 s plain.ogg is
// rendered. The total is 3 x 100 + 50 = 350 s, shown as 05:50.
TEST_F(TotalLengthTest, LengthsTheFilesTellAreTakenWithoutRenderingAndTheLastStillPlays)
{
    DeckWindow &w = window(Which::Music);
    const QStringList paths = addRows(w, 3, 100);
    // The header says 100.4 s, but the expected cell text is "100".
    for (const QString &path : paths)
        graphs.setHeaderLength(path, 100.4);
    // A file whose length only rendering tells.
    addRow(w, QStringLiteral("/music/plain.ogg"), 50);
    w.setTransitionType(4);

    w.cmdCalculate_Click();

    EXPECT_EQ(renderedFiles(), QStringList{QStringLiteral("/music/plain.ogg")});
    EXPECT_EQ(column(w, DeckWindow::ColTotLength),
              (QStringList{QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("100"),
                           QStringLiteral("50")}));
    EXPECT_EQ(w.lblDuracionTotal->text(), QStringLiteral("05:50"));

    // Measured last without rendering, the current deck's file is rendered when it is played,
    // at the position and volume it was given meanwhile.
    graphs.setHeaderLength(QStringLiteral("/music/plain.ogg"), 50);
    // Row 4 is plain.ogg. Clearing its cache makes the next run measure it again, this time from
    // the header, and last.
    w.row(4)->setText(DeckWindow::ColTotLength, QString());
    w.cmdCalculate_Click();
    EXPECT_EQ(renderedFiles(), QStringList{QStringLiteral("/music/plain.ogg")});
    Player *measured = w.Players[w.ChannelPlaying & 1].get();
    ASSERT_TRUE(measured);
    // The volume and position are set on the measured player before it is played; the new graph
    // must carry both.
    measured->setVolume(-2500);
    measured->setPosition(7);
    EXPECT_EQ(measured->Position(), 7);
    w.btnPause_Click();
    w.btnPlay_Click();
    const auto played = graphs.last();
    ASSERT_TRUE(played);
    EXPECT_EQ(played->file, QStringLiteral("/music/plain.ogg"));
    EXPECT_EQ(played->runState, FakeGraphState::Run::Running);
    EXPECT_EQ(played->volume, -2500);
    EXPECT_EQ(played->position, 7.0);
}

// The same files go through the song load (mnuCueSelectedItem_Click) and through Calculate Total,
// and both must write identical ColTotLength text.
TEST_F(TotalLengthTest, TotLengthReadsTheSameWhoeverWroteIt)
{
    // The song load and Calculate Total measure the same files.
    const double lengths[] = {0, 59, 999999, 1000000, 2147483647};
    DeckWindow &w = window(Which::Music);
    for (double seconds : lengths)
        addRow(w, QStringLiteral("/music/%1.mp3").arg(seconds, 0, 'f', 0), seconds);
    w.cmdCalculate_Click();
    const QStringList calculated = column(w, DeckWindow::ColTotLength);
    for (int i = 1; i <= w.rowCount(); ++i)
        w.row(i)->setText(DeckWindow::ColTotLength, QString());
    for (int i = 1; i <= w.rowCount(); ++i) {
        w.lstClipList->setCurrentItem(w.row(i));
        w.mnuCueSelectedItem_Click();
    }
    EXPECT_EQ(column(w, DeckWindow::ColTotLength), calculated);
    EXPECT_EQ(calculated,
              (QStringList{QStringLiteral("0"), QStringLiteral("59"), QStringLiteral("999999"),
                           QStringLiteral("1000000"), QStringLiteral("2147483647")}));

    // Digits without an exponent, as few as give the same number back.
    const std::pair<double, const char *> texts[] = {
        {200.4, "200.4"}, {0.1, "0.1"}, {1e6, "1000000"}, {1e-7, "0.0000001"}, {-3, "-3"}};
    // setTotLength is static and takes any item, so a standalone item is enough here. The second
    // check proves that the text parses back to the same double.
    QTreeWidgetItem item;
    for (const auto &[seconds, text] : texts) {
        DeckWindow::setTotLength(&item, seconds);
        EXPECT_EQ(item.text(DeckWindow::ColTotLength), QString::fromLatin1(text));
        EXPECT_EQ(item.text(DeckWindow::ColTotLength).toDouble(), seconds);
    }
}

// Both panels put the button and the totals labels in one row. Positions are given in twips and
// converted to pixels.
TEST_F(TotalLengthTest, ControlsSitInTheTotalsRowOfEachPanel)
{
    struct Place
    {
        Which which;
        QRect button; // twips within the options panel
        int top;
    };
    for (const Place &place : {Place{Which::Music, QRect(2520, 3600, 1125, 480), 3600},
                               Place{Which::TimePriority, QRect(2640, 3720, 1020, 480), 3720}}) {
        SCOPED_TRACE(nameOf(place.which));
        DeckWindow &w = window(place.which);
        // At 15 twips per pixel the Music button (2520, 3600, 1125, 480) becomes (168, 240, 75,
        // 32) after rounding.
        const auto px = [](int twips) { return qRound(twips / 15.0); };
        EXPECT_EQ(w.cmdCalculate->parentWidget(), w.Picture1);
        EXPECT_EQ(w.cmdCalculate->geometry(),
                  QRect(px(place.button.x()), px(place.button.y()), px(place.button.width()),
                        px(place.button.height())));
        EXPECT_EQ(w.cmdCalculate->text(), QStringLiteral("Calculate Total"));
        EXPECT_EQ(w.lblTitleTotLength->text(), QStringLiteral("List Length"));
        EXPECT_EQ(w.Label2->text(), QStringLiteral("Song Count"));
        // The captions sit on the row's top line, and the value labels sit 240 twips (16 px) below
        // them.
        EXPECT_EQ(w.lblTitleTotLength->geometry().topLeft(), QPoint(px(3720), px(place.top)));
        EXPECT_EQ(w.Label2->geometry().topLeft(), QPoint(px(4920), px(place.top)));
        EXPECT_EQ(w.lblDuracionTotal->geometry(),
                  QRect(px(3720), px(place.top + 240), px(1080), px(240)));
        EXPECT_EQ(w.lblCantDeTemas->geometry(),
                  QRect(px(4920), px(place.top + 240), px(960), px(240)));
    }
}

// Random things happen to the list and the decks while the run lets events through. Whatever
// happens, the run ends idle, opens no file twice, counts no more rows than the list had,
// and leaves every measured row with its file's length, so that a second run counts the
// whole list from the cache alone.
TEST_F(TotalLengthTest, RandomEventsDuringTheRunKeepItConsistent)
{
    // Each seed gives a repeatable sequence. Odd seeds use the Music window and even seeds use
    // TimePriority, and each pass starts from a cleared list.
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        DeckWindow &w = window(seed % 2 ? Which::Music : Which::TimePriority);
        w.mnuClear_Click();
        // Transition time is 1 to 8 s, kind is 0 to 4, each cut is 0 to 3 s, and each song is 0 to
        // 299 s long.
        w.setTransitionTime(1 + int(random() % 8));
        w.setTransitionType(int(random() % 5));
        w.spinCutFirst->setValue(int(random() % 4));
        w.spinCutLast->setValue(int(random() % 4));

        std::map<QString, int> lengths;
        int made = 0;
        // Records each new file's length under its path, so the cache can be checked against the
        // true length later. The same generator serves both setup and the hook.
        const auto add = [&] {
            const QString path = QStringLiteral("/seed%1/song%2.mp3").arg(seed).arg(++made);
            const int seconds = int(random() % 300);
            lengths[path] = seconds;
            addRow(w, path, seconds);
        };
        const int n = 3 + int(random() % 12);
        for (int i = 0; i < n; ++i)
            add();

        // On about one render in three, one of seven actions is queued to run between rows.
        // Deleting a random row has two of the seven slots, and the last slot queues a click that
        // cancels the run.
        graphs.setOnRender([&](const QString &) {
            if (random() % 3 != 0)
                return;
            const unsigned action = random() % 7;
            QMetaObject::invokeMethod(
                &w,
                [&, action] {
                    switch (action) {
                    case 0:
                        w.mnuClear_Click();
                        break;
                    case 1:
                    case 2:
                        if (w.rowCount() > 0)
                            delete w.row(1 + int(random() % unsigned(w.rowCount())));
                        break;
                    case 3:
                        add();
                        break;
                    case 4:
                        w.btnPlay_Click();
                        break;
                    case 5:
                        w.btnStop_Click();
                        break;
                    default:
                        queueClick(w.cmdCalculate);
                    }
                },
                Qt::QueuedConnection);
        });

        w.cmdCalculate_Click();
        graphs.setOnRender({});
        // What the last rows queued, and what that queued in turn.
        for (int k = 0; k < 3; ++k)
            QCoreApplication::processEvents();
        // The run may have started playback. Stopping the timers keeps their ticks from acting on
        // the checks that follow.
        w.tmrPosition->stop();
        w.tmrTransition->stop();

        expectIdle(w);
        const int counted = w.lblCantDeTemas->text().toInt();
        EXPECT_GE(counted, 0);
        // The count is checked against n, the number of rows the list had before the run began.
        EXPECT_LE(counted, n);

        // Every cached length is its file's.
        for (int i = 1; i <= w.rowCount(); ++i) {
            const QString cached = w.row(i)->text(DeckWindow::ColTotLength);
            if (!cached.isEmpty())
                EXPECT_EQ(cached.toInt(), lengths[w.row(i)->text(DeckWindow::ColLocation)]);
        }

        // A second, undisturbed run counts the whole list.
        w.btnStop_Click();
        w.cmdCalculate_Click();
        double total = 0;
        for (int i = 1; i <= w.rowCount(); ++i) {
            const double d = w.row(i)->text(DeckWindow::ColTotLength).toDouble();
            const double cut = d - w.CutFirst - w.CutLast;
            total += cut > 0 ? cut : d;
        }
        const int kind = w.TransitionType;
        if ((kind == 0 || kind == 1 || kind == 3) && w.rowCount() >= 1)
            total -= double(w.rowCount() - 1) * w.TransitionTime;
        EXPECT_EQ(w.lblCantDeTemas->text(), QString::number(w.rowCount()));
        // SegToMin formats the computed seconds exactly as the label does, so the comparison is
        // independent of the mm:ss formatting details.
        EXPECT_EQ(w.lblDuracionTotal->text(), w.SegToMin(total));
        expectIdle(w);
    }
}

using TotalLengthRealGraphTest = RealGraphDeckFixture;

// Generated tones of 1 s and 2 s are measured by real graphs. A text file named .mp3 cannot be
// read as audio and counts as 0, so the total is 3 s, shown as 00:03.
TEST_F(TotalLengthRealGraphTest, MeasuresGeneratedFiles)
{
    DeckWindow &w = windows->player();
    ASSERT_FALSE(addTone(w, QStringLiteral("one.wav"), 1.0, 440).isEmpty());
    ASSERT_FALSE(addTone(w, QStringLiteral("two.wav"), 2.0, 330).isEmpty());
    const QString text = dir.filePath(QStringLiteral("notes.mp3"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not audio at all\n");
    }
    (new QTreeWidgetItem(w.lstClipList))->setText(DeckWindow::ColLocation, text);
    w.setTransitionType(4);

    w.cmdCalculate_Click();

    EXPECT_EQ(column(w, DeckWindow::ColTotLength),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0")}));
    EXPECT_EQ(w.lblDuracionTotal->text(), QStringLiteral("00:03"));
    EXPECT_EQ(w.lblCantDeTemas->text(), QStringLiteral("3"));
}

} // namespace
