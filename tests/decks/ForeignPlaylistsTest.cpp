// Playlists as other programs write them, opened in the music window from another working
// folder: every row names its file, and every row whose file exists plays.
#include "decks/DeckWindow.h"
#include "decks/frmPlayer.h"
#include "platform/mediagraph/GstMediaGraph.h"
#include "support/AudioFixtures.h"
#include "support/DeckFixture.h"
#include "support/FileBytes.h"
#include "support/ForeignLists.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTreeWidget>

using tunora::test::FifoRescue;
using tunora::test::ForeignListCase;
using tunora::test::ForeignListFolder;
using tunora::test::WorkingFolder;
using tunora::test::writeBytes;

namespace {

// Runs once per ForeignListCase; each test gets a fresh ForeignListFolder holding the lists and
// the music they name.
class ForeignPlaylistTest : public DeckFixture,
                            public ::testing::WithParamInterface<ForeignListCase>
{
protected:
    frmPlayer &player() { return windows->player(); }
    ForeignListFolder folder;
};

TEST_P(ForeignPlaylistTest, EveryRowNamesItsFileAndPlaysWhereItExists)
{
    ASSERT_TRUE(folder.isValid());
    const ForeignListCase &c = GetParam();
    const QString list = folder.lists() + QStringLiteral("/list.m3u");
    // The callback returns each path unchanged, so rows are written as the case gives them.
    ASSERT_TRUE(
        writeBytes(list, folder.listBytes(c, [](const QString &path, int) { return path; })));

    // Held until the test ends, so OpenFile runs from another working folder.
    WorkingFolder elsewhere;
    player().OpenFile(list);
    const QStringList expected = folder.expectedFiles(c);
    EXPECT_EQ(column(player(), DeckWindow::ColLocation), expected);
    for (const QString &file : expected) {
        SCOPED_TRACE(file.toStdString());
        tunora::GstMediaGraph graph;
        // A row must play exactly when its file exists, so rows naming missing files must fail to
        // render.
        EXPECT_EQ(graph.renderFile(file), QFileInfo::exists(file));
    }
}

INSTANTIATE_TEST_SUITE_P(Playlists, ForeignPlaylistTest,
                         ::testing::ValuesIn(tunora::test::foreignListCases()),
                         [](const ::testing::TestParamInfo<ForeignListCase> &info) {
                             // Each instance is named after its case, so a failure shows which
                             // list broke.
                             return std::string(info.param.name);
                         });

class ForeignPlaylistFileTest : public DeckFixture
{
protected:
    frmPlayer &player() { return windows->player(); }
    ForeignListFolder folder;
};

TEST_F(ForeignPlaylistFileTest, FifoNamedLikeAPlaylistIsNotWaitedOn)
{
    const QString fifo = folder.lists() + QStringLiteral("/pipe.m3u");
    ASSERT_TRUE(tunora::test::makeFifo(fifo));
    // If OpenFile blocked waiting for a writer, the rescue would unblock it and report released();
    // false shows the open never waited.
    FifoRescue rescue(fifo, 10);
    player().OpenFile(fifo);
    EXPECT_FALSE(rescue.released()) << "opening the FIFO waited for a writer";
    EXPECT_EQ(player().rowCount(), 0);
}

TEST_F(ForeignPlaylistFileTest, LinkToADeviceNamedLikeAPlaylistIsNotRead)
{
    const QString zero = folder.lists() + QStringLiteral("/zero.m3u");
    // The link ends in .m3u but points to an endless device, so reading it would never finish.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    player().OpenFile(zero);
    EXPECT_EQ(player().rowCount(), 0);
    // The idle text shows that no error or count was reported.
    EXPECT_EQ(player().statusBarText(), DeckWindow::StatusPanelIdleText);
}

TEST_F(ForeignPlaylistFileTest, LinesTooLongForAPathAreLeftOutAndCounted)
{
    const QString list = folder.lists() + QStringLiteral("/long.m3u");
    // Both the 10 MiB line and the 4097-byte line are too long for a path. The first ends in CR LF
    // and the second in LF, and the last row has no line end.
    QByteArray bytes = "../music/a.wav\r\n" + QByteArray(10 * 1024 * 1024, 'x') + "\r\n";
    bytes += QByteArray(4097, 'y') + "\n../music/sub/c.wav";
    ASSERT_TRUE(writeBytes(list, bytes));
    player().OpenFile(list);
    EXPECT_EQ(column(player(), DeckWindow::ColLocation),
              QStringList({folder.musicFile("a.wav"), folder.musicFile("sub/c.wav")}));
    // The status begins with the count of rows left out, 2 here.
    EXPECT_TRUE(player().statusBarText().startsWith(QStringLiteral("2 ")))
        << player().statusBarText().toStdString();
}

} // namespace
