// Timing files as other programs write them, opened from another working folder: every
// event names its file, and a "Music" event loads it into the music window.
#include "TimingFixture.h"

#include "decks/DeckWindow.h"
#include "decks/frmPlayer.h"
#include "support/AudioFixtures.h"
#include "support/FileBytes.h"
#include "support/ForeignLists.h"
#include "timing/frmTiming.h"

#include <QFile>
#include <QTreeWidget>

using tunora::test::FifoRescue;
using tunora::test::ForeignListCase;
using tunora::test::ForeignListFolder;
using tunora::test::WorkingFolder;
using tunora::test::writeBytes;

namespace {

// Each parameter is one list case. The folder gives the lists location, the file bytes for the
// case, and the files the events must name.
class ForeignTimingFileTest : public TimingFixture,
                              public ::testing::WithParamInterface<ForeignListCase>
{
protected:
    ForeignListFolder folder;
};

// Builds one event line for listBytes, using the index as two-digit seconds after noon. For
// example, index 3 and /x.mp3 give 12:00:03;/x.mp3;Music.
QString eventLine(const QString &path, int index)
{
    return QStringLiteral("12:00:%1;%2;Music").arg(index, 2, 10, QLatin1Char('0')).arg(path);
}

TEST_P(ForeignTimingFileTest, EveryEventNamesItsFileAndFiresIntoTheMusicWindow)
{
    ASSERT_TRUE(folder.isValid());
    const ForeignListCase &c = GetParam();
    const QString file = folder.lists() + QStringLiteral("/day.tmg");
    ASSERT_TRUE(writeBytes(file, folder.listBytes(c, eventLine)));

    // The working folder differs from the list's folder for the rest of the test, so the events
    // must not depend on it.
    WorkingFolder elsewhere;
    frmTiming &window = timing();
    ASSERT_TRUE(window.OpenEventList(file));
    const QStringList expected = folder.expectedFiles(c);
    EXPECT_EQ(column(frmTiming::ColPlayList), expected);
    EXPECT_EQ(column(frmTiming::ColWindow), QStringList(expected.size(), QStringLiteral("Music")));

    // The first event fires: the music window's list then holds its file, or, when that
    // file cannot be read, stays as it was while the status bar names the file.
    tickAt(QTime(12, 0, 0));
    // The music window's clip list, which the Music event fills when it fires.
    const QTreeWidget *music = windows->player().lstClipList;
    if (QFile::exists(expected.first())) {
        ASSERT_EQ(music->topLevelItemCount(), 1);
        EXPECT_EQ(music->topLevelItem(0)->text(DeckWindow::ColLocation), expected.first());
    } else {
        EXPECT_EQ(music->topLevelItemCount(), 0);
        EXPECT_TRUE(window.statusBarText().contains(expected.first()))
            << window.statusBarText().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(TimingFiles, ForeignTimingFileTest,
                         ::testing::ValuesIn(tunora::test::foreignListCases()),
                         [](const ::testing::TestParamInfo<ForeignListCase> &info) {
                             // Each case is named after its param name; gtest accepts only
                             // letters, digits and underscores in these names.
                             return std::string(info.param.name);
                         });

using ForeignTimingFileKindTest = TimingFixture;

TEST_F(ForeignTimingFileKindTest, FifoAndDeviceNamedLikeATimingFileAreRefusedAtOnce)
{
    ForeignListFolder folder;
    const QString fifo = folder.lists() + QStringLiteral("/pipe.tmg");
    const QString zero = folder.lists() + QStringLiteral("/zero.tmg");
    ASSERT_TRUE(tunora::test::makeFifo(fifo));
    // Both names end in .tmg: one is a fifo and the other a link to /dev/zero, which never ends
    // when read.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    frmTiming &window = timing();
    // An event that is already loaded must survive each refused open.
    addEvent(QStringLiteral("01:00:00"), QStringLiteral("/keep.m3u"), QStringLiteral("Music"));
    for (const QString &name : {fifo, zero}) {
        SCOPED_TRACE(name.toStdString());
        // FifoRescue stands ready to release an open that blocks on the fifo. released() shows
        // whether it had to, which would mean opening waited for a writer.
        FifoRescue rescue(fifo, 10);
        EXPECT_FALSE(window.OpenEventList(name));
        EXPECT_FALSE(rescue.released()) << "opening waited for a writer";
        EXPECT_EQ(column(frmTiming::ColPlayList), QStringList({"/keep.m3u"}));
        EXPECT_TRUE(window.statusBarText().contains(name));
    }
}

TEST_F(ForeignTimingFileKindTest, LinesTooLongForAnEventAreLeftOutAndCounted)
{
    const QString file = dir.filePath(QStringLiteral("long.tmg"));
    // The middle line is 10 MiB of semicolons, too long for an event. It must be dropped while
    // both real events load, and the status bar must begin with the count 1.
    ASSERT_TRUE(writeBytes(file, "12:00:00;/a.m3u;Music\r\n" + QByteArray(10 * 1024 * 1024, ';') +
                                     "\r\n13:00:00;/b.m3u;Ads"));
    frmTiming &window = timing();
    ASSERT_TRUE(window.OpenEventList(file));
    EXPECT_EQ(column(frmTiming::ColPlayList), QStringList({"/a.m3u", "/b.m3u"}));
    EXPECT_TRUE(window.statusBarText().startsWith(QStringLiteral("1 ")))
        << window.statusBarText().toStdString();
}

} // namespace
