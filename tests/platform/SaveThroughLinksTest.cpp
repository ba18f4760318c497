// Every kind of save the program makes writes only a regular file: a link is followed to a
// regular file or a name that does not exist yet, and a link to a device, a FIFO, a socket
// or a folder is refused with a message naming it, leaving it what it was.
#include "FileWriters.h"

#include "support/FileBytes.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>

using namespace std::chrono_literals;
using tunora::test::everySave;
using tunora::test::Kind;
using tunora::test::kindOf;
using tunora::test::readBytes;
using tunora::test::Save;
using tunora::test::writeBytes;

namespace {

// What a link may lead to.
struct Target
{
    const char *name;
    // Creates the target at the given path and returns false on failure. Only the device maker may
    // fail.
    std::function<bool(const QString &)> make;
    // What kindOf must still report for the target after a refused save.
    Kind kind;
    // If false, the save must succeed and leave a regular file with new, non-empty contents at the
    // target.
    bool refused;
};

std::vector<Target> everyTarget()
{
    return {
        {"device", tunora::test::makeNullDevice, Kind::CharDevice, true},
        {"fifo", tunora::test::makeFifoNode, Kind::Fifo, true},
        {"socket", tunora::test::makeSocketNode, Kind::Socket, true},
        {"folder", [](const QString &p) { return QDir().mkdir(p); }, Kind::Folder, true},
        {"missing", [](const QString &) { return true; }, Kind::Missing, false},
        {"regular", [](const QString &p) { return writeBytes(p, "old\n"); }, Kind::Regular, false},
    };
}

// Every name below a folder with what it is.
std::map<QString, Kind> listing(const QString &folder)
{
    std::map<QString, Kind> names;
    // Hidden and System are included so that dot files and FIFO or socket nodes show up. Names are
    // kept relative to the folder, so listings from before and after a save compare directly.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        names[QDir(folder).relativeFilePath(path)] = kindOf(path);
    }
    return names;
}

class SaveThroughLinksTest : public ::testing::Test
{
protected:
    // Resets the settings folder to an empty name when each test ends, whatever it was set to.
    ~SaveThroughLinksTest() override { tunora::setSettingsFolder(QString()); }
    QTemporaryDir dir;
};

TEST_F(SaveThroughLinksTest, EverySaveWritesOnlyARegularFile)
{
    // Cleared when no device node can be made; the other targets still run and the test is skipped
    // at the end.
    bool deviceMade = true;
    for (const Save &save : everySave()) {
        for (const Target &target : everyTarget()) {
            SCOPED_TRACE(std::string(save.name) + " through a link to " + target.name);
            // For example, save "play list" with target "fifo" gets its own folder
            // "play-list-fifo".
            const QString folder = dir.filePath(QStringLiteral("%1-%2").arg(
                QString::fromLatin1(save.name).replace(' ', '-'), target.name));
            const QString link = folder + QLatin1Char('/') + save.file;
            // The target sits in its own "aside" subfolder, so its folder and the link's folder
            // are listed and compared separately.
            const QString aside = folder + QStringLiteral("/aside/") + target.name;
            ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(aside).path()));
            if (!target.make(aside)) {
                ASSERT_EQ(target.kind, Kind::CharDevice) << "cannot make the target";
                deviceMade = false;
                continue;
            }
            ASSERT_TRUE(QFile::link(aside, link));
            const auto asideBefore = listing(QFileInfo(aside).path());
            const auto linkFolderBefore = listing(QFileInfo(link).path());

            QString error;
            // Runs on its own thread because opening a FIFO for writing blocks until a reader
            // comes. The error is filled through the reference capture and read only after the
            // future is ready.
            auto saved = std::async(std::launch::async, [&] { return save.run(folder, error); });
            const bool done = saved.wait_for(10s) == std::future_status::ready;
            // Releases a hung FIFO open first. Otherwise the std::async future's destructor would
            // wait forever when the assertion leaves the loop.
            if (!done)
                tunora::test::releaseFifoNode(aside);
            ASSERT_TRUE(done) << "the save waited on the link's target";
            const bool ok = saved.get();

            // In every case the link itself stays a link and is never replaced by a file.
            EXPECT_EQ(kindOf(link), Kind::Link);
            if (target.refused) {
                EXPECT_FALSE(ok);
                // The message names the target the link leads to, not the link.
                EXPECT_TRUE(error.contains(aside)) << error.toStdString();
                EXPECT_EQ(kindOf(aside), target.kind);
                // Nothing beside the target nor beside the link, no temporary file either.
                EXPECT_EQ(listing(QFileInfo(aside).path()), asideBefore);
                EXPECT_EQ(listing(QFileInfo(link).path()), linkFolderBefore);
            } else {
                EXPECT_TRUE(ok) << error.toStdString();
                EXPECT_EQ(kindOf(aside), Kind::Regular);
                EXPECT_NE(readBytes(aside), QByteArray("old\n"));
                EXPECT_FALSE(readBytes(aside).isEmpty());
            }
        }
    }
    if (!deviceMade)
        GTEST_SKIP() << "no device node could be made (needs root): the other kinds were checked";
}

// The device node named directly, and a loop of links: refused as well.
TEST_F(SaveThroughLinksTest, NodesAndLinkLoopsAreRefusedByName)
{
    const QString fifo = dir.filePath("pipe.m3u");
    ASSERT_TRUE(tunora::test::makeFifoNode(fifo));
    // a.m3u leads to b.m3u and b.m3u back to a.m3u, so resolving either never ends in a file.
    ASSERT_TRUE(QFile::link(dir.filePath("b.m3u"), dir.filePath("a.m3u")));
    ASSERT_TRUE(QFile::link(dir.filePath("a.m3u"), dir.filePath("b.m3u")));
    for (const QString &name : {fifo, dir.filePath("a.m3u")}) {
        SCOPED_TRACE(name.toStdString());
        QString saveError;
        QString appendError;
        EXPECT_FALSE(tunora::saveWholeFile(tunora::localFileName(name), "x", &saveError));
        EXPECT_FALSE(tunora::appendWhole(tunora::localFileName(name), "x", &appendError));
        EXPECT_TRUE(saveError.contains(name)) << saveError.toStdString();
        EXPECT_TRUE(appendError.contains(name)) << appendError.toStdString();
    }
    EXPECT_EQ(kindOf(fifo), Kind::Fifo);
    EXPECT_EQ(kindOf(dir.filePath("a.m3u")), Kind::Link);
}

// Links are followed link after link, relative ones from their own folder.
TEST_F(SaveThroughLinksTest, ChainsOfRelativeLinksLeadToTheFileTheyName)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("lists/real"));
    ASSERT_TRUE(writeBytes(dir.filePath("lists/real/list.m3u"), "old\r\n"));
    // The relative target resolves from the link's own folder: lists/one leads to
    // lists/real/list.m3u. two.m3u then reaches that file through two links.
    ASSERT_EQ(::symlink("real/list.m3u", QFile::encodeName(dir.filePath("lists/one")).constData()),
              0);
    ASSERT_EQ(::symlink("lists/one", QFile::encodeName(dir.filePath("two.m3u")).constData()), 0);
    ASSERT_TRUE(tunora::saveWholeFile(tunora::localFileName(dir.filePath("two.m3u")), "new\r\n"));
    EXPECT_EQ(readBytes(dir.filePath("lists/real/list.m3u")), QByteArray("new\r\n"));
    EXPECT_EQ(kindOf(dir.filePath("two.m3u")), Kind::Link);
    EXPECT_EQ(kindOf(dir.filePath("lists/one")), Kind::Link);
}

} // namespace
