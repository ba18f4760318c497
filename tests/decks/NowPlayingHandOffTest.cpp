/*
 * Tests what the music deck (frmPlayer) hands to the frmLive365 window each time a song loads, and
 * what reaches an HttpRecorder that stands in for the submission service. The fixture points the
 * Live365 endpoint setting at the recorder. addSong fills the tag columns that the window copies,
 * and switchOn turns sending on with the given credentials. Each test plays songs, waits for the
 * recorder to receive the expected number of requests, and then checks the decoded query fields in
 * the order they are sent: version, pass, handle, title, artist, album, seconds, fileName.
 */
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/files/LocalFileName.h"
#include "platform/settingsstore/SettingsStore.h"
#include "support/DeckFixture.h"
#include "support/FileBytes.h"
#include "support/HttpRecorder.h"
#include "timing/frmTiming.h"
#include "tools/frmLive365.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using tunora::test::decodedQuery;
using tunora::test::HttpRecorder;

namespace {

// Decodes the request's query and joins each pair as "key=value", keeping their order. Tests can
// then compare plain text, or pick a field by index, such as 3 for title or 7 for fileName.
QStringList values(const HttpRecorder::Request &request)
{
    QStringList list;
    for (const auto &pair : decodedQuery(request.target))
        list.append(pair.first + QLatin1Char('=') + pair.second);
    return list;
}

// The music window's song loads against a submission service on this machine.
class NowPlayingHandOffTest : public DeckFixture
{
protected:
    NowPlayingHandOffTest()
    {
        // The endpoint is saved before any test body runs. The first test checks that the Live365
        // window is not loaded until a song plays, so the window reads this address when it is
        // created.
        tunora::SaveSetting(QStringLiteral("Tunora Broadcast"), QStringLiteral("Live365"),
                            QStringLiteral("Endpoint"), server.endpoint());
    }

    QTreeWidgetItem *addSong(DeckWindow &window, const QString &path, double seconds,
                             const QString &title, const QString &artist, const QString &album)
    {
        // addRow sets the path and duration; the title, artist and CD columns are what the window
        // copies into its title, artist and album boxes.
        QTreeWidgetItem *item = addRow(window, path, seconds);
        item->setText(DeckWindow::ColTitle, title);
        item->setText(DeckWindow::ColArtist, artist);
        item->setText(DeckWindow::ColCd, album);
        return item;
    }
    // Getting live365() here also creates the window if no song has loaded it yet. The send box is
    // checked last, after the user and password are set.
    void switchOn(const QString &user, const QString &password)
    {
        frmLive365 &live = windows->live365();
        live.txtUserName->setText(user);
        live.txtPassword->setText(password);
        live.chkSend->setChecked(true);
    }

    HttpRecorder server;
};

TEST_F(NowPlayingHandOffTest, EverySongLoadFillsTheWindowAndSendsOnlyWhileTheSwitchIsOn)
{
    ASSERT_TRUE(server.listening());
    frmPlayer &player = windows->player();
    // Seconds are sent without the cuts: 300 - 10 - 20 = 270 for the first two songs, and 100 - 10
    // - 20 = 70 for the third.
    player.CutFirst = 10;
    player.CutLast = 20;
    // The path mixes "/" and "\\", and both count as separators: only "one.mp3" is expected as the
    // file name.
    addSong(player, QStringLiteral("C:/radio\\one.mp3"), 300, QStringLiteral("One"),
            QStringLiteral("A1"), QStringLiteral("B1"));
    addSong(player, QStringLiteral("/music/Rock/two.mp3"), 300,
            QStringLiteral("Rock & Roll = #1? 100% +x"), QStringLiteral("Art & Co"),
            QStringLiteral("Disc #2"));
    addSong(player, QStringLiteral("/music/three.mp3"), 100, QStringLiteral("Three"),
            QStringLiteral("A3"), QStringLiteral("B3"));
    EXPECT_FALSE(windows->isLive365Loaded());

    // The first load fills the window even though the switch is off. The window stays hidden and
    // nothing is sent.
    player.btnPlay_Click();
    ASSERT_TRUE(windows->isLive365Loaded());
    frmLive365 &live = windows->live365();
    EXPECT_FALSE(live.isVisible());
    EXPECT_EQ(live.txtTitle->text(), QStringLiteral("One"));
    EXPECT_EQ(live.txtArtist->text(), QStringLiteral("A1"));
    EXPECT_EQ(live.txtAlbum->text(), QStringLiteral("B1"));
    EXPECT_EQ(live.txtSeconds->text(), QStringLiteral("270"));
    EXPECT_EQ(live.txtFilename->text(), QStringLiteral("one.mp3"));
    EXPECT_FALSE(live.isSending());

    switchOn(QStringLiteral("station"), QStringLiteral("pw"));
    player.btnNext_Click();
    ASSERT_TRUE(server.waitForRequests(1));
    player.btnNext_Click();
    ASSERT_TRUE(server.waitForRequests(2));

    // Had the first load sent anything, "One" would have arrived first.
    ASSERT_EQ(server.requests.size(), 2u);
    // The raw target shows the encoding: space becomes %20, & becomes %26, = becomes %3D, #
    // becomes %23, ? becomes %3F, % becomes %25 and + becomes %2B. Without this, the title's own &
    // and = would split the query.
    EXPECT_EQ(server.requests[0].target,
              "/cgi-bin/add_song.cgi?version=2&pass=pw&handle=station"
              "&title=Rock%20%26%20Roll%20%3D%20%231%3F%20100%25%20%2Bx&artist=Art%20%26%20Co"
              "&album=Disc%20%232&seconds=270&fileName=two.mp3");
    EXPECT_EQ(
        values(server.requests[0]),
        QStringList({"version=2", "pass=pw", "handle=station", "title=Rock & Roll = #1? 100% +x",
                     "artist=Art & Co", "album=Disc #2", "seconds=270", "fileName=two.mp3"}));
    EXPECT_EQ(values(server.requests[1]),
              QStringList({"version=2", "pass=pw", "handle=station", "title=Three", "artist=A3",
                           "album=B3", "seconds=70", "fileName=three.mp3"}));
}

// A song without a tag whose file name is not UTF-8: the window shows the name as the lists
// do, and the service receives the name's own bytes, in the title as in the file name.
TEST_F(NowPlayingHandOffTest, NameThatIsNotUtf8IsShownAsTheListsShowItAndSentAsItsBytes)
{
    frmPlayer &player = windows->player();
    // The name holds the bytes 0xFC and 0x80, which are not valid UTF-8. With no tag set, the
    // title falls back to the name without its folder or extension.
    const QString name = tunora::fileNameFromLocal("/music/M\xfcller \x80.mp3");
    player.AddFileToList(name, 0, player.lstClipList);
    graphs.setDuration(name, 200);
    switchOn(QStringLiteral("station"), QStringLiteral("pw"));

    player.btnPlay_Click();
    ASSERT_TRUE(server.waitForRequests(1));
    frmLive365 &live = windows->live365();
    EXPECT_EQ(live.txtTitle->text(), QStringLiteral("M\u00fcller \u20ac"));
    EXPECT_EQ(live.txtFilename->text(), QStringLiteral("M\u00fcller \u20ac.mp3"));
    const QByteArray &target = server.requests.front().target;
    // The service gets the original bytes percent-encoded (%FC, %80), while the boxes show the
    // decoded text.
    EXPECT_TRUE(target.contains("&title=M%FCller%20%80&")) << target.constData();
    EXPECT_TRUE(target.endsWith("&fileName=M%FCller%20%80.mp3")) << target.constData();

    // A name typed over the box goes as typed.
    live.txtFilename->setText(QStringLiteral("M\u00fcller.mp3"));
    live.cmdSendId3Tags_Click();
    ASSERT_TRUE(server.waitForRequests(2));
    // Text typed over the name box is sent as UTF-8: ü becomes %C3%BC.
    EXPECT_TRUE(server.requests.back().target.endsWith("&fileName=M%C3%BCller.mp3"))
        << server.requests.back().target.constData();
}

TEST_F(NowPlayingHandOffTest, CredentialsTypedBeforeTheFirstSongAreSent)
{
    frmPlayer &player = windows->player();
    player.show();
    ASSERT_TRUE(player.cmdLive365id3->isVisibleTo(&player));
    EXPECT_EQ(player.cmdLive365id3->text(), QStringLiteral("PlayingNow Live365"));
    QTest::mouseClick(player.cmdLive365id3, Qt::LeftButton);
    frmLive365 &live = windows->live365();
    ASSERT_TRUE(live.isVisible());
    // The button opens the window without making it modal, so the deck stays usable while
    // credentials are typed.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    live.txtUserName->setFocus();
    live.txtUserName->selectAll();
    QTest::keyClicks(live.txtUserName, QStringLiteral("my station"));
    QTest::keyClick(live.txtUserName, Qt::Key_Tab);
    ASSERT_EQ(live.focusWidget(), live.txtPassword);
    QTest::keyClicks(live.txtPassword, QStringLiteral("p@ss word"));
    live.chkSend->setFocus();
    QTest::keyClick(live.chkSend, Qt::Key_Space);
    ASSERT_TRUE(live.chkSend->isChecked());

    addSong(player, QStringLiteral("/music/first.mp3"), 100, QStringLiteral("First"), QString(),
            QString());
    player.btnPlay_Click();
    ASSERT_TRUE(server.waitForRequests(1));
    const auto pairs = decodedQuery(server.requests[0].target);
    ASSERT_EQ(pairs.size(), 8);
    // Pair 1 is pass and pair 2 is handle. The space and @ come back intact after decoding.
    EXPECT_EQ(pairs[1].second, QStringLiteral("p@ss word"));
    EXPECT_EQ(pairs[2].second, QStringLiteral("my station"));
}

TEST_F(NowPlayingHandOffTest, UntaggedSongSendsTheFallbackTitleAndNoArtistOrAlbum)
{
    frmPlayer &player = windows->player();
    const QString path = dir.filePath(QStringLiteral("My Song.mp3"));
    // A real file with no tag: artist and album go out empty, and the title is the file name
    // without ".mp3".
    ASSERT_TRUE(tunora::test::writeBytes(path, QByteArray(400, '\0')));
    graphs.setDuration(path, 90);
    player.OpenFile(path, false, 0);
    ASSERT_EQ(player.rowCount(), 1);
    switchOn(QStringLiteral("s"), QStringLiteral("p"));
    player.btnPlay_Click();
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(values(server.requests[0]),
              QStringList({"version=2", "pass=p", "handle=s", "title=My Song",
                           "artist=", "album=", "seconds=90", "fileName=My Song.mp3"}));
}

TEST_F(NowPlayingHandOffTest, ClosedWindowHidesAndTheNextSongLoadStillSends)
{
    frmPlayer &player = windows->player();
    addRows(player, 3, 100);
    player.cmdLive365id3_Click();
    switchOn(QStringLiteral("s"), QStringLiteral("p"));
    frmLive365 &live = windows->live365();
    ASSERT_TRUE(live.isVisible());
    // close() returns false because the close is refused and the window only hides. It stays
    // loaded, so the next song still sends.
    EXPECT_FALSE(live.close());
    EXPECT_TRUE(live.isHidden());

    player.btnPlay_Click();
    ASSERT_TRUE(server.waitForRequests(1));
    // addRows names its first row song01.mp3, and index 7 is the fileName field.
    EXPECT_EQ(values(server.requests[0]).value(7), QStringLiteral("fileName=song01.mp3"));

    // The button brings the same window back, with what it held.
    player.cmdLive365id3_Click();
    EXPECT_TRUE(live.isVisible());
    EXPECT_EQ(&windows->live365(), &live);
    EXPECT_TRUE(live.chkSend->isChecked());
}

TEST_F(NowPlayingHandOffTest, TimePriorityWindowHandsNothingOver)
{
    frmPlayer &player = windows->player();
    frmPlayer2 &player2 = windows->player2();
    addRows(player2, 2, 100);
    addSong(player, QStringLiteral("/music/music.mp3"), 100, QStringLiteral("Music"), QString(),
            QString());
    switchOn(QStringLiteral("s"), QStringLiteral("p"));
    player2.btnPlay_Click();
    // A play in the time-priority window (frmPlayer2) starts no send. The single request that
    // follows comes from the music deck.
    EXPECT_FALSE(windows->live365().isSending());
    player.btnPlay_Click();
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(values(server.requests[0]).value(3), QStringLiteral("title=Music"));
}

TEST_F(NowPlayingHandOffTest, PasswordReachesNoSettingsFile)
{
    const QByteArray password = "Zq-secret-77";
    frmPlayer &player = windows->player();
    addRows(player, 2, 100);
    switchOn(QStringLiteral("s"), QString::fromLatin1(password));
    player.btnPlay_Click();
    ASSERT_TRUE(server.waitForRequests(1));
    player.SaveSettings();
    windows->player2().SaveSettings();
    windows->timing().SaveSettings();
    // Destroying the windows runs any saving they do on close before the files are scanned.
    windows.reset();

    QByteArray everything;
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        everything += tunora::test::readBytes(it.next());
    // A non-empty result shows that settings files were actually read, so the missing password
    // means something.
    EXPECT_FALSE(everything.isEmpty());
    EXPECT_FALSE(everything.contains(password));
}

} // namespace
