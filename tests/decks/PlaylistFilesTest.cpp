/*
 * Drives the fixture's decks and search window to check how files become rows and how .m3u lists
 * are read and written. Each test adds files through AddFileToList or OpenFile, then reads rows
 * back by 1-based row(n), the column helper or topLevelItem, and compares column text, the
 * ItemPlaying index, saved bytes and the messages that MessageLog catches. Parameterised suites
 * cover the title taken from an untagged name, insert positions, which names count as playlists,
 * and the play-over-music rule. Each case struct's name field labels its case through PrintTo and
 * the name generator.
 */
#include "decks/DeckWindow.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/files/LocalFileName.h"
#include "platform/files/RegularFile.h"
#include "platform/shell/MessageBox.h"
#include "support/DeckFixture.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/MessageLog.h"
#include "support/TaggedMp3.h"
#include "tools/FileDrag.h"
#include "tools/WinSeek.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <vector>

#include <fcntl.h>
#include <unistd.h>

using tunora::test::Id3v1Fields;
using tunora::test::MessageLog;
using tunora::test::readBytes;
using tunora::test::writeBytes;
using tunora::test::writeTaggedMp3;

namespace {

// Gives every test below player(), the fixture's music deck, and path(), which places a name
// inside the fixture's folder dir.
class PlaylistFilesTest : public DeckFixture
{
protected:
    frmPlayer &player() { return windows->player(); }
    QString path(const QString &name) const { return dir.filePath(name); }
};

// Genre number 17 shows as its ID3v1 name "Rock". The second column and the two after the location
// get no text from the file.
TEST_F(PlaylistFilesTest, RowTakesTheTagColumnsAndLeavesTheOthersEmpty)
{
    const QString file = path(QStringLiteral("tagged.mp3"));
    ASSERT_TRUE(writeTaggedMp3(file, {"My Title", "Artist", "Album", "1999", "Nice", 17}));
    player().AddFileToList(file, 0, player().lstClipList);

    ASSERT_EQ(player().rowCount(), 1);
    const QTreeWidgetItem *row = player().row(1);
    // Ten entries, one per column in order. If ColumnCount grows, this list must grow with it or
    // expected[col] runs past its end.
    const QStringList expected = {"My Title", "",     "Artist", "Album", "1999",
                                  "Rock",     "Nice", file,     "",      ""};
    for (int col = 0; col < DeckWindow::ColumnCount; ++col)
        EXPECT_EQ(row->text(col), expected[col]) << "column " << col;
}

// One untagged file name and the title the row should take from it. name only labels the case.
struct TitleCase
{
    const char *name;
    QString fileName;
    QString title;
};

// Lets gtest print a failing parameter as its label.
void PrintTo(const TitleCase &c, std::ostream *os)
{
    *os << c.name;
}

class TitleFallbackTest : public PlaylistFilesTest, public ::testing::WithParamInterface<TitleCase>
{
};

// A name with no file behind it has no tag to read, so the title comes from the name itself and
// the artist stays empty.
TEST_P(TitleFallbackTest, UntaggedFileTitle)
{
    player().AddFileToList(GetParam().fileName, 0, player().lstClipList);
    ASSERT_EQ(player().rowCount(), 1);
    EXPECT_EQ(player().row(1)->text(DeckWindow::ColTitle), GetParam().title);
    EXPECT_EQ(player().row(1)->text(DeckWindow::ColLocation), GetParam().fileName);
    EXPECT_EQ(player().row(1)->text(DeckWindow::ColArtist), QString());
}

// Worked through: the title is whatever follows the last slash or backslash, with four characters
// dropped only when more than four remain. "/m/Track1234" leaves "Track1234", nine characters, and
// dropping four gives "Track", so no dot is looked for. "x.mp3" has five characters and gives "x".
// ".mp3" has exactly four and stays whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, TitleFallbackTest,
    ::testing::Values(TitleCase{"Backslashes", "C:\\Music\\Song One.mp3", "Song One"},
                      TitleCase{"Slashes", "C:/Music/Song One.mp3", "Song One"},
                      TitleCase{"MixedTakesLastSeparator", "/a\\b/c\\Tune.wav", "Tune"},
                      TitleCase{"NoFolder", "Song.mp3", "Song"},
                      TitleCase{"FiveCharacters", "x.mp3", "x"},
                      TitleCase{"FourCharactersStayWhole", ".mp3", ".mp3"},
                      TitleCase{"Empty", "", ""},
                      TitleCase{"DotlessNameLosesFourCharacters", "/m/Track1234", "Track"}),
    [](const ::testing::TestParamInfo<TitleCase> &info) { return std::string(info.param.name); });

// A title made only of NUL bytes is still a title. The row keeps all 30 of them instead of falling
// back to the file name.
TEST_F(PlaylistFilesTest, TagTitleOfNulBytesIsKept)
{
    const QString file = path(QStringLiteral("nul.mp3"));
    ASSERT_TRUE(writeTaggedMp3(file, {QByteArray(30, '\0'), "Artist", "", "", "", 0}));
    player().AddFileToList(file, 0, player().lstClipList);
    EXPECT_EQ(player().row(1)->text(DeckWindow::ColTitle), QString(30, QChar(0)));
}

// Fields padded with NUL bytes, as most taggers write them, show their text up to the first
// NUL; the row keeps the whole field.
TEST_F(PlaylistFilesTest, NulPaddedTagFieldsShowTheirTextUpToTheFirstNul)
{
    const QString file = path(QStringLiteral("padded.mp3"));
    ASSERT_TRUE(
        writeTaggedMp3(file, {QByteArray("Tone") + QByteArray(26, '\0'),
                              QByteArray("Gen\0erator", 10), QByteArray(30, '\0'), "", "", 0}));
    player().AddFileToList(file, 0, player().lstClipList);
    QTreeWidget *list = player().lstClipList;
    // The list's delegate cuts the text at the NUL when it draws the row, so the test asks the
    // delegate for its display text instead of reading the item.
    const auto *delegate = qobject_cast<QStyledItemDelegate *>(list->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const auto shown = [&](int column) {
        return delegate->displayText(list->topLevelItem(0)->data(column, Qt::DisplayRole),
                                     QLocale());
    };
    EXPECT_EQ(shown(DeckWindow::ColTitle), QStringLiteral("Tone"));
    EXPECT_EQ(shown(DeckWindow::ColArtist), QStringLiteral("Gen"));
    // The all-NUL third field lands in ColCd and shows nothing.
    EXPECT_EQ(shown(DeckWindow::ColCd), QString());
    EXPECT_EQ(shown(DeckWindow::ColLocation), file);
    // The stored text keeps the 26 padding NULs. Only the displayed text stops at the first one.
    EXPECT_EQ(player().row(1)->text(DeckWindow::ColTitle),
              QStringLiteral("Tone") + QString(26, QChar(0)));
}

// A file without a tag whose name holds bytes of another code page than UTF-8: every list
// shows its title and location with each such byte as its Windows-1252 character, as the
// search window always did, and the rows keep the name's bytes.
TEST_F(PlaylistFilesTest, NameThatIsNotUtf8ShowsTheSameInEveryList)
{
    // The name is built as raw bytes and created with open(2), so the name on disk really carries
    // bytes that are not UTF-8.
    const QByteArray bytes = QFile::encodeName(dir.path()) + "/M\xfcller \x80.wav";
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // fileNameFromLocal turns those bytes into the QString the program uses. Every row must hold
    // this exact value.
    const QString name = tunora::fileNameFromLocal(bytes);
    // Three ways into a list: OpenFile on both decks, and AddFileToList straight into the search
    // window's list.
    player().OpenFile(name);
    windows->player2().OpenFile(name);
    player().AddFileToList(name, 0, windows->seek().lstClipList);

    const QString title = QStringLiteral("M\u00fcller \u20ac");
    const QTreeWidget *lists[] = {player().lstClipList, windows->player2().lstClipList,
                                  windows->seek().lstClipList};
    for (const QTreeWidget *list : lists) {
        ASSERT_EQ(list->topLevelItemCount(), 1) << list->objectName().toStdString();
        const QTreeWidgetItem *row = list->topLevelItem(0);
        EXPECT_EQ(row->text(DeckWindow::ColLocation), name);
        const auto *delegate = qobject_cast<QStyledItemDelegate *>(list->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        const auto shown = [&](int column) {
            return delegate->displayText(row->data(column, Qt::DisplayRole), QLocale());
        };
        EXPECT_EQ(shown(DeckWindow::ColTitle), title);
        // The shown location is the test folder's path, then the same mapped title and the
        // extension.
        EXPECT_EQ(shown(DeckWindow::ColLocation),
                  dir.path() + QLatin1Char('/') + title + QStringLiteral(".wav"));
    }
}

struct InsertCase
{
    const char *name;
    // The 1-based row the new file goes before. 0 appends, as does count plus one. Anything
    // outside 0 to count plus one adds nothing.
    int32_t insertPos;
    // ItemPlaying before the insert: the 1-based row on air, 0 for none, or -1 as in the
    // AfterEmptyListMark case.
    int16_t playingBefore;
    // Row 0 would never be a real landing place, since rows count from 1.
    int expectedRow; // where the new row lands; 0 for no row
    // Expected ItemPlaying afterwards. It grows by one only when the new row lands at or above the
    // song on air.
    int16_t playingAfter;
};

void PrintTo(const InsertCase &c, std::ostream *os)
{
    *os << c.name;
}

class InsertPositionTest : public PlaylistFilesTest,
                           public ::testing::WithParamInterface<InsertCase>
{
};

TEST_P(InsertPositionTest, ItemPlayingFollowsTheSongOnAir)
{
    const InsertCase &c = GetParam();
    // Eight rows. paths[k] is row k+1's location, so paths[playingBefore - 1] names the song on
    // air before the insert.
    const QStringList paths = addRows(player(), 8, 100);
    player().ItemPlaying = c.playingBefore;
    player().AddFileToList(QStringLiteral("/new/added.mp3"), c.insertPos, player().lstClipList);

    EXPECT_EQ(player().ItemPlaying, c.playingAfter);
    if (c.expectedRow == 0) {
        EXPECT_EQ(player().rowCount(), 8);
        return;
    }
    ASSERT_EQ(player().rowCount(), 9);
    EXPECT_EQ(player().row(c.expectedRow)->text(DeckWindow::ColLocation), "/new/added.mp3");
    // Only when a song was on air: its location must be found at the new ItemPlaying, which shows
    // the index followed the song and not the row number.
    if (c.playingBefore >= 1)
        EXPECT_EQ(player().row(player().ItemPlaying)->text(DeckWindow::ColLocation),
                  paths[c.playingBefore - 1]);
}

// With eight rows and row 5 on air: inserting at row 3 or row 5 pushes the song to row 6, while
// row 6 leaves it at 5. Both 0 and 9 append as row 9. Positions 10 and -2 add nothing and leave
// ItemPlaying at 5. A first-row insert with row 8 on air moves it to 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsertPositionTest,
    ::testing::Values(InsertCase{"AbovePlaying", 3, 5, 3, 6}, InsertCase{"AtPlaying", 5, 5, 5, 6},
                      InsertCase{"BelowPlaying", 6, 5, 6, 5}, InsertCase{"EndByZero", 0, 5, 9, 5},
                      InsertCase{"EndByCountPlusOne", 9, 5, 9, 5},
                      InsertCase{"FirstRow", 1, 8, 1, 9}, InsertCase{"NothingOnAir", 1, 0, 1, 0},
                      InsertCase{"AfterEmptyListMark", 1, -1, 1, -1},
                      InsertCase{"BeyondCountPlusOneAddsNothing", 10, 5, 0, 5},
                      InsertCase{"NegativeAddsNothing", -2, 5, 0, 5}),
    [](const ::testing::TestParamInfo<InsertCase> &info) { return std::string(info.param.name); });

// Adding to a list other than the deck's own lstClipList inserts there but leaves ItemPlaying and
// the deck's rows alone, even at position 1, above the row on air.
TEST_F(PlaylistFilesTest, RowsForAnotherListNeverMoveItemPlaying)
{
    addRows(player(), 3, 100);
    player().ItemPlaying = 2;
    QTreeWidget tagList;
    tagList.setColumnCount(DeckWindow::ColumnCount);
    // A blank first row, so the insert at position 1 lands at index 0 and the append lands at
    // index 2.
    new QTreeWidgetItem(&tagList);
    player().AddFileToList(QStringLiteral("/x/Found.mp3"), 1, &tagList);
    player().AddFileToList(QStringLiteral("/x/Other.mp3"), 0, &tagList);

    EXPECT_EQ(player().ItemPlaying, 2);
    EXPECT_EQ(player().rowCount(), 3);
    ASSERT_EQ(tagList.topLevelItemCount(), 3);
    EXPECT_EQ(tagList.topLevelItem(0)->text(DeckWindow::ColTitle), "Found");
    EXPECT_EQ(tagList.topLevelItem(2)->text(DeckWindow::ColLocation), "/x/Other.mp3");
}

TEST_F(PlaylistFilesTest, SaveThenReopenGivesTheSameLocationsAndTagsAgain)
{
    const QString tagged = path(QStringLiteral("Ünïcode dir/tagged song.mp3"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("Ünïcode dir"))));
    ASSERT_TRUE(writeTaggedMp3(tagged, {"Tagged", "Who", "", "", "", 0}));
    // The empty QString becomes an empty line in the file, and reopening turns it back into a row
    // with no location.
    const QStringList paths = {QStringLiteral("/music/with space.mp3"), tagged,
                               QStringLiteral("C:\\Música\\Ñandú €.mp3"), QString(),
                               QStringLiteral("/日本/歌.wav")};
    for (const QString &p : paths)
        player().AddFileToList(p, 0, player().lstClipList);

    const QString list = path(QStringLiteral("saved list.m3u"));
    player().SavePlayList(list);
    QByteArray expected;
    // The expected file is each location as UTF-8 followed by CR LF, in row order, with no header
    // line.
    for (const QString &p : paths)
        expected += p.toUtf8() + "\r\n";
    EXPECT_EQ(readBytes(list), expected);

    // Clearing first leaves the reopened rows as the only rows, so the whole column can be
    // compared with paths.
    player().mnuClear_Click();
    player().OpenFile(list);
    EXPECT_EQ(column(player(), DeckWindow::ColLocation), paths);
    // Row 2 is the tagged file. Its title and artist come from reading its tag again on reopen,
    // since the list holds only locations.
    EXPECT_EQ(player().row(2)->text(DeckWindow::ColTitle), "Tagged");
    EXPECT_EQ(player().row(2)->text(DeckWindow::ColArtist), "Who");
}

// Saving an empty deck still cuts an existing list down to zero bytes instead of leaving its old
// lines.
TEST_F(PlaylistFilesTest, SavingAnEmptyListWritesZeroBytes)
{
    const QString list = path(QStringLiteral("empty.m3u"));
    ASSERT_TRUE(writeBytes(list, "/old.mp3\r\n"));
    player().SavePlayList(list);
    EXPECT_TRUE(QFile::exists(list));
    EXPECT_EQ(QFile(list).size(), 0);
}

TEST_F(PlaylistFilesTest, FailedSaveKeepsTheOldFileAndTellsTheOperator)
{
    MessageLog log;
    addRows(player(), 2, 100);
    // A folder no one may write to, whoever runs the program.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    const QString list = path(QStringLiteral("locked/list.m3u"));
    const QByteArray old("/old/one.mp3\r\n/old/two.mp3\r\n");
    ASSERT_TRUE(writeBytes(list, old));
    // Write permission is taken from the folder only after the old list has been written into it.
    // The checks below expect that list to survive the failed save byte for byte.
    ASSERT_TRUE(
        QFile::setPermissions(path(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner));

    player().SavePlayList(list);
    // Permission is given back before any check, so the folder can be cleaned up even if an
    // expectation fails.
    QFile::setPermissions(path(QStringLiteral("locked")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readBytes(list), old);
    // Exactly one message, under the program's title, and the deck's rows are untouched.
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].title, "Tunora Broadcast");
    EXPECT_EQ(player().rowCount(), 2);
}

TEST_F(PlaylistFilesTest, FullDiskKeepsTheOldFileForSmallAndLargeListsAndSaysSo)
{
    const QByteArray old("/old/one.mp3\r\n/old/two.mp3\r\n");
    // Both sizes overrun the 8-byte limit, so the result must not depend on how much there was to
    // write. The deck is cleared each round so the row count matches.
    for (const int rows : {2, 600}) {
        SCOPED_TRACE(rows);
        player().mnuClear_Click();
        addRows(player(), rows, 100);
        const QString list = path(QStringLiteral("full.m3u"));
        ASSERT_TRUE(writeBytes(list, old));
        MessageLog log;
        {
            // While in scope, FileSizeLimit keeps files to 8 bytes, so the save runs out of room
            // as on a full disk. The inner block ends the limit before the file is read back.
            FileSizeLimit full(8);
            ASSERT_TRUE(full.active());
            player().SavePlayList(list);
        }
        EXPECT_EQ(readBytes(list), old);
        ASSERT_EQ(log.messages.size(), 1u);
        // The message names the list's path, so the operator can tell which file was not saved.
        EXPECT_TRUE(log.messages[0].text.contains(list)) << log.messages[0].text.toStdString();
        EXPECT_EQ(player().rowCount(), rows);
    }
}

// A line feed in a path would split that entry into two lines of the list, so the whole save is
// refused: the old file stays and the single message names the bad path.
TEST_F(PlaylistFilesTest, RowWithALineBreakInItsPathIsNotSavedAndIsNamed)
{
    player().AddFileToList(path(QStringLiteral("plain.mp3")), 0, player().lstClipList);
    const QString broken = path(QStringLiteral("two\nlines.mp3"));
    player().AddFileToList(broken, 0, player().lstClipList);
    const QString list = path(QStringLiteral("list.m3u"));
    const QByteArray old("/old.mp3\r\n");
    ASSERT_TRUE(writeBytes(list, old));
    MessageLog log;
    player().SavePlayList(list);
    EXPECT_EQ(readBytes(list), old);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_TRUE(log.messages[0].text.contains(broken));
}

// With the folder missing, the save creates nothing and shows one message.
TEST_F(PlaylistFilesTest, SaveIntoMissingFolderTellsTheOperator)
{
    MessageLog log;
    addRows(player(), 1, 100);
    const QString list = path(QStringLiteral("no such folder/list.m3u"));
    player().SavePlayList(list);
    EXPECT_FALSE(QFile::exists(list));
    EXPECT_EQ(log.messages.size(), 1u);
}

TEST_F(PlaylistFilesTest, PlaylistLinesBecomeRowsAndCommentsAddNone)
{
    const QString list = path(QStringLiteral("list.m3u"));
    // Worked through: the two # lines add nothing, and /a.mp3 is one row. The bare CR LF is an
    // empty row. " rel/b.mp3 " ends at a lone CR and is joined to the playlist's folder, spaces
    // kept. The last line has no ending and still counts.
    ASSERT_TRUE(writeBytes(list, "#EXTM3U\r\n#EXTINF:10,x\r\n/a.mp3\r\n\r\n rel/b.mp3 \r/c.mp3"));
    player().OpenFile(list);
    // A relative line names a file beside the playlist; nothing is trimmed.
    EXPECT_EQ(column(player(), DeckWindow::ColLocation),
              QStringList({"/a.mp3", "", path(QStringLiteral(" rel/b.mp3 ")), "/c.mp3"}));
    // The empty line is a row with an empty title.
    EXPECT_EQ(player().row(2)->text(DeckWindow::ColTitle), QString());
    // Once loading ends, the progress bar is back at 0 and the status panel at its idle text.
    EXPECT_EQ(player().ProgressBar1->value(), 0);
    EXPECT_EQ(player().statusBarText(), DeckWindow::StatusPanelIdleText);
}

TEST_F(PlaylistFilesTest, LineCounterCountsCommentsToo)
{
    // Lines long enough that every line moves the progress bar: at each move the panel
    // still shows the count of the lines before it.
    const QString list = path(QStringLiteral("count.m3u"));
    ASSERT_TRUE(writeBytes(list, "#EXTM3U header line......\r\n/music/first song.mp3....\r\n"
                                 "#EXTINF comment line......\r\n/music/second song.mp3...\r\n"));
    QStringList shown;
    // Records the status panel each time the bar moves. Comment lines count along with the rest,
    // so the readings reach 4 though only two rows are added.
    QObject::connect(player().ProgressBar1, &QProgressBar::valueChanged,
                     [&] { shown << player().statusBarText(); });
    player().OpenFile(list);

    EXPECT_EQ(shown, QStringList({DeckWindow::StatusPanelIdleText, "1", "2", "3", "4"}));
    EXPECT_EQ(player().rowCount(), 2);
    EXPECT_EQ(player().statusBarText(), DeckWindow::StatusPanelIdleText);
}

// A bare LF ends a line as CR LF does, in plain and commented lists alike. The second open appends
// after the first.
TEST_F(PlaylistFilesTest, LineFeedEndsALine)
{
    const QString list = path(QStringLiteral("lf.m3u"));
    ASSERT_TRUE(writeBytes(list, "/a.mp3\n/b.mp3\n"));
    const QString comment = path(QStringLiteral("lfcomment.m3u"));
    ASSERT_TRUE(writeBytes(comment, "#EXTM3U\n/c.mp3\n"));
    player().OpenFile(list);
    player().OpenFile(comment);
    EXPECT_EQ(column(player(), DeckWindow::ColLocation),
              QStringList({"/a.mp3", "/b.mp3", "/c.mp3"}));
}

// A playlist that cannot be read adds no row, not even one for its own name.
TEST_F(PlaylistFilesTest, MissingPlaylistAddsNothing)
{
    player().OpenFile(path(QStringLiteral("missing.m3u")));
    EXPECT_EQ(player().rowCount(), 0);
}

struct NameCase
{
    const char *name;
    QString fileName;
    // True when the file must be read as a list of entries, false when it becomes a single row of
    // its own.
    bool playlist;
};

void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name;
}

class PlaylistNameTest : public PlaylistFilesTest, public ::testing::WithParamInterface<NameCase>
{
};

// Only the last three characters decide, in any case. "listm3u" has no dot and still counts.
// "a.m3u8" ends in "3u8" and is media.
TEST_P(PlaylistNameTest, LastThreeLettersDecide)
{
    const QString file = path(GetParam().fileName);
    ASSERT_TRUE(writeBytes(file, "/inside/one.mp3\r\n/inside/two.mp3\r\n"));
    // The second argument is the clear-list flag and the third the insert position, as the tests
    // further down use them.
    player().OpenFile(file, false, 0);
    const QStringList expected = GetParam().playlist
                                     ? QStringList({"/inside/one.mp3", "/inside/two.mp3"})
                                     : QStringList({file});
    EXPECT_EQ(column(player(), DeckWindow::ColLocation), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaylistNameTest,
    ::testing::Values(NameCase{"Lower", "a.m3u", true}, NameCase{"Upper", "a.M3U", true},
                      NameCase{"Mixed", "a.m3U", true}, NameCase{"NoDot", "listm3u", true},
                      NameCase{"M3u8IsMedia", "a.m3u8", false},
                      NameCase{"Mp3IsMedia", "a.mp3", false}),
    [](const ::testing::TestParamInfo<NameCase> &info) { return std::string(info.param.name); });

// Entries from a playlist are appended whatever insert position is given, so ItemPlaying stays at
// 5. The clear flag set to true does not empty the rows either.
TEST_F(PlaylistFilesTest, PlaylistEntriesGoToTheEndWhateverInsertPos)
{
    const QStringList paths = addRows(player(), 6, 100);
    player().ItemPlaying = 5;
    const QString list = path(QStringLiteral("more.m3u"));
    ASSERT_TRUE(writeBytes(list, "/more/a.mp3\r\n/more/b.mp3\r\n"));
    player().OpenFile(list, true, 2);
    EXPECT_EQ(player().ItemPlaying, 5);
    EXPECT_EQ(column(player(), DeckWindow::ColLocation),
              paths + QStringList({"/more/a.mp3", "/more/b.mp3"}));
}

// A single media file, unlike playlist entries, goes in at the insert position. It becomes row 3
// of seven and pushes the song on air from 5 to 6.
TEST_F(PlaylistFilesTest, MediaFileGoesToInsertPosAndClearListHasNoEffect)
{
    addRows(player(), 6, 100);
    player().ItemPlaying = 5;
    player().OpenFile(QStringLiteral("/single/song.mp3"), true, 3);
    EXPECT_EQ(player().rowCount(), 7);
    EXPECT_EQ(player().row(3)->text(DeckWindow::ColLocation), "/single/song.mp3");
    EXPECT_EQ(player().ItemPlaying, 6);
}

// Lists do not nest. A line naming another .m3u becomes a row for that name, and the inner file is
// never read.
TEST_F(PlaylistFilesTest, PlaylistNamingAnotherPlaylistAddsItAsARow)
{
    const QString inner = path(QStringLiteral("inner.m3u"));
    ASSERT_TRUE(writeBytes(inner, "/never/read.mp3\r\n"));
    const QString outer = path(QStringLiteral("outer.m3u"));
    ASSERT_TRUE(writeBytes(outer, (inner + "\r\n").toUtf8()));
    player().OpenFile(outer);
    EXPECT_EQ(column(player(), DeckWindow::ColLocation), QStringList({inner}));
}

TEST_F(PlaylistFilesTest, OpenMenuOpensTheChosenFileAtTheEnd)
{
    addRows(player(), 2, 100);
    QString filterSeen;
    bool saveAsked = true;
    // Takes the place of the file dialog: it records whether a save dialog was asked for and which
    // filter was offered, then returns the chosen name.
    player().fileDialogHandler = [&](bool save, const QString &filter) {
        saveAsked = save;
        filterSeen = filter;
        return QStringLiteral("/picked/song.mp3");
    };
    player().mnuOpen_Click();
    EXPECT_FALSE(saveAsked);
    EXPECT_EQ(player().rowCount(), 3);
    EXPECT_EQ(player().row(3)->text(DeckWindow::ColLocation), "/picked/song.mp3");
    // The filter must offer upper- and lower-case patterns for each of the three file types.
    for (const char *pattern : {"*.M3U", "*.m3u", "*.mp3", "*.MP3", "*.wav", "*.WAV"})
        EXPECT_TRUE(filterSeen.contains(QLatin1String(pattern))) << pattern;
}

// An empty name from the dialog counts as a cancel. No row is added and no .m3u file is written
// into the folder.
TEST_F(PlaylistFilesTest, CancelledDialogsDoNothing)
{
    addRows(player(), 2, 100);
    player().fileDialogHandler = [](bool, const QString &) { return QString(); };
    player().mnuOpen_Click();
    player().mnuSaveListAs_Click();
    EXPECT_EQ(player().rowCount(), 2);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).filter(".m3u").isEmpty());
}

TEST_F(PlaylistFilesTest, SaveListAsUsesTheNameAsItComesBack)
{
    const QStringList paths = addRows(player(), 2, 100);
    const QString chosen = path(QStringLiteral("no extension"));
    QString filterSeen;
    player().fileDialogHandler = [&](bool save, const QString &filter) {
        EXPECT_TRUE(save);
        filterSeen = filter;
        return chosen;
    };
    player().mnuSaveListAs_Click();
    // Same format as SavePlayList: each location followed by CR LF, written to the name exactly as
    // the dialog returned it.
    EXPECT_EQ(readBytes(chosen), (paths.join("\r\n") + "\r\n").toUtf8());
    EXPECT_TRUE(filterSeen.contains("*.M3U") && filterSeen.contains("*.m3u"));
    // No extension is added to a name that has none.
    EXPECT_FALSE(QFile::exists(chosen + ".m3u"));
}

struct MoCase
{
    const char *name;
    QString fileName;
    // State of the play-over-music box before opening. checkedAfter is what the box and
    // PlayOverMusic must show afterwards.
    bool checkedBefore;
    bool checkedAfter;
};

void PrintTo(const MoCase &c, std::ostream *os)
{
    *os << c.name;
}

class PlayOverMusicRuleTest : public PlaylistFilesTest, public ::testing::WithParamInterface<MoCase>
{
};

TEST_P(PlayOverMusicRuleTest, PlaylistNameSetsPlayAdsOverMusic)
{
    frmPlayer2 &window = windows->player2();
    ASSERT_NE(window.chkPlayOverMusic, nullptr);
    const MoCase &c = GetParam();
    window.chkPlayOverMusic->setChecked(c.checkedBefore);
    // Names beginning with C: are used as given and no file is written for them, so
    // MissingFileStillApplies opens a list that is not there.
    const QString file = c.fileName.startsWith("C:") ? c.fileName : path(c.fileName);
    if (!c.fileName.startsWith("C:")) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(writeBytes(file, "/ad/one.mp3\r\n"));
    }
    window.OpenFile(file, false, 0);
    EXPECT_EQ(window.chkPlayOverMusic->isChecked(), c.checkedAfter);
    // PlayOverMusic mirrors the box as 1 or 0.
    EXPECT_EQ(window.PlayOverMusic, c.checkedAfter ? 1 : 0);
}

// A list name beginning with MO- in either case checks the box. "morning.m3u" lacks the dash and
// unchecks it. A folder named mo- does not count, only the file name. An .mp3 named mo- leaves the
// box as it was, checked or not.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayOverMusicRuleTest,
    ::testing::Values(MoCase{"UpperMo", "MO-Morning.m3u", false, true},
                      MoCase{"LowerMo", "mo-evening.M3U", false, true},
                      MoCase{"OtherName", "morning.m3u", true, false},
                      MoCase{"MoInFolderOnly", "mo-dir/plain.m3u", true, false},
                      MoCase{"MissingFileStillApplies", "C:\\Lists\\MO-Gone.m3u", false, true},
                      MoCase{"MediaFileLeavesItChecked", "mo-spot.mp3", true, true},
                      MoCase{"MediaFileLeavesItUnchecked", "mo-spot.mp3", false, false}),
    [](const ::testing::TestParamInfo<MoCase> &info) { return std::string(info.param.name); });

TEST_F(PlaylistFilesTest, MusicWindowHasNoPlayOverMusicRule)
{
    const QString file = path(QStringLiteral("MO-Music.m3u"));
    ASSERT_TRUE(writeBytes(file, "/m/one.mp3\r\n"));
    frmPlayer2 &other = windows->player2();
    // The box is tested for null before use, and its state must be the same after the music deck
    // opens an MO- list.
    const bool before = other.chkPlayOverMusic && other.chkPlayOverMusic->isChecked();
    player().OpenFile(file);
    EXPECT_EQ(other.chkPlayOverMusic && other.chkPlayOverMusic->isChecked(), before);
    EXPECT_EQ(player().rowCount(), 1);
}

// A list naming files whose names are Latin-1 bytes on disk: opened, saved, opened again, it
// still names the same files, and the daily log names them as they are on disk.
TEST_F(PlaylistFilesTest, NamesThatAreNotUtf8SurviveOpenSaveOpenAndTheLog)
{
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray names[] = {folder + "/caf\xe9.mp3", folder + "/Gr\xfcn \x80.wav"};
    for (const QByteArray &name : names) {
        // Created through open(2) with the raw bytes, so the names on disk are not UTF-8.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << name.constData();
        ::close(fd);
    }
    const QString list = path(QStringLiteral("latin1.m3u"));
    // One name as a whole path, one beside the list.
    ASSERT_TRUE(writeBytes(list, names[0] + "\r\nGr\xfcn \x80.wav\r\n"));
    player().OpenFile(list);
    const QStringList locations = column(player(), DeckWindow::ColLocation);
    ASSERT_EQ(locations.size(), 2);
    for (const QString &location : locations)
        EXPECT_TRUE(tunora::isRegularFile(location)) << location.toStdString();

    player().SavePlayList(list);
    // The save writes back the original bytes, with both entries now as whole paths; the second is
    // resolved against the list's folder.
    EXPECT_EQ(readBytes(list), names[0] + "\r\n" + names[1] + "\r\n");
    player().mnuClear_Click();
    player().OpenFile(list);
    EXPECT_EQ(column(player(), DeckWindow::ColLocation), locations);

    // A fixed log clock makes the daily log's file name known in advance.
    windows->setLogClock([] { return QDateTime(QDate(2001, 3, 5), QTime(9, 0, 0)); });
    player().strLogPath = dir.path() + QLatin1Char('/');
    player().WriteLogEnabled = true;
    player().WriteLog(0, QString(), locations[1]);
    const QByteArray log = readBytes(path(QStringLiteral("20010305.log")));
    // The log line ends with " ; ", the file's name as its bytes on disk, and CR LF.
    EXPECT_TRUE(log.endsWith(" ; " + names[1] + "\r\n")) << log.toStdString();
}

} // namespace
