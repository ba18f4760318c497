#include "platform/settingsstore/SettingsStore.h"

#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <vector>

using namespace std::chrono_literals;
using tunora::GetSetting;
using tunora::SaveSetting;
using tunora::test::Kind;
using tunora::test::kindOf;
using tunora::test::readBytes;
using tunora::test::writeBytes;

namespace {

const QString kApp = QStringLiteral("Tunora BroadcastTunora Broadcast Music");

class SettingsStoreTest : public ::testing::Test
{
protected:
    SettingsStoreTest()
    {
        tunora::setSettingsFolder(dir.path());
        tunora::clearSettingsWriteFailure();
    }
    ~SettingsStoreTest() override
    {
        tunora::setSettingsFolder(QString());
        tunora::clearSettingsWriteFailure();
    }

    QString ini() const { return dir.filePath(kApp + QStringLiteral(".ini")); }

    // The value read on a thread of its own, so that a read that waits fails the test
    // instead of holding it up; a FIFO at the file's place is then let go.
    QString readAside(const QString &section, const QString &key, const QString &def)
    {
        auto read =
            std::async(std::launch::async, [&] { return GetSetting(kApp, section, key, def); });
        while (read.wait_for(10s) != std::future_status::ready) {
            ADD_FAILURE() << "reading the settings waited";
            tunora::test::releaseFifoNode(ini());
        }
        return read.get();
    }

    QTemporaryDir dir;
};

// Hand-edited and foreign settings files: what is read from them, and whether a save into
// them is told as a failure.
TEST_F(SettingsStoreTest, HostileSettingsFilesAreReadSafelyAndSavedTruthfully)
{
    const QByteArray hugeCaption =
        "[Buttons]\ncmdShowOptionsCaption=" + QByteArray(1024 * 1024, 'W') + "\n";
    struct Case
    {
        const char *name;
        std::function<bool(const QString &ini, const QString &aside)> make;
        QString volume;  // what BasicAudio/Volume reads as, default "64"
        QString caption; // what Buttons/cmdShowOptionsCaption reads as, default "Hide Options"
        bool saved;      // whether a save goes into the file
        Kind kind;       // what the settings file is afterwards (a link: what it leads to)
    };
    auto content = [](const QByteArray &bytes) {
        return [bytes](const QString &ini, const QString &) { return writeBytes(ini, bytes); };
    };
    auto linkTo = [](std::function<bool(const QString &)> make) {
        return [make](const QString &ini, const QString &aside) {
            return make(aside) && QFile::link(aside, ini);
        };
    };
    const Case cases[] = {
        {"plain", content("[BasicAudio]\nVolume=40\n"), "40", "Hide Options", true, Kind::Regular},
        {"comment lines", content("# by hand\n; also\n[BasicAudio]\nVolume=40\nno equals\n"), "40",
         "Hide Options", true, Kind::Regular},
        {"binary", content(QByteArrayLiteral("\x00\xff\xfe[\x01=\n\x7f\x80=\xc3\n").repeated(50)),
         "64", "Hide Options", true, Kind::Regular},
        {"huge value", content("[BasicAudio]\nVolume=40\n" + hugeCaption), "64", "Hide Options",
         false, Kind::Regular},
        {"value just long enough",
         content("[BasicAudio]\nVolume=40\n[Buttons]\ncmdShowOptionsCaption=" +
                 QByteArray(tunora::kLongestSettingValue, 'W') + "\n"),
         "40", QString(tunora::kLongestSettingValue, QLatin1Char('W')), true, Kind::Regular},
        {"value one too long",
         content("[BasicAudio]\nVolume=40\n[Buttons]\ncmdShowOptionsCaption=" +
                 QByteArray(tunora::kLongestSettingValue + 1, 'W') + "\n"),
         "40", "Hide Options", true, Kind::Regular},
        {"fifo",
         [](const QString &ini, const QString &) { return tunora::test::makeFifoNode(ini); }, "64",
         "Hide Options", false, Kind::Fifo},
        {"link to a fifo", linkTo(tunora::test::makeFifoNode), "64", "Hide Options", false,
         Kind::Fifo},
        {"link to a device", linkTo(tunora::test::makeNullDevice), "64", "Hide Options", false,
         Kind::CharDevice},
        {"folder", [](const QString &ini, const QString &) { return QDir().mkdir(ini); }, "64",
         "Hide Options", false, Kind::Folder},
    };
    bool deviceMade = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        const QString aside = dir.filePath(QStringLiteral("aside"));
        if (!c.make(ini(), aside)) {
            ASSERT_EQ(c.kind, Kind::CharDevice) << "cannot make the settings file";
            deviceMade = false;
            continue;
        }
        const QString file = kindOf(ini()) == Kind::Link ? aside : ini();

        EXPECT_EQ(readAside("BasicAudio", "Volume", "64"), c.volume);
        EXPECT_EQ(readAside("Buttons", "cmdShowOptionsCaption", "Hide Options"), c.caption);

        tunora::clearSettingsWriteFailure();
        SaveSetting(kApp, QStringLiteral("RandomPlayback"), QStringLiteral("rnd"),
                    QStringLiteral("1"));
        const QString failure = tunora::settingsWriteFailure();
        EXPECT_EQ(kindOf(file), c.kind);
        if (c.saved) {
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
            EXPECT_EQ(readAside("RandomPlayback", "rnd", "0"), QStringLiteral("1"));
            EXPECT_EQ(readAside("BasicAudio", "Volume", "64"), c.volume);
        } else {
            EXPECT_TRUE(failure.contains(file)) << failure.toStdString();
            EXPECT_FALSE(failure.contains(QStringLiteral("disk may be full")))
                << failure.toStdString();
        }
    }
    if (!deviceMade)
        GTEST_SKIP() << "no device node could be made (needs root): the other files were checked";
}

// Hand-edited files whose sections Qt looks up one at a time: a section named like another
// with more after a "/", or a key under "[General]" that names a section. Each key reads one
// value whatever was read before it, and the same after a save of another key.
TEST_F(SettingsStoreTest, HandEditedSectionsReadTheSameBeforeAndAfterASave)
{
    struct Read
    {
        const char *section;
        const char *key;
        const char *value; // nullptr: missing, the default is read
    };
    struct Case
    {
        const char *name;
        QByteArray bytes;
        std::vector<Read> reads; // in this order, before and after the save
    };
    const Case cases[] = {
        {"section with a slash and more after it",
         "[Buttons]\ncmdShowOptionsTop=5\n[Buttons/c]\nx=1\n",
         {{"Buttons", "cmdShowOptionsTop", "5"}}},
        {"section ending in a slash",
         "[Window]\nTop=1\n[Window/]\nLeft=2\n",
         {{"Window", "Top", "1"}, {"Window", "Left", nullptr}}},
        {"section ending in a slash first",
         "[Window/]\nTop=2\n[Window]\nTop=1\n",
         {{"Window", "Top", "1"}}},
        {"key of a section under General",
         "Buttons\\cmdShowOptionsTop=3\n[Buttons]\ncmdShowOptionsCaption=Go\n",
         {{"Buttons", "cmdShowOptionsCaption", "Go"}, {"Buttons", "cmdShowOptionsTop", "3"}}},
        {"key in its section and under General",
         "Buttons\\cmdShowOptionsTop=3\n[Buttons]\ncmdShowOptionsTop=5\n",
         {{"Buttons", "cmdShowOptionsTop", "5"}}},
        {"key under General read after its section",
         "[Buttons]\ncmdShowOptionsTop=5\n[General]\nButtons\\cmdShowOptionsTop=3\n",
         {{"Buttons", "cmdShowOptionsCaption", nullptr}, {"Buttons", "cmdShowOptionsTop", "5"}}},
        {"text after a section's bracket",
         "[Buttons]\xc0n\ncmdShowOptionsTop=5\nLogFol[Settings]on\n[Settings]\nLogFolder=/l/\n",
         {{"Buttons", "cmdShowOptionsTop", "5"}, {"Settings", "LogFolder", "/l/"}}},
    };
    int file = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A file of its own for every case: QSettings knows a file again by name, size and
        // time, which two cases written within a millisecond can share.
        const QString app = QStringLiteral("hand%1").arg(file++);
        ASSERT_TRUE(writeBytes(dir.filePath(app + QStringLiteral(".ini")), c.bytes));
        const auto check = [&](const char *when) {
            SCOPED_TRACE(when);
            for (const Read &r : c.reads) {
                EXPECT_EQ(GetSetting(app, r.section, r.key, "default"),
                          r.value ? QString::fromUtf8(r.value) : QStringLiteral("default"))
                    << r.section << "/" << r.key;
            }
        };
        check("before the save");
        tunora::clearSettingsWriteFailure();
        SaveSetting(app, QStringLiteral("RandomPlayback"), QStringLiteral("rnd"),
                    QStringLiteral("1"));
        EXPECT_TRUE(tunora::settingsWriteFailure().isEmpty())
            << tunora::settingsWriteFailure().toStdString();
        check("after the save");
    }
}

// A file larger than any settings file is neither read nor rewritten: what it holds stays.
TEST_F(SettingsStoreTest, OversizedFileIsNeitherReadNorReplaced)
{
    QByteArray bytes = "[BasicAudio]\nVolume=40\n";
    while (bytes.size() <= tunora::kLargestSettingsFile)
        bytes +=
            "[Filler]\nkey" + QByteArray::number(bytes.size()) + "=" + QByteArray(200, 'f') + "\n";
    ASSERT_TRUE(writeBytes(ini(), bytes));
    EXPECT_EQ(GetSetting(kApp, "BasicAudio", "Volume", "64"), QStringLiteral("64"));
    SaveSetting(kApp, "BasicAudio", "Volume", "30");
    EXPECT_TRUE(tunora::settingsWriteFailure().contains(ini()));
    EXPECT_EQ(readBytes(ini()), bytes);
}

// A write that fails is still told, also after lines that are not settings.
TEST_F(SettingsStoreTest, WriteFailureAfterLinesThatAreNotSettingsIsStillTold)
{
    const QByteArray before = "no equals sign\n[BasicAudio]\nVolume=40\n";
    ASSERT_TRUE(writeBytes(ini(), before));
    {
        FileSizeLimit full(0);
        ASSERT_TRUE(full.active());
        SaveSetting(kApp, "BasicAudio", "Volume", "30");
    }
    const QString failure = tunora::settingsWriteFailure();
    EXPECT_TRUE(failure.contains(ini())) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("disk may be full"))) << failure.toStdString();
    EXPECT_EQ(readBytes(ini()), before);
}

} // namespace
