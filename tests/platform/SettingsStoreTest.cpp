#include "platform/settingsstore/SettingsStore.h"

#include "platform/files/LocalFileName.h"

#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/SpecialFiles.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPoint>
#include <QRandomGenerator>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <QTime>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <vector>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // The system's own reason for the write that failed.
    EXPECT_TRUE(failure.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << failure.toStdString();
    EXPECT_EQ(readBytes(ini()), before);
}

// A file as Qt's INI writer left it, which earlier versions of the program wrote through
// QSettings: every value reads as QSettings itself reads it from the disk.
TEST_F(SettingsStoreTest, FilesWrittenByQtReadAsQtReadsThem)
{
    const QString nul = QStringLiteral("nul") + QChar(0) + QStringLiteral("41");
    const QString control = QStringLiteral("\x01") + QStringLiteral("b1\x1f") + QChar(0x7f);
    const QList<QVariant> values = {
        QString(),
        QStringLiteral("Hide Options"),
        QStringLiteral(" leading"),
        QStringLiteral("trailing "),
        QStringLiteral("  both  "),
        QStringLiteral("Hide, Options"),
        QStringLiteral("a,b,c"),
        QStringLiteral("a;b ; c"),
        QStringLiteral("key=value"),
        QStringLiteral("\"quoted\" and \"more\""),
        QStringLiteral("C:\\Logs\\"),
        QStringLiteral("\\\\server\\share\\x41"),
        QStringLiteral("tab\there\vand\fmore\a\b"),
        QStringLiteral("line\nbreak\r\n"),
        control,
        nul,
        QStringLiteral("@at"),
        QStringLiteral("@@twice"),
        QStringLiteral("@Invalid()"),
        QStringLiteral("@ByteArray(x)"),
        QStringLiteral("@Variant(\\0)"),
        QStringLiteral("@String(x)"),
        QStringLiteral("#hash"),
        QStringLiteral(";semicolon first"),
        QStringLiteral("[Section]"),
        QString::fromUtf8("\xc3\xbc"
                          "n\xc3\xaf"
                          "c\xc3\xb6"
                          "d\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac "
                          "\xf0\x9f\x8e\xb5"),
        QStringLiteral("264"),
        QStringLiteral("True"),
        QString(tunora::kLongestSettingValue, QLatin1Char('W')),
        42,
        true,
        2.5,
        1.5f,
        QByteArray("ab\xff\x01"),
        QByteArray(),
        QDate(2024, 1, 2),
        QTime(12, 34, 56),
        QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC),
        QUrl(QStringLiteral("http://example.org/a b")),
        QChar(u'Q'),
        QSize(1, 2),
        QRect(1, 2, 3, 4),
        QPoint(5, 6),
        QStringList{QStringLiteral("one")},
        QStringList{},
        QVariant(),
    };
    struct Name
    {
        QString section;
        QString key;
    };
    const Name names[] = {
        {QStringLiteral("TUNORA Timing Events"), QStringLiteral("Top")},
        {QStringLiteral("Options"), QStringLiteral("with space")},
        {QString::fromUtf8("\xc3\x9cn\xc3\xaf"),
         QString::fromUtf8("\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87")},
        {QStringLiteral("General"), QStringLiteral("per%cent")},
        {QStringLiteral("a%b[c]"), QStringLiteral("semi;colon=equals")},
        {QStringLiteral("Buttons/nested"), QStringLiteral("key")},
    };
    const QString written = dir.filePath(QStringLiteral("written.ini"));
    {
        QSettings settings(written, QSettings::IniFormat);
        for (qsizetype n = 0; n < qsizetype(std::size(names)); ++n) {
            for (qsizetype v = 0; v < values.size(); ++v)
                settings.setValue(
                    QStringLiteral("%1/%2%3").arg(names[n].section, names[n].key).arg(v),
                    values[v]);
        }
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    // Read by a QSettings that has not seen the file: one that wrote it answers from memory.
    ASSERT_TRUE(QFile::copy(written, ini()));
    QSettings qt(ini(), QSettings::IniFormat);
    const QString missing = QStringLiteral("<missing>");
    for (const Name &name : names) {
        for (qsizetype v = 0; v < values.size(); ++v) {
            const QString key = name.key + QString::number(v);
            SCOPED_TRACE(QStringLiteral("%1/%2: %3")
                             .arg(name.section, key, values[v].toString().left(40))
                             .toStdString());
            const QVariant fromQt = qt.value(name.section + u'/' + key);
            const QString expected = fromQt.isValid() ? fromQt.toString() : missing;
            EXPECT_EQ(GetSetting(kApp, name.section, key, missing), expected);
        }
    }
    // Three kinds of value read otherwise, on purpose: a list of texts reads as written (Qt
    // gave no text for it); a value in Qt's data stream format that is no plain text gives
    // the default (Qt decoded any type, at any cost); a U+FEFF right after an escape, which
    // Qt's reader took for a byte-order mark and dropped, is kept.
    QSettings writer(ini(), QSettings::IniFormat);
    writer.setValue(QStringLiteral("Lists/two"),
                    QStringList{QStringLiteral("Hide"), QStringLiteral("Options")});
    writer.setValue(QStringLiteral("Lists/quoted"),
                    QStringList{QStringLiteral("a,b"), QStringLiteral(" c")});
    writer.setValue(QStringLiteral("Lists/map"), QVariantMap{{QStringLiteral("k"), 1}});
    const QString mark = QStringLiteral("\\") + QChar(0xFEFF) + QStringLiteral("x");
    writer.setValue(QStringLiteral("Lists/mark"), mark);
    writer.sync();
    EXPECT_EQ(GetSetting(kApp, "Lists", "two", missing), QStringLiteral("Hide, Options"));
    EXPECT_EQ(GetSetting(kApp, "Lists", "quoted", missing), QStringLiteral("a,b,  c"));
    EXPECT_EQ(GetSetting(kApp, "Lists", "map", missing), missing);
    EXPECT_EQ(GetSetting(kApp, "Lists", "mark", missing), mark);
}

// Every value the store writes reads back as it was, through the store and, unless it holds
// bytes that are not UTF-8, through QSettings as well.
TEST_F(SettingsStoreTest, WrittenValuesReadBackAsTheyWere)
{
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b1");
    const QList<QString> values = {
        QString(),
        QStringLiteral("Hide Options"),
        QStringLiteral("Hide, Options"),
        QStringLiteral(" leading and trailing "),
        QStringLiteral("a;b=c"),
        QStringLiteral("\"Hi\", she said \\ twice \\\\"),
        QStringLiteral("C:\\Logs\\"),
        QStringLiteral("\t\r\n\x01"
                       "0a\x1f"
                       "F"),
        nul,
        QStringLiteral("@"),
        QStringLiteral("@home"),
        QStringLiteral("@@"),
        QStringLiteral("@Invalid()"),
        QStringLiteral("@ByteArray(abc)"),
        QStringLiteral("@String(x)"),
        QStringLiteral("#not a comment"),
        QStringLiteral(";not a comment"),
        QString::fromUtf8("caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x8e\xb5"),
        tunora::fileNameFromLocal("/radio/caf\xe9/\xff\xfe"),
        tunora::fileNameFromLocal("\xc3"),
        // Kept bytes that together would read as a character.
        QString(QChar(0xDCC3)) + QChar(0xDCA9),
        // Halves of characters.
        QString(QChar(0xD800)) + QStringLiteral("1") + QChar(0xDC00) + QChar(0xDBFF),
        QString(tunora::kLongestSettingValue, QLatin1Char('x')),
    };
    const QString missing = QStringLiteral("<missing>");
    for (qsizetype v = 0; v < values.size(); ++v) {
        SCOPED_TRACE(v);
        const QString key = QStringLiteral("key%1").arg(v);
        tunora::clearSettingsWriteFailure();
        SaveSetting(kApp, "Written Values", key, values[v]);
        EXPECT_TRUE(tunora::settingsWriteFailure().isEmpty())
            << tunora::settingsWriteFailure().toStdString();
        EXPECT_EQ(GetSetting(kApp, "Written Values", key, missing), values[v]);
    }
    const QString copy = dir.filePath(QStringLiteral("copy.ini"));
    ASSERT_TRUE(QFile::copy(ini(), copy));
    QSettings qt(copy, QSettings::IniFormat);
    for (qsizetype v = 0; v < values.size(); ++v) {
        SCOPED_TRACE(v);
        if (!tunora::hasEscapedBytes(values[v]))
            EXPECT_EQ(qt.value(QStringLiteral("Written Values/key%1").arg(v)).toString(),
                      values[v]);
    }
}

// Values typed by hand read as they were typed, also where Qt read them otherwise.
TEST_F(SettingsStoreTest, HandTypedValuesReadAsTyped)
{
    struct Case
    {
        QByteArray bytes;
        const char *section;
        const char *key;
        QString value;
    };
    const Case cases[] = {
        {"[Buttons]\ncmdShowOptionsCaption=Hide, Options\n", "Buttons", "cmdShowOptionsCaption",
         QStringLiteral("Hide, Options")},
        {"[Buttons]\ncmdShowOptionsCaption =   Hide ,  Options  \n", "Buttons",
         "cmdShowOptionsCaption", QStringLiteral("Hide ,  Options")},
        {"[Buttons]\ncmdShowOptionsCaption=\"Hide Options\"\n", "Buttons", "cmdShowOptionsCaption",
         QStringLiteral("Hide Options")},
        {"[Buttons]\ncmdShowOptionsCaption=\"Hide; Options\" ; by hand\n", "Buttons",
         "cmdShowOptionsCaption", QStringLiteral("Hide; Options")},
        {"[Buttons]\ncmdShowOptionsCaption=Say \\\"Hi\\\"\n", "Buttons", "cmdShowOptionsCaption",
         QStringLiteral("Say \"Hi\"")},
        {"[Buttons]\ncmdShowOptionsCaption=@home\n", "Buttons", "cmdShowOptionsCaption",
         QStringLiteral("@home")},
        {"[Buttons]\ncmdShowOptionsCaption=caf\xc3\xa9\n", "Buttons", "cmdShowOptionsCaption",
         QString::fromUtf8("caf\xc3\xa9")},
        {"[Buttons]\ncmdShowOptionsCaption=Caf\xe9\n", "Buttons", "cmdShowOptionsCaption",
         tunora::fileNameFromLocal("Caf\xe9")},
        {"[BasicAudio]\nVolume=40 ; was 64\n", "BasicAudio", "Volume", QStringLiteral("40")},
        {"[BasicAudio]\nVolume = 40;\n", "BasicAudio", "Volume", QStringLiteral("40")},
        {"[ BasicAudio ]\r\nVolume=40\r\n", "BasicAudio", "Volume", QStringLiteral("40")},
        {"\xef\xbb\xbf[BasicAudio]\rVolume=40\r", "BasicAudio", "Volume", QStringLiteral("40")},
        {"[TUNORA Timing Events]\nTop=120\n", "TUNORA Timing Events", "Top", QStringLiteral("120")},
        {"[Settings]\nLogFolder=/srv/radio logs/\n", "Settings", "LogFolder",
         QStringLiteral("/srv/radio logs/")},
        // A backslash that starts no escape, even at the line's end, is the text typed; the
        // line after it is a line of its own.
        {"[Settings]\nLogFolder=C:\\Logs\\\nWriteLog=True\n", "Settings", "LogFolder",
         QStringLiteral("C:\\Logs\\")},
        {"[Settings]\nLogFolder=C:\\Logs\\\nWriteLog=True\n", "Settings", "WriteLog",
         QStringLiteral("True")},
        // A quote left open ends with its line.
        {"[Buttons]\ncmdShowOptionsCaption=\"Hide\n[BasicAudio]\nVolume=40\n", "BasicAudio",
         "Volume", QStringLiteral("40")},
        {"[Buttons]\ncmdShowOptionsCaption=\"Hide\n[BasicAudio]\nVolume=40\n", "Buttons",
         "cmdShowOptionsCaption", QStringLiteral("Hide")},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        const QString app = QStringLiteral("typed%1").arg(n++);
        ASSERT_TRUE(writeBytes(dir.filePath(app + QStringLiteral(".ini")), c.bytes));
        EXPECT_EQ(GetSetting(app, c.section, c.key, "<missing>"), c.value);
    }
}

// Writing one key changes its line only: comments, other keys, their bytes (also those that
// are not UTF-8) and the line ends stay as they were.
TEST_F(SettingsStoreTest, WritingOneKeyKeepsEveryOtherLineByteForByte)
{
    struct Case
    {
        const char *name;
        QByteArray before;
        const char *section;
        const char *key;
        const char *value;
        QByteArray after;
    };
    const Case cases[] = {
        {"comment and Latin-1 byte",
         "; kept by hand\n[Buttons]\ncmdShowOptionsCaption=Caf\xe9 \xab Options\n\n[BasicAudio]\n"
         "Volume=40\nunknown key=\xff\n",
         "BasicAudio", "Volume", "30",
         "; kept by hand\n[Buttons]\ncmdShowOptionsCaption=Caf\xe9 \xab Options\n\n[BasicAudio]\n"
         "Volume=30\nunknown key=\xff\n"},
        {"CR LF", "# note\r\n[BasicAudio]\r\nVolume=40\r\n", "BasicAudio", "Volume", "30",
         "# note\r\n[BasicAudio]\r\nVolume=30\r\n"},
        {"blanks and a comment on the line", "[A]\nx = 1 ; one\n", "A", "x", "2",
         "[A]\nx = 2 ; one\n"},
        {"new key after the section's last key, not after the next section's comment",
         "[A]\nx=1\n; about B\n[B]\ny=2\n", "A", "z", "3", "[A]\nx=1\nz=3\n; about B\n[B]\ny=2\n"},
        {"new key in the last block of a repeated section", "[A]\nx=1\n[B]\n[A]\ny=2\n", "A", "z",
         "3", "[A]\nx=1\n[B]\n[A]\ny=2\nz=3\n"},
        {"new key in a section without keys", "[A]\r\n[B]\r\n", "A", "z", "3",
         "[A]\r\nz=3\r\n[B]\r\n"},
        {"new section after a last line without its end", "[A]\nx=1", "C", "k", "v",
         "[A]\nx=1\n\n[C]\nk=v\n"},
        {"new section in CR LF", "[A]\r\nx=1\r\n", "C", "k", "v",
         "[A]\r\nx=1\r\n\r\n[C]\r\nk=v\r\n"},
        {"new section after a last line ended by a lone CR", "[A]\nx=1\r", "C", "k", "v",
         "[A]\nx=1\r\r[C]\rk=v\r"},
        {"new section after a blank line", "[A]\nx=1\n\n", "C", "k", "v", "[A]\nx=1\n\n[C]\nk=v\n"},
        {"empty file", "", "TUNORA Timing Events", "Top", "100",
         "[TUNORA%20Timing%20Events]\nTop=100\n"},
        {"section named General", "", "General", "k", "v", "[%General]\nk=v\n"},
        {"the line read of two", "[A]\nx=1\nx=2\n", "A", "x", "3", "[A]\nx=1\nx=3\n"},
        {"key under General",
         "\xef\xbb\xbf"
         "A\\x=1\n[B]\n",
         "A", "x", "2",
         "\xef\xbb\xbf"
         "A\\x=2\n[B]\n"},
        {"section beats General", "[A]\nx=1\n[General]\nA\\x=5\n", "A", "x", "2",
         "[A]\nx=2\n[General]\nA\\x=5\n"},
        {"value that needs quotes", "[A]\nx=1\n", "A", "x", " a, b ", "[A]\nx=\" a, b \"\n"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString app = QStringLiteral("kept%1").arg(n++);
        const QString file = dir.filePath(app + QStringLiteral(".ini"));
        ASSERT_TRUE(writeBytes(file, c.before));
        tunora::clearSettingsWriteFailure();
        SaveSetting(app, c.section, c.key, QString::fromUtf8(c.value));
        EXPECT_TRUE(tunora::settingsWriteFailure().isEmpty())
            << tunora::settingsWriteFailure().toStdString();
        EXPECT_EQ(readBytes(file), c.after);
        EXPECT_EQ(GetSetting(app, c.section, c.key), QString::fromUtf8(c.value));
    }
}

// A value the file already gives is not written again: the file stays the very same file.
TEST_F(SettingsStoreTest, UnchangedValueLeavesTheFileAlone)
{
    ASSERT_TRUE(writeBytes(ini(), "[BasicAudio]\nVolume = \"40\" ; by hand\n"));
    struct stat before;
    ASSERT_EQ(::stat(QFile::encodeName(ini()).constData(), &before), 0);
    SaveSetting(kApp, "BasicAudio", "Volume", "40");
    EXPECT_TRUE(tunora::settingsWriteFailure().isEmpty());
    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(ini()).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(readBytes(ini()), QByteArray("[BasicAudio]\nVolume = \"40\" ; by hand\n"));
}

// A settings file, or a settings folder, that no one may write is left as it was, whoever
// runs the program; the failure is told, and the values still read.
TEST_F(SettingsStoreTest, WhatNoOneMayWriteIsLeftAsItWas)
{
    const QByteArray bytes = "; mine\n[BasicAudio]\nVolume=40\n";
    for (const bool lockedFolder : {false, true}) {
        SCOPED_TRACE(lockedFolder ? "folder without write bits" : "file without write bits");
        const QString folder =
            dir.filePath(lockedFolder ? QStringLiteral("folder") : QStringLiteral("file"));
        ASSERT_TRUE(QDir().mkpath(folder));
        tunora::setSettingsFolder(folder);
        const QString file = folder + QStringLiteral("/") + kApp + QStringLiteral(".ini");
        ASSERT_TRUE(writeBytes(file, bytes));
        const QString locked = lockedFolder ? folder : file;
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), lockedFolder ? 0555 : 0444), 0);
        tunora::clearSettingsWriteFailure();
        SaveSetting(kApp, "BasicAudio", "Volume", "30");
        SaveSetting(kApp, "Window", "Top", "1200");
        const QString failure = tunora::settingsWriteFailure();
        EXPECT_TRUE(failure.contains(file)) << failure.toStdString();
        EXPECT_EQ(readBytes(file), bytes);
        EXPECT_EQ(GetSetting(kApp, "BasicAudio", "Volume"), QStringLiteral("40"));
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{kApp + QStringLiteral(".ini")});
        ::chmod(QFile::encodeName(locked).constData(), lockedFolder ? 0755 : 0644);
    }
}

// A log folder named by bytes that are not UTF-8 is stored as those bytes and reads back as
// the same name.
TEST_F(SettingsStoreTest, FolderNameThatIsNotUtf8IsStoredAsItsBytes)
{
    const QByteArray folder = "/srv/radio/caf\xe9 \xff\xfe/";
    const QString name = tunora::fileNameFromLocal(folder);
    ASSERT_TRUE(tunora::hasEscapedBytes(name));
    SaveSetting(kApp, "Settings", "LogFolder", name);
    EXPECT_TRUE(tunora::settingsWriteFailure().isEmpty());
    EXPECT_EQ(readBytes(ini()), "[Settings]\nLogFolder=" + folder + "\n");
    EXPECT_EQ(GetSetting(kApp, "Settings", "LogFolder"), name);
    EXPECT_EQ(tunora::localFileName(GetSetting(kApp, "Settings", "LogFolder")), folder);
}

// A settings file never grows past what the store reads: the write is refused, the file
// stays.
TEST_F(SettingsStoreTest, WriteThatWouldOutgrowTheFileIsRefused)
{
    QByteArray bytes = "[Filler]\n";
    for (int i = 0; bytes.size() < tunora::kLargestSettingsFile - 3000; ++i)
        bytes += "key" + QByteArray::number(i) + "=" + QByteArray(1000, 'f') + "\n";
    ASSERT_TRUE(writeBytes(ini(), bytes));
    SaveSetting(kApp, "Buttons", "cmdShowOptionsCaption", QString(4000, QLatin1Char('W')));
    const QString failure = tunora::settingsWriteFailure();
    EXPECT_TRUE(failure.contains(ini())) << failure.toStdString();
    EXPECT_EQ(readBytes(ini()), bytes);
    tunora::clearSettingsWriteFailure();
    SaveSetting(kApp, "Buttons", "cmdShowOptionsCaption", QStringLiteral("Hide Options"));
    EXPECT_TRUE(tunora::settingsWriteFailure().isEmpty());
    EXPECT_EQ(GetSetting(kApp, "Buttons", "cmdShowOptionsCaption"), QStringLiteral("Hide Options"));
}

// Lock files such as QSettings leaves beside the file, from another workstation sharing the
// home folder or from long ago, are never looked at: reads and writes neither wait on them
// nor open, make or remove them.
TEST_F(SettingsStoreTest, LockFilesBesideTheFileAreNeverLookedAt)
{
    const QByteArray otherHost = "4242\ntunoraBroadcast\nother-workstation\n"
                                 "0123456789abcdef0123456789abcdef\n"
                                 "fedcba98-7654-3210-fedc-ba9876543210\n";
    struct Case
    {
        const char *name;
        qint64 ageSeconds;
    };
    const Case cases[] = {{"lock of a running program on another machine", 0},
                          {"lock left long ago", 24 * 3600}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString app = QStringLiteral("locked%1").arg(n++);
        const QString file = dir.filePath(app + QStringLiteral(".ini"));
        const QString lock = file + QStringLiteral(".lock");
        ASSERT_TRUE(writeBytes(file, "[BasicAudio]\nVolume=40\n"));
        ASSERT_TRUE(writeBytes(lock, otherHost));
        const QDateTime stamp = QDateTime::currentDateTimeUtc().addSecs(-c.ageSeconds);
        {
            QFile lockFile(lock);
            ASSERT_TRUE(lockFile.open(QIODevice::ReadWrite));
            ASSERT_TRUE(lockFile.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        const QDateTime lockTime = QFileInfo(lock).lastModified();

        // The kernel queues an event for every open, read, change and removal in the folder
        // as it happens; all of them are there to read once the calls have returned.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(
            ::inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_ALL_EVENTS),
            0);
        EXPECT_EQ(GetSetting(app, "BasicAudio", "Volume"), QStringLiteral("40"));
        SaveSetting(app, "BasicAudio", "Volume", "30");
        SaveSetting(app, "Window", "Top", "1200");
        EXPECT_EQ(GetSetting(app, "BasicAudio", "Volume"), QStringLiteral("30"));
        EXPECT_TRUE(tunora::settingsWriteFailure().isEmpty())
            << tunora::settingsWriteFailure().toStdString();

        QStringList touched;
        bool settingsFileSeen = false;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(watch, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                if (name.endsWith(QStringLiteral(".lock")))
                    touched << name;
                settingsFileSeen = settingsFileSeen || name == app + QStringLiteral(".ini");
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        ::close(watch);
        EXPECT_TRUE(settingsFileSeen) << "the watch saw nothing of the settings file";
        EXPECT_TRUE(touched.isEmpty()) << touched.join(u' ').toStdString();
        EXPECT_EQ(readBytes(lock), otherHost);
        EXPECT_EQ(QFileInfo(lock).lastModified(), lockTime);
    }
}

// Seeded random writes into a hand-edited file: every key reads the value written last, and
// the lines no write was for stay, in their order.
TEST_F(SettingsStoreTest, RandomWritesKeepTheLinesTheyWereNotFor)
{
    const QByteArray start = "; by hand\r\n[Buttons]\r\ncmdShowOptionsCaption=Caf\xe9\r\n"
                             "odd line\r\n\r\n[Window/]\r\nTop=7\r\n# end\r\n";
    const QList<QByteArray> keptLines = {"; by hand", "[Buttons]", "odd line", "",
                                         "[Window/]", "Top=7",     "# end"};
    const char *sections[] = {"Buttons", "Window", "BasicAudio", "TUNORA Timing Events",
                              "Settings"};
    const char *keys[] = {"Top", "Left", "cmdShowOptionsTop", "Volume", "LogFolder"};
    const QList<QString> texts = {QStringLiteral("1"),
                                  QStringLiteral(" spaced "),
                                  QStringLiteral("a, b"),
                                  QStringLiteral("x;y=z"),
                                  QStringLiteral("C:\\Logs\\"),
                                  QStringLiteral("@at"),
                                  tunora::fileNameFromLocal("caf\xe9"),
                                  QString()};
    for (const quint32 seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        const QString app = QStringLiteral("random%1").arg(seed);
        const QString file = dir.filePath(app + QStringLiteral(".ini"));
        ASSERT_TRUE(writeBytes(file, start));
        std::map<std::pair<std::string, std::string>, QString> model;
        for (int step = 0; step < 120; ++step) {
            const char *section = sections[random.bounded(int(std::size(sections)))];
            const char *key = keys[random.bounded(int(std::size(keys)))];
            const QString value = texts[random.bounded(int(texts.size()))];
            SaveSetting(app, section, key, value);
            model[{section, key}] = value;
        }
        EXPECT_TRUE(tunora::settingsWriteFailure().isEmpty());
        for (const auto &[name, value] : model)
            EXPECT_EQ(GetSetting(app, name.first.c_str(), name.second.c_str(), "<missing>"), value)
                << name.first << "/" << name.second;
        EXPECT_EQ(GetSetting(app, "Buttons", "cmdShowOptionsCaption"),
                  tunora::fileNameFromLocal("Caf\xe9"));
        // The kept lines, in order and with their CR LF, among the file's lines.
        const QList<QByteArray> lines = readBytes(file).split('\n');
        qsizetype next = 0;
        for (const QByteArray &line : lines) {
            if (next < keptLines.size() && line == keptLines[next] + "\r")
                ++next;
            EXPECT_TRUE(line.isEmpty() || line.endsWith('\r')) << line.toStdString();
        }
        EXPECT_EQ(next, keptLines.size());
    }
}

} // namespace
