/*
 * Tests the timing window's event list. It covers when a row falls due against the fixture's clock
 * and the preload, and how the clock and the rows follow the 12- and 24-hour formats. It also
 * covers what adding, deleting, saving and opening event lists do. Most rows are aimed at
 * NoTarget, so firing only selects the row, and selectedTimes shows which rows fell due. Saved
 * files hold one time;path;target line per event, each ending in CRLF, sorted by time. Failed
 * opens, saves and timing events keep the list, and the tests check the status bar or the
 * fixture's messages for what was reported.
 */
#include "TimingFixture.h"

#include "support/FileSizeLimit.h"

#include "platform/settingsstore/SettingsStore.h"
#include "timing/FileChooser.h"
#include "timing/TimeFormat.h"
#include "timing/frmEvent.h"
#include "timing/frmOptions.h"
#include "timing/frmTiming.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <random>

namespace {

using frmTimingTest = TimingFixture;

// A target that no window answers to, so a due row is only selected.
const QString NoTarget = QStringLiteral("Nothing");

// Clicks the format label only when the current caption differs from the one wanted, since each
// click toggles.
void set24Hour(Forms &windows, bool on)
{
    const bool is = windows.options().lblTimeFormat->text() == u"24hs";
    if (is != on)
        windows.options().lblTimeFormat_Click();
}

// A row of the due table: the event's time text, the preload in seconds, the clock second of the
// tick, and whether that tick selects the row.
struct DueCase
{
    const char *event;
    double preload;
    QTime tick;
    bool fires;
};

// Events whose target fires nothing still get selected, which shows when they fell due.
TEST_F(frmTimingTest, EventFallsDueAtItsTimeLessThePreload)
{
    // An event is due at its time less the preload. 12:00:00 with 5 is due at 11:59:55 only; with
    // -3 it is due at 12:00:03. 00:00:02 with 5 wraps to 23:59:57 on the day before. The
    // half-second rows hold only if the preload is rounded to whole seconds, with halves going to
    // the even number: 2.5 gives 2 and 3.5 gives 4. So 12:00:02 and 12:00:04 are due at 12:00:00,
    // and 12:00:03 at 12:00:01. "01:00:00 PM" is due at 13:00, not at 1:00.
    const DueCase cases[] = {
        {"12:00:00", 5, QTime(11, 59, 55), true},  {"12:00:00", 5, QTime(11, 59, 54), false},
        {"12:00:00", 5, QTime(12, 0, 0), false},   {"12:00:00", 0, QTime(12, 0, 0), true},
        {"12:00:00", -3, QTime(12, 0, 3), true},   {"12:00:00", -3, QTime(12, 0, 0), false},
        {"00:00:02", 5, QTime(23, 59, 57), true},  {"12:00:02", 2.5, QTime(12, 0, 0), true},
        {"12:00:04", 3.5, QTime(12, 0, 0), true},  {"12:00:03", 2.5, QTime(12, 0, 0), false},
        {"01:00:00 PM", 0, QTime(13, 0, 0), true}, {"01:00:00 PM", 0, QTime(1, 0, 0), false},
    };
    for (const DueCase &c : cases) {
        frmTiming &window = timing();
        // One window serves every case, so the list is emptied before each one.
        window.lstEvents->clear();
        window.PreLoadTime = c.preload;
        addEvent(QString::fromLatin1(c.event), QStringLiteral("/a.m3u"), NoTarget);
        tickAt(c.tick);
        EXPECT_EQ(selectedTimes().size(), c.fires ? 1 : 0)
            << c.event << " preload " << c.preload << " tick " << c.tick.toString().toStdString();
        // Move the clock on so the next case is a new second.
        now = now.addDays(1);
    }
}

TEST_F(frmTimingTest, ClockShowsTheTimeInTheCurrentFormat)
{
    frmTiming &window = timing();
    tickAt(QTime(13, 5, 9));
    // The default format is 12-hour; after the switch, the very next tick shows 24-hour text.
    EXPECT_EQ(window.lblTimeNow->text(), QStringLiteral("01:05:09 PM"));
    set24Hour(*windows, true);
    tickAt(QTime(13, 5, 10));
    EXPECT_EQ(window.lblTimeNow->text(), QStringLiteral("13:05:10"));
    EXPECT_TRUE(window.Timer1->isActive());
}

TEST_F(frmTimingTest, OnlyTheFirstOfTwoEventsAtTheSameTimeFires)
{
    frmTiming &window = timing();
    addEvent(QStringLiteral("12:00:00"), QStringLiteral("/first.m3u"), NoTarget);
    addEvent(QStringLiteral("12:00:00"), QStringLiteral("/second.m3u"), NoTarget);
    // Added out of order. Rows are sorted by time, and the two 12:00:00 rows keep the order in
    // which they were added.
    addEvent(QStringLiteral("11:00:00"), QStringLiteral("/early.m3u"), NoTarget);
    ASSERT_EQ(column(frmTiming::ColPlayList),
              QStringList({"/early.m3u", "/first.m3u", "/second.m3u"}));
    // A stale selection on the second 12:00:00 row must be replaced, leaving only the first one
    // selected.
    window.lstEvents->topLevelItem(2)->setSelected(true);
    tickAt(QTime(12, 0, 0));
    ASSERT_EQ(window.lstEvents->selectedItems().size(), 1);
    EXPECT_EQ(window.lstEvents->selectedItems()[0]->text(frmTiming::ColPlayList),
              QStringLiteral("/first.m3u"));
}

TEST_F(frmTimingTest, MixedFormatsAfterASwitchMatchByTheirBeginning)
{
    frmTiming &window = timing();
    addEvent(QStringLiteral("09:00:00 AM"), QStringLiteral("/a.m3u"), NoTarget);
    addEvent(QStringLiteral("01:00:00 PM"), QStringLiteral("/b.m3u"), NoTarget);
    set24Hour(*windows, true);
    // After the switch the rows keep their 12-hour text. Each row is expected to fall due when the
    // 24-hour clock reads the time written at its start, so "01:00:00 PM" is due at 01:00:00, not
    // at 13:00:00.
    tickAt(QTime(9, 0, 0));
    EXPECT_EQ(selectedTimes(), QStringList({"09:00:00 AM"}));
    tickAt(QTime(1, 0, 0));
    EXPECT_EQ(selectedTimes(), QStringList({"01:00:00 PM"}));
    window.lstEvents->clearSelection();
    tickAt(QTime(13, 0, 0));
    EXPECT_TRUE(selectedTimes().isEmpty());
}

TEST_F(frmTimingTest, ASecondIsHandledOnceAndNotMadeUp)
{
    frmTiming &window = timing();
    addEvent(QStringLiteral("12:00:00"), QStringLiteral("/a.m3u"), NoTarget);
    tickAt(QTime(12, 0, 0));
    ASSERT_EQ(selectedTimes().size(), 1);
    window.lstEvents->clearSelection();
    // A second tick within the same second does not fire again.
    now = now.addMSecs(400);
    window.Timer1_Timer();
    EXPECT_TRUE(selectedTimes().isEmpty());

    // Busy from 12:59:59 to 13:00:02: the due second 13:00:00 passed and is not made up.
    addEvent(QStringLiteral("13:00:00"), QStringLiteral("/b.m3u"), NoTarget);
    tickAt(QTime(12, 59, 59));
    tickAt(QTime(13, 0, 2));
    EXPECT_TRUE(selectedTimes().isEmpty());
}

TEST_F(frmTimingTest, UnreadableTimeIsKeptButNeverDue)
{
    frmTiming &window = timing();
    set24Hour(*windows, true);
    // In 24-hour format the unreadable text is not rewritten; it stays in the row as typed.
    addEvent(QStringLiteral("12:00:00x"), QStringLiteral("/a.m3u"), NoTarget);
    EXPECT_EQ(column(frmTiming::ColTime), QStringList({"12:00:00x"}));
    tickAt(QTime(12, 0, 0));
    // Even at 12:00:00 the row is not selected.
    EXPECT_TRUE(window.lstEvents->selectedItems().isEmpty());
}

TEST_F(frmTimingTest, AddEventRewritesTheCallersTimeText)
{
    frmTiming &window = timing();
    QString time = QStringLiteral("13:15:00");
    // AddEventToList takes the time text by reference and writes back the displayed 12-hour form.
    // The key column keeps the 24-hour time.
    window.AddEventToList(time, QStringLiteral("/a.m3u"), QStringLiteral("Ads"));
    EXPECT_EQ(time, QStringLiteral("01:15:00 PM"));
    EXPECT_EQ(column(frmTiming::ColKey), QStringList({"13:15:00"}));
}

TEST_F(frmTimingTest, DeleteRemovesEverySelectedRow)
{
    frmTiming &window = timing();
    // Rows 01:00 to 05:00 are sorted, so rows 1, 2 and 4 are /2.m3u, /3.m3u and /5.m3u.
    for (int hour = 1; hour <= 5; ++hour)
        addEvent(QStringLiteral("%1:00:00").arg(hour, 2, 10, QLatin1Char('0')),
                 QStringLiteral("/%1.m3u").arg(hour), NoTarget);
    for (int row : {1, 2, 4})
        window.lstEvents->topLevelItem(row)->setSelected(true);
    window.mnuDeleteSelected_Click();
    EXPECT_EQ(column(frmTiming::ColPlayList), QStringList({"/1.m3u", "/4.m3u"}));
    // Clearing the list then removes the rows that are left.
    window.mnuClearList_Click();
    EXPECT_EQ(window.lstEvents->topLevelItemCount(), 0);
}

TEST_F(frmTimingTest, SavedFileOpensInTheCurrentFormat)
{
    frmTiming &window = timing();
    addEvent(QStringLiteral("13:00:00"), QStringLiteral("/b.m3u"), QStringLiteral("Music"));
    addEvent(QStringLiteral("06:30:00"), QStringLiteral("/a.m3u"), QStringLiteral("Ads"));
    const QString path = dir.filePath(QStringLiteral("day.tmg"));
    window.SaveEventList(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Lines are written in the sorted list order. Times appear as shown in the 12-hour format,
    // with ';' between fields and CRLF after each line.
    EXPECT_EQ(file.readAll(), QByteArray("06:30:00 AM;/a.m3u;Ads\r\n01:00:00 PM;/b.m3u;Music\r\n"));

    set24Hour(*windows, true);
    window.mnuClearList_Click();
    // Opened in 24-hour format, the file's 12-hour times are shown in 24-hour form.
    EXPECT_TRUE(window.OpenEventList(path));
    EXPECT_EQ(column(frmTiming::ColTime), QStringList({"06:30:00", "13:00:00"}));
    EXPECT_EQ(column(frmTiming::ColWindow), QStringList({"Ads", "Music"}));
}

TEST_F(frmTimingTest, OpeningSortsAndDefaultsTheTarget)
{
    frmTiming &window = timing();
    set24Hour(*windows, true);
    const QString path = writeFile(
        QStringLiteral("in.tmg"), "14:00:00;/late.m3u;Music;x\r\n12:00:00;C:\\Lists\\noon.m3u\r\n");
    addEvent(QStringLiteral("01:00:00"), QStringLiteral("/old.m3u"), NoTarget);
    ASSERT_TRUE(window.OpenEventList(path));
    EXPECT_EQ(column(frmTiming::ColTime), QStringList({"12:00:00", "14:00:00"}));
    EXPECT_EQ(column(frmTiming::ColPlayList), QStringList({"C:\\Lists\\noon.m3u", "/late.m3u"}));
    EXPECT_EQ(column(frmTiming::ColWindow), QStringList({"Ads", "Music"}));
}

// A file opens into the rows that adding its lines one by one, each followed by a sort, gives:
// the same texts in every column and the same order (times of one second in the file's order,
// times that cannot be read first), in both formats. Opened over a list with a selection and a
// current row, it leaves neither, the second time as the first.
TEST_F(frmTimingTest, OpeningGivesTheRowsThatAddingTheLinesOneByOneGives)
{
    frmTiming &window = timing();
    std::mt19937 random(16122026);
    const char *targets[] = {"Music", "Ads", "Timing", "Nothing"};
    QByteArray bytes;
    struct Line
    {
        QString time;
        QString path;
        QString target;
    };
    QList<Line> lines;
    for (int i = 0; i < 400; ++i) {
        // Few distinct seconds, so that many events share one.
        const QTime time = QTime(0, 0).addSecs(int(random() % 48) * 1800 + int(random() % 2));
        QString text;
        // Six spellings of a time: zero-padded 24-hour, TimeFormat::format with either flag,
        // unpadded with lower-case am/pm, padded with spaces, and text that is no time at all.
        switch (random() % 6) {
        case 0:
            text = time.toString(QStringLiteral("HH:mm:ss"));
            break;
        case 1:
            text = TimeFormat::format(time, false);
            break;
        case 2:
            text = time.toString(QStringLiteral("h:m:s ")) +
                   (time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
            break;
        case 3:
            text = u' ' + time.toString(QStringLiteral("HH:mm:ss")) + u' ';
            break;
        case 4:
            text = random() % 2 ? QStringLiteral("soon") : QStringLiteral("25:00:00");
            break;
        default:
            text = TimeFormat::format(time, true);
            break;
        }
        const QString path = QStringLiteral("/lists/%1.m3u").arg(i);
        // About one line in five leaves out the target. Opening must default such lines to "Ads",
        // which is the value recorded for them here.
        const bool twoFields = random() % 5 == 0;
        const QString target = twoFields ? QStringLiteral("Ads") : targets[random() % 4];
        lines.append({text, path, target});
        bytes +=
            (twoFields ? text + u';' + path : text + u';' + path + u';' + target).toUtf8() + "\r\n";
    }
    const QString file = writeFile(QStringLiteral("day.tmg"), bytes);

    // The text of every column of every row, for comparing whole lists.
    auto allColumns = [this] {
        QList<QStringList> texts;
        for (int c = 0; c < frmTiming::ColumnCount; ++c)
            texts << column(c);
        return texts;
    };
    for (bool twentyFourHour : {true, false}) {
        set24Hour(*windows, twentyFourHour);
        window.mnuClearList_Click();
        // The expected rows come from adding each line with addEvent in the current format.
        for (const Line &line : lines)
            addEvent(line.time, line.path, line.target);
        const QList<QStringList> added = allColumns();
        ASSERT_EQ(added[0].size(), lines.size());

        for (int opening = 0; opening < 2; ++opening) {
            // A current row and a selection are set before each of the two openings; each opening
            // must clear both.
            window.lstEvents->setCurrentItem(window.lstEvents->topLevelItem(7));
            window.lstEvents->topLevelItem(3)->setSelected(true);
            ASSERT_TRUE(window.OpenEventList(file));
            EXPECT_EQ(allColumns(), added) << (twentyFourHour ? "24-hour" : "12-hour");
            EXPECT_TRUE(window.lstEvents->selectedItems().isEmpty());
            EXPECT_EQ(window.lstEvents->currentItem(), nullptr);
        }
    }
}

TEST_F(frmTimingTest, EmptyListSavesAnEmptyFileThatOpensEmpty)
{
    frmTiming &window = timing();
    const QString path = dir.filePath(QStringLiteral("empty.tmg"));
    window.SaveEventList(path);
    // With no rows the file is 0 bytes, and opening it replaces the one-row list with nothing.
    EXPECT_EQ(QFile(path).size(), 0);
    addEvent(QStringLiteral("01:00:00"), QStringLiteral("/old.m3u"), NoTarget);
    ASSERT_TRUE(window.OpenEventList(path));
    EXPECT_EQ(window.lstEvents->topLevelItemCount(), 0);
}

TEST_F(frmTimingTest, UnreadableFileKeepsTheListAndTheClock)
{
    frmTiming &window = timing();
    addEvent(QStringLiteral("12:00:00"), QStringLiteral("/keep.m3u"), NoTarget);
    const QString missing = dir.filePath(QStringLiteral("missing.tmg"));
    EXPECT_FALSE(window.OpenEventList(missing));
    EXPECT_EQ(column(frmTiming::ColPlayList), QStringList({"/keep.m3u"}));
    // What the operator needs first, then the file and the reason.
    const QString said = window.statusBarText();
    EXPECT_TRUE(said.startsWith(
        QStringLiteral("The event list was kept: could not open \"%1\" (").arg(missing)))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral(")."))) << said.toStdString();
    // The failure is reported only in the status bar; no message is recorded.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(frmTimingTest, TimingEventReplacesTheListWithoutFiringItAgain)
{
    frmTiming &window = timing();
    set24Hour(*windows, true);
    const QString next = writeFile(QStringLiteral("next.tmg"),
                                   "12:00:00;/next.m3u;Nothing\r\n18:00:00;/evening.m3u;Music\r\n");
    addEvent(QStringLiteral("12:00:00"), next, QStringLiteral("Timing"));
    tickAt(QTime(12, 0, 0));
    EXPECT_EQ(column(frmTiming::ColPlayList), QStringList({"/next.m3u", "/evening.m3u"}));
    EXPECT_TRUE(selectedTimes().isEmpty());
    window.Timer1_Timer();
    EXPECT_TRUE(selectedTimes().isEmpty());

    // A "Timing" event naming a file that cannot be read keeps the list and the clock.
    window.lstEvents->clear();
    addEvent(QStringLiteral("12:00:01"), dir.filePath(QStringLiteral("gone.tmg")),
             QStringLiteral("Timing"));
    tickAt(QTime(12, 0, 1));
    // The "Timing" row stays, the clock keeps running and no message is recorded.
    EXPECT_EQ(column(frmTiming::ColWindow), QStringList({"Timing"}));
    EXPECT_TRUE(window.Timer1->isActive());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(frmTimingTest, FailedSaveKeepsTheOldFileAndSaysSo)
{
    frmTiming &window = timing();
    // A folder that does not exist, so the file cannot be created.
    const QString bad = dir.filePath(QStringLiteral("no/such/folder/day.tmg"));
    addEvent(QStringLiteral("01:00:00"), QStringLiteral("/a.m3u"), NoTarget);
    window.SaveEventList(bad);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(bad));
    EXPECT_EQ(window.lstEvents->topLevelItemCount(), 1);
}

TEST_F(frmTimingTest, FullDiskKeepsTheOldFileForSmallAndLargeListsAndSaysSo)
{
    frmTiming &window = timing();
    const QByteArray old("06:00:00 AM;/old.m3u;Music\r\n");
    // One small list and one of 400 long lines, each larger than the 8-byte limit set below.
    for (const int events : {1, 400}) {
        SCOPED_TRACE(events);
        window.mnuClearList_Click();
        for (int i = 0; i < events; ++i)
            addEvent(QStringLiteral("01:00:00"),
                     QStringLiteral("/lists/a folder with a long name/%1.m3u").arg(i),
                     QStringLiteral("Music"));
        const QString path = writeFile(QStringLiteral("full.tmg"), old);
        messages.clear();
        {
            // The limit lasts only for this block, so it has ended before the file is read back.
            FileSizeLimit full(8);
            ASSERT_TRUE(full.active());
            window.SaveEventList(path);
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The old contents are still there, one message quotes the path and the list keeps every
        // row.
        EXPECT_EQ(file.readAll(), old);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(path));
        EXPECT_EQ(window.lstEvents->topLevelItemCount(), events);
    }
}

TEST_F(frmTimingTest, FileDialogsProposeTheLastNameAndCancelDoesNothing)
{
    frmTiming &window = timing();
    QList<FileRequest> requests;
    QString answerName;
    // Records every request and answers with answerName, which is empty at first.
    setFileChooserHandler([&](const FileRequest &request) {
        requests << request;
        return answerName;
    });
    addEvent(QStringLiteral("01:00:00"), QStringLiteral("/a.m3u"), NoTarget);
    // With the empty answer, opening acts as a cancel and the list keeps its row.
    window.cmdOpenList_Click();
    EXPECT_EQ(window.lstEvents->topLevelItemCount(), 1);

    answerName = dir.filePath(QStringLiteral("saved"));
    window.mnuSaveAs_Click();
    EXPECT_TRUE(QFile::exists(answerName)) << "no extension is added";
    window.mnuClearList_Click();
    // The open dialog is offered the name just saved, and opening that file brings the row back.
    window.mnuOpen_Click();
    EXPECT_EQ(window.lstEvents->topLevelItemCount(), 1);

    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].kind, FileRequest::Open);
    EXPECT_EQ(requests[1].kind, FileRequest::Save);
    EXPECT_EQ(requests[1].filter, QStringLiteral("TMG Timing (*.tmg)"));
    EXPECT_EQ(requests[2].fileName, answerName);
}

QString stored(const char *section, const char *key)
{
    return tunora::GetSetting(QStringLiteral("Tunora Broadcast"), QString::fromLatin1(section),
                              QString::fromLatin1(key), QStringLiteral("<none>"));
}

// Writes a setting under the same application name, so it is in place before the window starts.
void store(const char *section, const char *key, const char *value)
{
    tunora::SaveSetting(QStringLiteral("Tunora Broadcast"), QString::fromLatin1(section),
                        QString::fromLatin1(key), QString::fromLatin1(value));
}

TEST_F(frmTimingTest, StartUpReadsSettingsAndWritesThemBack)
{
    // Stored places are in twips. Each check below holds at 15 twips to a pixel: Top 1500 gives y
    // 100, and Width 9000 gives 600. Left "abc" is no number, so the window stays at its designed
    // place.
    store("TUNORA Timing Events", "Top", "1500");
    store("TUNORA Timing Events", "Left", "abc");
    store("TUNORA Timing Events", "Width", "9000");
    store("Options", "TimeFormat", "24hs");
    store("Options", "PreloadTime", "4.5");
    frmTiming &window = timing();
    EXPECT_EQ(window.pos().y(), 100);
    EXPECT_EQ(window.pos().x(), 7); // the designed left edge, 100 twips
    EXPECT_EQ(window.width(), 600);
    EXPECT_EQ(window.height(), 204);
    EXPECT_DOUBLE_EQ(window.PreLoadTime, 4.5);
    EXPECT_FALSE(windows->event().isAmPmShown());
    // The options dialog's OK at start-up stored everything again.
    EXPECT_EQ(stored("TUNORA Timing Events", "Left"), QStringLiteral("105"));
    // The height of 204 pixels is stored as 3060.
    EXPECT_EQ(stored("TUNORA Timing Events", "Height"), QStringLiteral("3060"));
    EXPECT_EQ(stored("Options", "TimeFormat"), QStringLiteral("24hs"));
    EXPECT_EQ(stored("Options", "PreloadTime"), QStringLiteral("4.5"));
}

TEST_F(frmTimingTest, PreloadThatIsNoNumberStaysInTheBox)
{
    store("Options", "PreloadTime", "soon");
    store("Options", "TimeFormat", "whatever");
    frmTiming &window = timing();
    EXPECT_EQ(windows->options().txtPreload->text(), QStringLiteral("soon"));
    EXPECT_DOUBLE_EQ(window.PreLoadTime, 0);
    // Any caption other than "24hs" is the 12-hour format, but only "AM - PM" shows AM/PM.
    EXPECT_FALSE(windows->event().isAmPmShown());
    // With the unknown caption, the clock still shows 12-hour text.
    tickAt(QTime(13, 0, 0));
    EXPECT_EQ(window.lblTimeNow->text(), QStringLiteral("01:00:00 PM"));
}

TEST_F(frmTimingTest, WindowAtTheScreenTopKeepsItsStoredPlace)
{
    frmTiming &window = timing();
    store("TUNORA Timing Events", "Top", "777");
    // At y 0 the stored Top of 777 is left alone, while the preload is still written. At y 20 Top
    // becomes 300, and x 50 gives Left 750.
    window.move(50, 0);
    windows->options().txtPreload->setText(QStringLiteral("3"));
    window.SaveSettings();
    EXPECT_EQ(stored("TUNORA Timing Events", "Top"), QStringLiteral("777"));
    EXPECT_EQ(stored("Options", "PreloadTime"), QStringLiteral("3"));
    window.move(50, 20);
    window.SaveSettings();
    EXPECT_EQ(stored("TUNORA Timing Events", "Top"), QStringLiteral("300"));
    EXPECT_EQ(stored("TUNORA Timing Events", "Left"), QStringLiteral("750"));
}

TEST_F(frmTimingTest, MenuEntriesPlaceTheDialogsBelowTheWindowCorner)
{
    frmTiming &window = timing();
    window.move(200, 100);
    window.mnuOptions_Click();
    EXPECT_TRUE(windows->options().isVisible());
    // Each dialog is placed at a fixed offset from the window's corner: from (200, 100), options
    // go to (220, 113) and the event dialog to (207, 167).
    EXPECT_EQ(windows->options().pos(), QPoint(220, 113));
    window.mnuAddEvents_Click();
    EXPECT_TRUE(windows->event().isVisible());
    EXPECT_EQ(windows->event().pos(), QPoint(207, 167));
}

} // namespace
