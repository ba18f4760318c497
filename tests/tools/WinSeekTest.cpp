/*
 * Tests for the MP3 search window: it walks folder trees, lists what it finds, reports progress
 * and can be cancelled, closed, masked, sorted and dragged, and hands results to the music window.
 * It also checks where the window is placed next to the decks, and how it handles file names whose
 * bytes are not UTF-8. Each fixture builds a small tree under the DeckFixture's temporary folder.
 * It then drives the window through its widgets and public click handlers. Hooks on the window
 * make timing and mid-walk changes repeatable: progressClock replaces the clock, folderObserver
 * runs on entering each folder, and resultCapacity caps the result list.
 */
#include "tools/WinSeek.h"
#include "app/Forms.h"
#include "decks/DeckLayout.h"
#include "decks/DeckWindow.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/files/LocalFileName.h"
#include "platform/settingsstore/SettingsStore.h"
#include "platform/shell/Twips.h"
#include "platform/shell/WindowPlacement.h"
#include "support/AudioFixtures.h"
#include "support/DeckFixture.h"
#include "support/MessageLog.h"
#include "support/TaggedMp3.h"
#include "tools/DriveListBox.h"
#include "tools/FileListBox.h"
#include "tools/FolderListBox.h"
#include "tools/FolderScan.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <filesystem>

using tunora::test::MessageLog;
using tunora::test::writeTaggedMp3;

namespace {

// Shared helpers; every path helper resolves against the fixture's temporary folder, so expected
// and reported paths can be compared as plain strings.
class WinSeekTest : public DeckFixture
{
protected:
    // Goes through windows on every call rather than caching, so a test that closes and deletes
    // the window gets whatever instance is current on the next call.
    WinSeek &seek() { return windows->seek(); }
    // cleanPath normalises separators and dots so these strings compare equal to what the lists
    // report, e.g. path("S/B") gives "<tmp>/S/B".
    QString path(const QString &rel) const { return QDir::cleanPath(dir.filePath(rel)); }
    // An ASSERT inside a void helper only returns from the helper; the calling test keeps running
    // after a failed mkpath, so later expectations fail too.
    void mkdir(const QString &rel) { ASSERT_TRUE(QDir(dir.path()).mkpath(rel)); }
    void mp3(const QString &rel, const QByteArray &title = QByteArray(),
             const QByteArray &artist = QByteArray())
    {
        // Only title and artist are chosen by callers; the remaining tag fields are written empty.
        ASSERT_TRUE(writeTaggedMp3(dir.filePath(rel), {title, artist, "", "", "", 255}));
    }
    // Opens the folder in the search window and searches it.
    void searchFrom(const QString &rel)
    {
        // The walk starts from the folder list's current path, so the path must be set before the
        // click, or the search would run from wherever the list already was.
        ASSERT_TRUE(seek().dirList->setPath(path(rel)));
        seek().cmdSearch_Click();
    }
    // Reads the Location column of every top-level row in list order, so comparisons check the
    // exact order in which the walk added rows.
    QStringList found()
    {
        QStringList paths;
        for (int i = 0; i < seek().lstClipList->topLevelItemCount(); ++i)
            paths << seek().lstClipList->topLevelItem(i)->text(DeckWindow::ColLocation);
        return paths;
    }
    // S holds A (with A1) and B; every folder holds one mp3 and a file of another kind.
    void buildTree()
    {
        // A1 sits inside A so the walk has three levels and must come back up twice.
        for (const char *folder : {"S/A/A1", "S/B"})
            mkdir(folder);
        for (const char *file : {"S/s.mp3", "S/A/a.mp3", "S/A/A1/a1.mp3", "S/B/b.mp3"})
            mp3(file);
        // Opening for writing creates an empty non-MP3 file, which the default pattern must not
        // match; the QFile closes it when it goes out of scope.
        QFile other(dir.filePath("S/B/notes.txt"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    }
    // The walk order the tests expect: the last subfolder first, subfolders before their parent's
    // own files. Traced: S enters B (b.mp3), then A, which enters A1 (a1.mp3) before listing
    // a.mp3, and S's own s.mp3 comes last.
    QStringList treeOrder() const
    {
        return {path("S/B/b.mp3"), path("S/A/A1/a1.mp3"), path("S/A/a.mp3"), path("S/s.mp3")};
    }
};

TEST_F(WinSeekTest, WalkGoesLastSubfolderFirstAndListsOwnFilesLast)
{
    buildTree();
    searchFrom("S");
    EXPECT_EQ(found(), treeOrder());
    // Back at the starting folder, in the results state.
    EXPECT_EQ(seek().dirList->path(), path("S"));
    EXPECT_EQ(seek().filList->path(), path("S"));
    EXPECT_FALSE(seek().Picture2->isHidden());
    // The search button becomes the Back button and stops being the default button, so Enter no
    // longer starts a search.
    EXPECT_EQ(seek().cmdSearch->text(), "&Back");
    EXPECT_FALSE(seek().cmdSearch->isDefault());
    EXPECT_TRUE(seek().cmdSearch->isEnabled());
    EXPECT_EQ(seek().cmdExit->text(), "&Close");
    EXPECT_EQ(seek().windowTitle(), "Search for MP3 files");
}

// Progress captions: the folder being entered first, then a running count, then the window's own
// title once the walk ends.
TEST_F(WinSeekTest, CaptionsShowTheFolderThenTheCountWithItsBlanks)
{
    mkdir("F");
    mp3("F/one.mp3");
    mp3("F/two.mp3");
    // A second passes between two looks at the clock: every step shows.
    qint64 now = 0;
    // Each read of the clock advances it by a full second, so every throttle check passes and one
    // caption appears for each file found.
    seek().progressClock = [&] { return now += 1000; };
    QStringList captions;
    QObject::connect(&seek(), &QWidget::windowTitleChanged,
                     [&](const QString &title) { captions << title; });
    searchFrom("F");
    // The count captions keep two spaces after the dots and a trailing space; the last entry
    // restores the normal title.
    EXPECT_EQ(captions, QStringList({path("F"), "Searching...  1 Files Found ",
                                     "Searching...  2 Files Found ", "Search for MP3 files"}));
    // The counter label carries a leading space before the number.
    EXPECT_EQ(seek().lblCount->text(), " 2");
}

// Five files over two folders, with a clock that moves too slowly to show every step.
TEST_F(WinSeekTest, CaptionAndCounterFollowAFewTimesASecondNotEveryFile)
{
    mkdir("F/G");
    for (const char *file : {"F/1.mp3", "F/2.mp3", "F/3.mp3", "F/G/4.mp3", "F/G/5.mp3"})
        mp3(file);
    QStringList captions;
    QObject::connect(&seek(), &QWidget::windowTitleChanged,
                     [&](const QString &title) { captions << title; });
    // 90 ms pass between two looks at the clock: the search shows its progress at most
    // every 200 ms.
    qint64 now = 0;
    std::vector<qint64> shownAt;
    // Each read adds 90 ms, so at least three reads (270 ms) must pass before the 200 ms limit
    // allows another caption.
    seek().progressClock = [&] { return now += 90; };
    QObject::connect(&seek(), &QWidget::windowTitleChanged, [&] { shownAt.push_back(now); });
    searchFrom("F");
    ASSERT_GE(shownAt.size(), 2u);
    // The last gap is skipped because the final title is shown when the walk ends, however little
    // time has passed.
    for (size_t i = 1; i + 1 < shownAt.size(); ++i)
        EXPECT_GE(shownAt[i] - shownAt[i - 1], 200) << captions.join(" | ").toStdString();
    // With one caption per file there would be seven: the folder, five counts and the end title;
    // fewer proves captions were dropped.
    EXPECT_LT(captions.size(), 5 + 2) << captions.join(" | ").toStdString();
    EXPECT_EQ(captions.value(0), path("F"));
    EXPECT_EQ(captions.constLast(), "Search for MP3 files");
    // The counter ends at the whole count all the same.
    EXPECT_EQ(seek().lblCount->text(), " 5");

    // A clock that stands still: the first folder, then the end.
    seek().cmdSearch_Click(); // Back
    captions.clear();
    // Time never moves, so no 200 ms gap ever opens: only the first folder's caption and the
    // closing title appear.
    seek().progressClock = [] { return qint64(0); };
    searchFrom("F");
    EXPECT_EQ(captions, QStringList({path("F"), "Search for MP3 files"}));
    EXPECT_EQ(seek().lblCount->text(), " 5");
}

// The observer runs on entering a folder, before that folder's files are read. Changes made to S
// and A while the walk is still in their subfolders must therefore show up in the results.
TEST_F(WinSeekTest, FolderFilesAreReadOnceItsSubfoldersAreDone)
{
    buildTree();
    // An empty extra folder under A; visiting it must add no rows.
    mkdir("S/A/A2");
    seek().folderObserver = [&](const QString &folder) {
        // While the walk is down in B and A1, files come and go in S and A.
        if (folder == path("S/B")) {
            // s.mp3 is deleted before S's files are read, so it must not appear, while late.mp3,
            // written at the same moment, must.
            ASSERT_TRUE(QFile::remove(path("S/s.mp3")));
            mp3("S/late.mp3");
        }
        if (folder == path("S/A/A1"))
            mp3("S/A/new.mp3");
    };
    searchFrom("S");
    EXPECT_EQ(found(), QStringList({path("S/B/b.mp3"), path("S/A/A1/a1.mp3"), path("S/A/a.mp3"),
                                    path("S/A/new.mp3"), path("S/late.mp3")}));
}

// Tag fields padded with NUL bytes must display only up to the first NUL.
TEST_F(WinSeekTest, TagListShowsTagFieldsUpToTheirFirstNul)
{
    mkdir("N");
    // As lame and id3v2 write them: each field padded with NUL bytes.
    const QByteArray pad(30, '\0');
    ASSERT_TRUE(writeTaggedMp3(dir.filePath("N/padded.mp3"),
                               {QByteArray("Tune") + pad, QByteArray("Band") + pad,
                                QByteArray("Disc") + pad, "1999", QByteArray("Note") + pad, 1}));
    searchFrom("N");
    ASSERT_EQ(seek().lstClipList->topLevelItemCount(), 1);
    const QTreeWidgetItem *row = seek().lstClipList->topLevelItem(0);
    // The delegate's displayText gives the text as the view draws it, which is what the check is
    // about, whether or not the stored data keeps the padding.
    auto *delegate = qobject_cast<QStyledItemDelegate *>(seek().lstClipList->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const std::pair<int, const char *> shown[] = {{DeckWindow::ColTitle, "Tune"},
                                                  {DeckWindow::ColArtist, "Band"},
                                                  {DeckWindow::ColCd, "Disc"},
                                                  {DeckWindow::ColComment, "Note"},
                                                  {DeckWindow::ColLocation, "padded.mp3"}};
    for (const auto &[col, text] : shown) {
        const QString display = delegate->displayText(row->data(col, Qt::DisplayRole), QLocale());
        // The Location column holds the full path, so it is compared with that rather than with
        // the table's short name.
        if (col == DeckWindow::ColLocation)
            EXPECT_EQ(display, path("N/padded.mp3"));
        else
            EXPECT_EQ(display, QString::fromLatin1(text)) << col;
    }
    // The find box still finds the row by its title.
    seek().txtSearch->setText("Tune");
    EXPECT_TRUE(row->isSelected());
}

// Tag rows go into the search window's own list; the music window's rows and its playing index
// must stay as they were.
TEST_F(WinSeekTest, TagListIsFilledWithoutTouchingTheMusicPlaylist)
{
    mkdir("T");
    mp3("T/tagged.mp3", "Tune", "Band");
    addRows(windows->player(), 3, 100);
    // The music window is given three rows with the second marked as playing, so any change to its
    // list during the search would show.
    windows->player().ItemPlaying = 2;

    searchFrom("T");
    ASSERT_EQ(seek().lstClipList->topLevelItemCount(), 1);
    const QTreeWidgetItem *row = seek().lstClipList->topLevelItem(0);
    EXPECT_EQ(row->text(DeckWindow::ColTitle), "Tune");
    EXPECT_EQ(row->text(DeckWindow::ColArtist), "Band");
    EXPECT_EQ(row->text(DeckWindow::ColLocation), path("T/tagged.mp3"));
    // The length and related columns stay empty for search results.
    for (int col : {DeckWindow::ColLength, DeckWindow::ColAzar, DeckWindow::ColTotLength})
        EXPECT_EQ(row->text(col), QString()) << col;
    EXPECT_EQ(windows->player().rowCount(), 3);
    EXPECT_EQ(windows->player().ItemPlaying, 2);
    EXPECT_EQ(seek().lstClipList->headerItem()->text(DeckWindow::ColLocation), "Location");
}

// The mask box wraps its text into the pattern, and the file list refilters on every change.
TEST_F(WinSeekTest, MaskRewritesThePatternAndTheFileListFollows)
{
    mkdir("M");
    for (const char *file : {"M/Big Mix.mp3", "M/plain.mp3", "M/mix.wav"})
        mp3(file);
    ASSERT_TRUE(seek().dirList->setPath(path("M")));
    // Typed key by key, so every keystroke rewrites the pattern; the final "*MIX*.mp3" matches
    // "Big Mix.mp3" regardless of case, and mix.wav is left out by its extension.
    QTest::keyClicks(seek().txtSearchMask, "MIX");
    EXPECT_EQ(seek().txtSearchSpec->text(), "*MIX*.mp3");
    ASSERT_EQ(seek().filList->count(), 1);
    EXPECT_EQ(seek().filList->fileName(0), "Big Mix.mp3");
    seek().txtSearchMask->clear();
    // An empty mask leaves "**.mp3", which matches both MP3 files.
    EXPECT_EQ(seek().txtSearchSpec->text(), "**.mp3");
    EXPECT_EQ(seek().filList->count(), 2);
}

// A cancel pressed mid-walk is noticed only when the walk enters its next folder.
TEST_F(WinSeekTest, CancelTakesEffectOnEnteringTheNextFolder)
{
    buildTree();
    QStringList entered;
    // Records each folder as it is entered, so the test can see exactly where the walk stopped.
    seek().folderObserver = [&](const QString &folder) {
        entered << folder;
        // Pressed while the walk is inside B; the button's click waits for the next folder.
        if (folder == path("S/B"))
            QMetaObject::invokeMethod(seek().cmdExit, "click", Qt::QueuedConnection);
    };
    searchFrom("S");
    // The walk entered A but stopped there: neither A1 nor any file of A or S was reached.
    EXPECT_EQ(entered, QStringList({path("S"), path("S/B"), path("S/A")}));
    // B's file was listed before the walk went on; nothing after the press.
    EXPECT_EQ(found(), QStringList({path("S/B/b.mp3")}));
    EXPECT_FALSE(seek().SearchActive);
    // The lists stay where the walk stopped.
    EXPECT_EQ(seek().dirList->path(), path("S/A"));
    EXPECT_EQ(seek().filList->path(), path("S/A"));
    EXPECT_EQ(seek().cmdSearch->text(), "&Back");
    EXPECT_EQ(seek().cmdExit->text(), "&Close");
    EXPECT_EQ(seek().windowTitle(), "Search for MP3 files");
}

// Closing during a search is refused and treated as a cancel; the window object survives.
TEST_F(WinSeekTest, ClosingDuringASearchCancelsAndKeepsTheWindow)
{
    buildTree();
    WinSeek *window = &seek();
    // The close comes on entering B, before B's file is read, so nothing is listed.
    seek().folderObserver = [&](const QString &folder) {
        if (folder == path("S/B"))
            EXPECT_FALSE(window->close());
    };
    searchFrom("S");
    // Any pending deferred deletion runs here, so the checks below show the window was never
    // scheduled for deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(windows->isSeekLoaded());
    EXPECT_EQ(&seek(), window);
    EXPECT_EQ(found(), QStringList());
    EXPECT_EQ(seek().cmdSearch->text(), "&Back");
    // A close that was a cancel stores no folder.
    EXPECT_EQ(tunora::GetSetting("Tunora Broadcast", "Directory", "DefaultDir", "unset"), "unset");
}

// A folder deleted after the walk has listed it but before it is entered is skipped without a
// message box.
TEST_F(WinSeekTest, FolderThatVanishesDuringTheWalkIsSkipped)
{
    buildTree();
    MessageLog messages;
    seek().folderObserver = [&](const QString &folder) {
        if (folder == path("S/B"))
            ASSERT_TRUE(QDir(path("S/A")).removeRecursively());
    };
    searchFrom("S");
    // Only B's and S's files remain; the walk still returns to S afterwards.
    EXPECT_EQ(found(), QStringList({path("S/B/b.mp3"), path("S/s.mp3")}));
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(seek().dirList->path(), path("S"));
}

// With room for two rows, the walk stops at the first two files of the tree order and shows
// exactly one message.
TEST_F(WinSeekTest, FullResultListReportsAndStopsWithWhatWasFound)
{
    buildTree();
    MessageLog messages;
    seek().resultCapacity = 2;
    searchFrom("S");
    EXPECT_EQ(found(), treeOrder().mid(0, 2));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text,
              QString::fromUtf8("Se ha llenado el cuadro de lista. Abandonando la búsqueda..."));
    EXPECT_EQ(messages.messages[0].title, "tunora");
    EXPECT_EQ(seek().cmdSearch->text(), "&Back");
    EXPECT_EQ(seek().lblCount->text(), " 2");
}

// Back clears both result lists and the counter, but the mask and the pattern built from it stay.
TEST_F(WinSeekTest, BackEmptiesTheResultsAndKeepsTheCriteria)
{
    buildTree();
    seek().txtSearchMask->setText("a");
    searchFrom("S");
    ASSERT_FALSE(found().isEmpty());
    seek().cmdSearch_Click();
    EXPECT_EQ(seek().lstClipList->topLevelItemCount(), 0);
    EXPECT_EQ(seek().lstFoundFiles->count(), 0);
    // After Back the counter reads "0" with no leading space, unlike the " 2" a search shows.
    EXPECT_EQ(seek().lblCount->text(), "0");
    EXPECT_TRUE(seek().Picture2->isHidden());
    EXPECT_FALSE(seek().Picture1->isHidden());
    EXPECT_EQ(seek().cmdSearch->text(), "&Search");
    EXPECT_TRUE(seek().cmdSearch->isDefault());
    EXPECT_EQ(seek().txtSearchMask->text(), "a");
    EXPECT_EQ(seek().txtSearchSpec->text(), "*a*.mp3");

    // A second search counts from zero again: "*a*.mp3" matches a.mp3 and a1.mp3.
    searchFrom("S");
    EXPECT_EQ(seek().lblCount->text(), " 2");
}

// Enter on a highlighted folder opens it; Enter again with nothing new highlighted starts the
// search.
TEST_F(WinSeekTest, EnterOnAHighlightedFolderOpensItThenSearches)
{
    buildTree();
    ASSERT_TRUE(seek().dirList->setPath(path("S")));
    // Shown, activated and focused so the simulated key presses reach the folder list.
    seek().show();
    seek().activateWindow();
    seek().dirList->setFocus();
    // The last entry is the subfolder B.
    seek().dirList->setCurrentRow(seek().dirList->count() - 1);
    QTest::keyClick(seek().dirList, Qt::Key_Return);
    EXPECT_EQ(seek().dirList->path(), path("S/B"));
    // The first Enter only changed folder; no results panel has appeared yet.
    EXPECT_TRUE(seek().Picture2->isHidden());
    QTest::keyClick(seek().dirList, Qt::Key_Return);
    EXPECT_EQ(found(), QStringList({path("S/B/b.mp3")}));
    seek().hide();
}

// Choosing a drive that cannot be opened puts the drive box back on the current folder's drive,
// keeps the folder and shows no message.
TEST_F(WinSeekTest, ChoosingADriveThatCannotBeOpenedSnapsBack)
{
    mkdir("D");
    ASSERT_TRUE(seek().dirList->setPath(path("D")));
    const QString drive = seek().drvList->drive();
    MessageLog messages;
    seek().drvList->setDrive(path("not-mounted"));
    EXPECT_EQ(seek().drvList->drive(), tunora::driveOf(path("D")));
    EXPECT_EQ(seek().dirList->path(), path("D"));
    EXPECT_TRUE(messages.messages.empty());
    Q_UNUSED(drive)
}

// Hiding through Close stores nothing; only closing the window saves the folder and unloads the
// window.
TEST_F(WinSeekTest, FolderIsStoredOnlyWhenTheWindowIsClosed)
{
    mkdir("Keep");
    ASSERT_TRUE(seek().dirList->setPath(path("Keep")));
    seek().cmdExit_Click();
    EXPECT_TRUE(seek().isHidden());
    EXPECT_EQ(tunora::GetSetting("Tunora Broadcast", "Directory", "DefaultDir", "unset"), "unset");

    seek().show();
    WinSeek *first = &seek();
    // close() returns true here because no search is running, unlike the refused close during a
    // walk.
    EXPECT_TRUE(first->close());
    EXPECT_EQ(tunora::GetSetting("Tunora Broadcast", "Directory", "DefaultDir"), path("Keep"));
    EXPECT_FALSE(windows->isSeekLoaded());
    // Runs the window's deferred deletion, so the next seek() call must build a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The next use builds the window anew at the stored folder.
    EXPECT_EQ(seek().dirList->path(), path("Keep"));
    EXPECT_EQ(seek().filList->path(), path("Keep"));
    EXPECT_EQ(seek().drvList->drive(), tunora::driveOf(path("Keep")));
}

// A stored folder that no longer exists is ignored, and the folder list stays at the process's
// current directory.
TEST_F(WinSeekTest, StoredFolderThatIsGoneLeavesTheCurrentFolder)
{
    tunora::SaveSetting("Tunora Broadcast", "Directory", "DefaultDir", path("gone"));
    EXPECT_EQ(seek().dirList->path(), QDir::currentPath());
}

// Find box and sort

class SearchResultsTest : public WinSeekTest
{
protected:
    // Three files whose titles and artists begin differently, searched once, so every test starts
    // from rows in found order 1, 2, 3.
    void SetUp() override
    {
        mkdir("R");
        mp3("R/1.mp3", "Rock On", "Zed");
        mp3("R/2.mp3", "Blue", "Rollers");
        mp3("R/3.mp3", "Rocket", "Abba");
        searchFrom("R");
        ASSERT_EQ(seek().lstClipList->topLevelItemCount(), 3);
    }
    // Titles of the selected rows, in list order.
    QStringList selectedTitles()
    {
        QStringList titles;
        for (int i = 0; i < seek().lstClipList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = seek().lstClipList->topLevelItem(i);
            if (item->isSelected())
                titles << item->text(DeckWindow::ColTitle);
        }
        return titles;
    }
    QStringList column(int col)
    {
        QStringList texts;
        for (int i = 0; i < seek().lstClipList->topLevelItemCount(); ++i)
            texts << seek().lstClipList->topLevelItem(i)->text(col);
        return texts;
    }
};

// The find box matches the start of the text, ignoring case, and selects only the matching row,
// replacing any earlier selection.
TEST_F(SearchResultsTest, FindBoxSelectsTheFirstTitleThenTheOtherColumns)
{
    // Row 1 is preselected so the test can see the find box replace it.
    seek().lstClipList->topLevelItem(1)->setSelected(true);
    seek().txtSearch->setText("ro");
    EXPECT_EQ(selectedTitles(), QStringList({"Rock On"}));
    // With the box unchecked, titles are skipped: "Rocket" and "Rock On" no longer match, and Blue
    // is picked by its artist "Rollers".
    seek().chkSearchTitlesOnly->setChecked(false);
    // Titles are not looked at now: the first artist beginning with "ro".
    EXPECT_EQ(selectedTitles(), QStringList({"Blue"}));
    // A text that matches nothing leaves the last selection alone.
    seek().txtSearch->setText("rox");
    EXPECT_EQ(selectedTitles(), QStringList({"Blue"}));
}

// The column number passed to the click handler is one more than the column index.
TEST_F(SearchResultsTest, ColumnSortFlipsOnTheSameColumnAndKeepsTheOrderOnAnother)
{
    const int artist = DeckWindow::ColArtist + 1;
    seek().lstClipList_ColumnClick(artist);
    EXPECT_EQ(column(DeckWindow::ColArtist), QStringList({"Abba", "Rollers", "Zed"}));
    seek().lstClipList_ColumnClick(artist);
    EXPECT_EQ(column(DeckWindow::ColArtist), QStringList({"Zed", "Rollers", "Abba"}));
    seek().lstClipList_ColumnClick(DeckWindow::ColTitle + 1);
    // A click on a new column keeps the current direction, so titles come out descending after the
    // artist column was flipped to descending.
    EXPECT_EQ(column(DeckWindow::ColTitle), QStringList({"Rocket", "Rock On", "Blue"}));
    EXPECT_EQ(seek().LastSortColumn, 1);
    EXPECT_EQ(seek().LastSortOrder, 1);
}

// The list control compares texts in the user's locale order, letter case and accents lesser
// differences than the letters; digits are text; a text ends at its first NUL, as shown.
struct SortCase
{
    // Shown by PrintTo and used as the test suite's case name.
    const char *name;
    // Locale name set as the default for the whole case.
    const char *locale;
    // Column index whose text is rewritten and sorted.
    int column;
    QStringList found;     // the column's texts in the order the search found the rows
    QStringList ascending; // the order the operator expects at the first click
};

// Lets gtest print the case name rather than the struct's bytes in failure messages.
void PrintTo(const SortCase &c, std::ostream *os)
{
    *os << c.name;
}

class SearchSortTest : public WinSeekTest, public ::testing::WithParamInterface<SortCase>
{
protected:
    // The default locale is process-wide, so it is saved before each case and restored after it.
    void SetUp() override
    {
        m_saved = QLocale();
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam().locale)));
    }
    void TearDown() override { QLocale::setDefault(m_saved); }

    QStringList column(int col)
    {
        QStringList texts;
        for (int i = 0; i < seek().lstClipList->topLevelItemCount(); ++i)
            texts << seek().lstClipList->topLevelItem(i)->text(col);
        return texts;
    }

private:
    QLocale m_saved;
};

TEST_P(SearchSortTest, FirstClickSortsInTheLocalesOrderTheSecondReversesIt)
{
    const SortCase &c = GetParam();
    QTreeWidget *list = seek().lstClipList;
    // Rows as the search adds them, through the music window, each with its text.
    for (int i = 0; i < c.found.size(); ++i) {
        // Rows are added through the music window exactly as a search adds them; the text is then
        // overwritten with the case's value.
        windows->player().AddFileToList(path(QStringLiteral("found/%1.mp3").arg(i)), 0, list);
        list->topLevelItem(i)->setText(c.column, c.found[i]);
    }
    // The rows the operator picked stay picked, and the current one current, through both
    // sorts.
    QTreeWidgetItem *picked = list->topLevelItem(1);
    list->setCurrentItem(picked);
    // The assertion below checks that making row 1 current also selected it, so two rows are
    // picked before sorting.
    list->topLevelItem(c.found.size() - 1)->setSelected(true);
    const auto selectedSet = [list] {
        const QList<QTreeWidgetItem *> items = list->selectedItems();
        return QSet<QTreeWidgetItem *>(items.cbegin(), items.cend());
    };
    const QSet<QTreeWidgetItem *> chosen = selectedSet();
    ASSERT_EQ(chosen.size(), 2);

    // First click on this column: ascending in the current locale.
    seek().lstClipList_ColumnClick(c.column + 1);
    EXPECT_EQ(column(c.column), c.ascending);
    EXPECT_EQ(selectedSet(), chosen);
    EXPECT_EQ(list->currentItem(), picked);

    seek().lstClipList_ColumnClick(c.column + 1);
    // The second click must give the exact reverse of the first, including for ties and texts with
    // a NUL.
    QStringList descending = c.ascending;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(column(c.column), descending);
    EXPECT_EQ(selectedSet(), chosen);
    EXPECT_EQ(list->currentItem(), picked);
}

// Titles of several cases, and their order in English and in a session without a language.
QStringList mixedTitles()
{
    // Mixed case, an accent, a space and digits: the expected order compares letters first, with
    // case and accent only breaking ties.
    return {"song01", "Song 30", "caf\u00e9", "Zebra", "apple", "Cafe", "cafe"};
}

QStringList mixedTitlesInOrder()
{
    return {"apple", "cafe", "Cafe", "caf\u00e9", "Song 30", "song01", "Zebra"};
}

// Artists whose order depends on the language.
QStringList nordicArtists()
{
    // One name with a diacritic, placed differently by German and Swedish rules.
    return {"\u00d6st", "Zappa", "Oasis"};
}

// Each case pairs a locale and column with the found order and the expected ascending order.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchSortTest,
    ::testing::Values(SortCase{"CaseAfterTheLetters", "en_US", DeckWindow::ColTitle, mixedTitles(),
                               mixedTitlesInOrder()},
                      // A session without a language: the letters still come before their case.
                      SortCase{"NoLanguageChosen", "C", DeckWindow::ColTitle, mixedTitles(),
                               mixedTitlesInOrder()},
                      SortCase{"DigitsAsText",
                               "en_US",
                               DeckWindow::ColTitle,
                               {"Track 9", "Track 10", "Track 1"},
                               {"Track 1", "Track 10", "Track 9"}},
                      SortCase{"YearsAsText",
                               "en_US",
                               DeckWindow::ColYear,
                               {"2001", "", "99", "1999"},
                               {"", "1999", "2001", "99"}},
                      SortCase{"GermanUmlautWithItsLetter",
                               "de_DE",
                               DeckWindow::ColArtist,
                               nordicArtists(),
                               {"Oasis", "\u00d6st", "Zappa"}},
                      SortCase{"SwedishLettersAfterZ",
                               "sv_SE",
                               DeckWindow::ColArtist,
                               nordicArtists(),
                               {"Oasis", "Zappa", "\u00d6st"}},
                      SortCase{
                          "TextEndsAtNul",
                          "en_US",
                          DeckWindow::ColTitle,
                          {"Baa", QStringLiteral("Ba") + QChar(0) + QStringLiteral("zz"), "B"},
                          {"B", QStringLiteral("Ba") + QChar(0) + QStringLiteral("zz"), "Baa"}}),
    [](const ::testing::TestParamInfo<SortCase> &info) { return std::string(info.param.name); });

// The sort is stable: rows with equal text keep their relative order in both directions instead of
// being reversed.
TEST_F(SearchResultsTest, RowsOfEqualTextKeepTheirOrderInBothDirections)
{
    // Two rows by one artist: sorting by artist leaves them as they were.
    for (const char *title : {"First", "Second"}) {
        // Two extra rows by "Zed", the same artist as "Rock On", appended after the three found
        // rows.
        windows->player().AddFileToList(path(QStringLiteral("R/%1.mp3").arg(title)), 0,
                                        seek().lstClipList);
        seek()
            .lstClipList->topLevelItem(seek().lstClipList->topLevelItemCount() - 1)
            ->setText(DeckWindow::ColArtist, "Zed");
    }
    const int artist = DeckWindow::ColArtist + 1;
    seek().lstClipList_ColumnClick(artist);
    // Ascending by artist: Abba, Rollers, then the three Zed rows in their original order.
    EXPECT_EQ(column(DeckWindow::ColTitle),
              QStringList({"Rocket", "Blue", "Rock On", "First", "Second"}));
    seek().lstClipList_ColumnClick(artist);
    // Descending puts the Zed group first, still in its original order.
    EXPECT_EQ(column(DeckWindow::ColTitle),
              QStringList({"Rock On", "First", "Second", "Blue", "Rocket"}));
}

// A drag offers the selected paths in list order, not in the order they were selected; an empty
// selection offers nothing.
TEST_F(SearchResultsTest, DragOffersSelectedRowsInListOrder)
{
    for (int i : {2, 0})
        seek().lstClipList->topLevelItem(i)->setSelected(true);
    EXPECT_EQ(seek().lstClipList_OLEStartDrag(), QStringList({path("R/1.mp3"), path("R/3.mp3")}));
    seek().lstClipList->clearSelection();
    EXPECT_EQ(seek().lstClipList_OLEStartDrag(), QStringList());
}

TEST_F(SearchResultsTest, DoubleClickAppendsToTheMusicWindowWhenOpenedFromTimePriority)
{
    // Opening the window from the time priority deck sets where double-clicks send their rows;
    // they still go to the music window.
    windows->player2().cmdWinSeek_Click();
    addRows(windows->player(), 2, 100);
    // With nothing current or selected, a double-click adds nothing.
    seek().lstClipList_DblClick();
    EXPECT_EQ(windows->player().rowCount(), 2);
    seek().lstClipList->topLevelItem(2)->setSelected(true);
    seek().lstClipList->setCurrentItem(seek().lstClipList->topLevelItem(2));
    seek().lstClipList_DblClick();
    ASSERT_EQ(windows->player().rowCount(), 3);
    // Rows of the music window are addressed from 1, so row 3 is the appended file.
    EXPECT_EQ(windows->player().row(3)->text(DeckWindow::ColLocation), path("R/3.mp3"));
    EXPECT_EQ(windows->player2().rowCount(), 0);
    // Nothing leaves the search list.
    EXPECT_EQ(seek().lstClipList->topLevelItemCount(), 3);
}

// In the plain file list, double-click and drag both build full paths from the current folder and
// each selected name.
TEST_F(SearchResultsTest, FileListDoubleClickAndDragJoinFolderAndName)
{
    // Back returns to the file list of R, which shows the three files.
    seek().cmdSearch_Click(); // Back
    ASSERT_EQ(seek().filList->count(), 3);
    seek().filList->item(1)->setSelected(true);
    seek().filList->setCurrentRow(1, QItemSelectionModel::Select);
    seek().filList_DblClick();
    ASSERT_EQ(windows->player().rowCount(), 1);
    EXPECT_EQ(windows->player().row(1)->text(DeckWindow::ColLocation), path("R/2.mp3"));
    seek().filList->item(0)->setSelected(true);
    EXPECT_EQ(seek().filList_OLEStartDrag(), QStringList({path("R/1.mp3"), path("R/2.mp3")}));
}

// With tags off, results go to the plain list; turning tags back on refills the tag list from it
// in found order.
TEST_F(SearchResultsTest, HiddenPlainListRefillsTheTagListWhenTagsAreSwitchedBackOn)
{
    seek().chkReadMP3Tags->setChecked(false);
    seek().cmdSearch_Click(); // Back
    searchFrom("R");
    EXPECT_EQ(seek().lstClipList->topLevelItemCount(), 0);
    ASSERT_EQ(seek().lstFoundFiles->count(), 3);
    seek().lstFoundFiles->item(2)->setSelected(true);
    EXPECT_EQ(seek().lstFoundFiles_OLEStartDrag(), QStringList({path("R/3.mp3")}));
    seek().chkReadMP3Tags->setChecked(true);
    EXPECT_TRUE(seek().lstFoundFiles->isHidden());
    EXPECT_EQ(column(DeckWindow::ColTitle), QStringList({"Rock On", "Blue", "Rocket"}));
    EXPECT_EQ(seek().lblCount->text(), " 3");
}

} // namespace

namespace {

using DeckEntryTest = WinSeekTest;

// Resizing the time priority deck loads the hidden search window and keeps it level with the deck,
// just past its right edge.
TEST_F(DeckEntryTest, TimePriorityResizeKeepsTheSearchWindowAtItsRightEdge)
{
    frmPlayer2 &second = windows->player2();
    second.move(200, 90);
    // Changing only the height is enough to trigger the placement.
    tunora::setWindowHeight(&second, 7500);
    ASSERT_TRUE(windows->isSeekLoaded());
    EXPECT_TRUE(seek().isHidden());
    const tunora::WindowPlace deck = tunora::windowPlace(&second);
    const tunora::WindowPlace search = tunora::windowPlace(&seek());
    EXPECT_EQ(search.top, deck.top);
    EXPECT_EQ(search.left, deck.left + deck.width);

    // A move alone does not bring it along.
    second.move(300, 150);
    EXPECT_EQ(tunora::windowPlace(&seek()).top, search.top);
}

// Both the music deck's button and the time priority deck's menu show the window at that deck's
// top-left corner, with the last results still there.
TEST_F(DeckEntryTest, ButtonAndMenuEntryShowTheWindowAtTheDeckCornerAsItWas)
{
    buildTree();
    searchFrom("S");
    seek().cmdExit_Click();
    ASSERT_TRUE(seek().isHidden());

    frmPlayer &music = windows->player();
    music.move(40, 20);
    EXPECT_EQ(music.cmdWinSeek->text(), "Search &MP3");
    music.cmdWinSeek->click();
    EXPECT_FALSE(seek().isHidden());
    EXPECT_EQ(tunora::windowPlace(&seek()).top, tunora::windowPlace(&music).top);
    EXPECT_EQ(tunora::windowPlace(&seek()).left, tunora::windowPlace(&music).left);
    // The results of the earlier search are shown again.
    EXPECT_EQ(found(), treeOrder());
    EXPECT_FALSE(seek().Picture2->isHidden());
    seek().cmdExit_Click();

    frmPlayer2 &second = windows->player2();
    second.move(120, 30);
    ASSERT_EQ(second.mnuScanDrive->text(), "Scan Drive...");
    second.mnuScanDrive->trigger();
    EXPECT_FALSE(seek().isHidden());
    EXPECT_EQ(tunora::windowPlace(&seek()).top, tunora::windowPlace(&second).top);
    EXPECT_EQ(tunora::windowPlace(&seek()).left, tunora::windowPlace(&second).left);
    seek().hide();
}

// Opened from a deck near the screen's bottom-right corner, the window is pulled back until it
// fits inside the screen's available area.
TEST_F(DeckEntryTest, OpeningNearTheScreensEdgeKeepsTheWholeWindowOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    frmPlayer &music = windows->player();
    music.show();
    music.move(screen.right() - 100, screen.bottom() - 100);
    music.cmdWinSeek_Click();
    const tunora::WindowPlace search = tunora::windowPlace(&seek());
    // Builds the window's outer rectangle from its stored placement, so it can be compared with
    // the screen geometry.
    const QRect outer = tunora::twipsRect(search.left, search.top, search.width, search.height);
    EXPECT_TRUE(screen.contains(outer))
        << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height() << " on "
        << screen.width() << "x" << screen.height();
    seek().hide();
    music.hide();
}

} // namespace

namespace {

// Removes the tree by its raw bytes; errors are ignored, so a failed clean-up never fails a test.
void removeTree(const QTemporaryDir &dir)
{
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(dir.path()).toStdString(), ignored);
}

// Names written by another program in another code page: the bytes are not UTF-8.
class ForeignNamesTest : public WinSeekTest
{
protected:
    // QTemporaryDir removes through Qt's names, which cannot reach these files.
    ~ForeignNamesTest() override { removeTree(dir); }
    // Makes the file or folder named by raw bytes below the fixture's folder and returns the
    // program's form of its path.
    QString rawPath(const QByteArray &rel) const
    {
        // Joins the raw bytes onto the encoded fixture folder, then converts the result the way
        // the program converts names it reads from disk.
        return tunora::fileNameFromLocal(QFile::encodeName(dir.path()) + '/' + rel);
    }
    // The tag writer takes a Qt path, so the file is written under a plain name and then renamed
    // to the raw bytes.
    void rawMp3(const QByteArray &rel, const QByteArray &title)
    {
        ASSERT_TRUE(writeTaggedMp3(dir.filePath("tmp.mp3"), {title, "", "", "", "", 255}));
        ASSERT_EQ(std::rename(QFile::encodeName(dir.filePath("tmp.mp3")).constData(),
                              (QFile::encodeName(dir.path()) + '/' + rel).constData()),
                  0);
    }
    void rawMkdir(const QByteArray &rel)
    {
        // Creates the folder by its raw bytes, which a Qt path cannot name.
        ASSERT_EQ(::mkdir((QFile::encodeName(dir.path()) + '/' + rel).constData(), 0700), 0);
    }
};

// Files and folders with non-UTF-8 names must be listed, searched, have their tags read, and reach
// the music window under a path that still opens them.
TEST_F(ForeignNamesTest, AreListedSearchedAndHandedToTheMusicWindow)
{
    mkdir("L");
    mp3("L/plain.mp3", "Plain");
    rawMp3("L/caf\xe9.mp3", "Cafe");
    rawMkdir("L/Gr\xfcn");
    rawMp3("L/Gr\xfcn/inner.mp3", "Inner");

    ASSERT_TRUE(seek().dirList->setPath(path("L")));
    // Both the raw-named file and the plain one are listed; the raw-named folder is not counted as
    // a file.
    ASSERT_EQ(seek().filList->count(), 2);
    // Shown with the byte read as Windows-1252; the entry still names the file on disk.
    EXPECT_EQ(seek().filList->item(0)->text(), QString::fromUtf8("café.mp3"));
    EXPECT_EQ(seek().filList->filePath(0), rawPath("L/caf\xe9.mp3"));
    // Opening the raw-named folder must work and show its one file.
    ASSERT_TRUE(seek().dirList->setPath(rawPath("L/Gr\xfcn")));
    EXPECT_EQ(seek().filList->count(), 1);

    searchFrom("L");
    // The subfolder's file comes first, then the folder's own files, each kept under its raw-byte
    // path.
    EXPECT_EQ(found(), QStringList({rawPath("L/Gr\xfcn/inner.mp3"), rawPath("L/caf\xe9.mp3"),
                                    path("L/plain.mp3")}));
    // The tags were read, so the files were opened.
    QStringList titles;
    for (int i = 0; i < seek().lstClipList->topLevelItemCount(); ++i)
        titles << seek().lstClipList->topLevelItem(i)->text(DeckWindow::ColTitle);
    EXPECT_EQ(titles, QStringList({"Inner", "Cafe", "Plain"}));
    EXPECT_EQ(seek().lblCount->text(), " 3");

    seek().lstClipList->setCurrentItem(seek().lstClipList->topLevelItem(1));
    // The double-click must pass on the raw path unchanged, and with it the tag already read.
    seek().lstClipList_DblClick();
    ASSERT_EQ(windows->player().rowCount(), 1);
    EXPECT_EQ(windows->player().row(1)->text(DeckWindow::ColLocation), rawPath("L/caf\xe9.mp3"));
    EXPECT_EQ(windows->player().row(1)->text(DeckWindow::ColTitle), "Cafe");
}

// Same clean-up as ForeignNamesTest, on the fixture that plays real audio.
class ForeignNamesRealGraphTest : public RealGraphDeckFixture
{
protected:
    ~ForeignNamesRealGraphTest() override { removeTree(dir); }
};

TEST_F(ForeignNamesRealGraphTest, FoundFilePlaysInTheMusicWindow)
{
    const QByteArray folder = QFile::encodeName(dir.path());
    ASSERT_TRUE(tunora::test::writeSineWav(dir.filePath("tone.wav"), 2.0));
    // A short tone is renamed to a name with a non-UTF-8 byte before the search runs.
    ASSERT_EQ(std::rename((folder + "/tone.wav").constData(), (folder + "/t\xf6n.wav").constData()),
              0);
    WinSeek &seek = windows->seek();
    // The pattern is widened to WAV files so the tone is found.
    seek.txtSearchSpec->setText("*.wav");
    ASSERT_TRUE(seek.dirList->setPath(dir.path()));
    seek.cmdSearch_Click();
    ASSERT_EQ(seek.lstClipList->topLevelItemCount(), 1);
    seek.lstClipList->setCurrentItem(seek.lstClipList->topLevelItem(0));
    seek.lstClipList_DblClick();

    frmPlayer &music = windows->player();
    ASSERT_EQ(music.rowCount(), 1);
    QStringList errors;
    music.writeLogObserver = [&](int16_t, const QString &error, const QString &) {
        if (!error.isEmpty())
            errors << error;
    };
    music.btnPlay_Click();
    // The player of the channel now playing must hold the raw-named file; a positive duration
    // shows it was actually opened.
    const Player *player = music.Players[music.ChannelPlaying & 1].get();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->FileName(), tunora::fileNameFromLocal(folder + "/t\xf6n.wav"));
    EXPECT_GT(player->Duration(), 0);
    // Every error reported through the log hook is collected, so any failure to open or play the
    // file shows in the message.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
    music.btnStop_Click();
}

} // namespace
