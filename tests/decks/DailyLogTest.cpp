/*
 * Tests the daily log file. DailyLog builds the day's file name as the folder text followed by the
 * date digits, and formats each entry as the locale's short date and time, a separator and a text.
 * It appends the entry with CRLF, and a failed append leaves the file unchanged and may say why.
 * The windows' WriteLog joins these with each window's log clock, strLogPath and WriteLogEnabled
 * switch, and reports failures in the status bar. The locale is pinned to US English because
 * entries use the default locale's date format, and the deck tests also pin the clock.
 */
#include "decks/DailyLog.h"
#include "decks/DeckWindow.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/files/LocalFileName.h"
#include "support/DeckFixture.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/FolderBytes.h"
#include "support/SpecialFiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using tunora::DailyLog;
using tunora::test::readBytes;

namespace {

// Builds a local date and time, with milliseconds optional.
QDateTime at(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// Pins the default locale, the one the log writes dates with, for one test.
class UsLocale : public ::testing::Test
{
protected:
    // Saves the default locale and restores it in TearDown, so the pin lasts for one test only.
    void SetUp() override
    {
        m_saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

struct NameCase
{
    const char *name;
    QString folder;
    QDateTime when;
    QString expected;
};

// Makes gtest print each parameter by its case name.
void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name;
}

class DailyLogNameTest : public ::testing::TestWithParam<NameCase>
{
};

// The folder is used as it is: an empty folder gives a relative name, and one without a slash runs
// into the date.
TEST_P(DailyLogNameTest, FolderThenDateDigits)
{
    EXPECT_EQ(DailyLog::fileName(GetParam().folder, GetParam().when), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DailyLogNameTest,
    ::testing::Values(
        NameCase{"LeadingZeros", "/logs/", at(2001, 3, 5, 12, 0, 0), "/logs/20010305.log"},
        NameCase{"LastSecondOfYear", "/logs/", at(2001, 12, 31, 23, 59, 59, 999),
                 "/logs/20011231.log"},
        NameCase{"FirstSecondOfYear", "/logs/", at(2002, 1, 1, 0, 0, 0), "/logs/20020101.log"},
        NameCase{"EmptyFolderIsRelative", "", at(2024, 2, 29, 8, 0, 0), "20240229.log"},
        NameCase{"FolderWithoutSlashRunsIntoDate", "/logs", at(2024, 11, 9, 8, 0, 0),
                 "/logs20241109.log"}),
    [](const ::testing::TestParamInfo<NameCase> &info) { return std::string(info.param.name); });

struct LineCase
{
    const char *name;
    QDateTime when;
    int16_t activation;
    QString error;
    QString line;
    QString expected;
};

void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.name;
}

class DailyLogLineTest : public UsLocale, public ::testing::WithParamInterface<LineCase>
{
};

TEST_P(DailyLogLineTest, DateTimeThenText)
{
    const LineCase &c = GetParam();
    EXPECT_EQ(DailyLog::lineText(c.when, c.activation, c.error, c.line), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DailyLogLineTest,
    ::testing::Values(
        LineCase{"Start", at(2001, 3, 5, 13, 2, 3), 1, "", "", "3/5/01 1:02:03 PM ; LOG START"},
        LineCase{"End", at(2001, 3, 5, 9, 0, 0), 2, "", "", "3/5/01 9:00:00 AM ; LOG END"},
        LineCase{"StartIgnoresTexts", at(2001, 3, 5, 9, 0, 0), 1, "x", "y",
                 "3/5/01 9:00:00 AM ; LOG START"},
        LineCase{"Song", at(2001, 3, 5, 23, 59, 58), 0, "", "/music/Song One.mp3",
                 "3/5/01 11:59:58 PM ; /music/Song One.mp3"},
        LineCase{"Error", at(2001, 3, 5, 10, 0, 1), 0, "**ERROR**", "",
                 "3/5/01 10:00:01 AM ; **ERROR**"},
        LineCase{"OtherActivationJoinsTexts", at(2001, 3, 5, 10, 0, 1), 7, "E", "L",
                 "3/5/01 10:00:01 AM ; EL"},
        LineCase{"MidnightShowsDateOnly", at(2002, 1, 1, 0, 0, 0, 400), 0, "", "/a.mp3",
                 "1/1/02 ; /a.mp3"},
        LineCase{"SecondAfterMidnight", at(2002, 1, 1, 0, 0, 1), 0, "", "/a.mp3",
                 "1/1/02 12:00:01 AM ; /a.mp3"},
        // A name that holds line breaks stays on the entry's one line, the breaks shown.
        LineCase{"LineFeedInName", at(2001, 3, 5, 9, 0, 0), 0, "", "/m/a\nb.mp3",
                 QString::fromUtf8("3/5/01 9:00:00 AM ; /m/a\u240Ab.mp3")},
        LineCase{"CrLfInName", at(2001, 3, 5, 9, 0, 0), 0, "", "/m/a\r\nb\r.mp3",
                 QString::fromUtf8("3/5/01 9:00:00 AM ; /m/a\u240D\u240Ab\u240D.mp3")},
        LineCase{"BreakInErrorText", at(2001, 3, 5, 9, 0, 0), 7, "E\n", "\\x",
                 QString::fromUtf8("3/5/01 9:00:00 AM ; E\u240A\\x")}),
    [](const ::testing::TestParamInfo<LineCase> &info) { return std::string(info.param.name); });

TEST_F(UsLocale, AppendWritesCrLfLinesIntoTheDayFile)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // Each line picks the day file by its own time: the two December lines go to 20011231.log and
    // the January line to 20020101.log.
    ASSERT_TRUE(DailyLog::append(folder, at(2001, 12, 31, 23, 59, 58), 1, "", ""));
    ASSERT_TRUE(DailyLog::append(folder, at(2001, 12, 31, 23, 59, 59), 0, "", "/m/é.mp3"));
    ASSERT_TRUE(DailyLog::append(folder, at(2002, 1, 1, 0, 0, 3), 0, "", "/m/b.mp3"));

    EXPECT_EQ(readBytes(folder + "20011231.log"),
              QByteArray("12/31/01 11:59:58 PM ; LOG START\r\n"
                         "12/31/01 11:59:59 PM ; /m/\xc3\xa9.mp3\r\n"));
    EXPECT_EQ(readBytes(folder + "20020101.log"), QByteArray("1/1/02 12:00:03 AM ; /m/b.mp3\r\n"));
}

TEST_F(UsLocale, AppendKeepsWhatIsThere)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // An existing day file is appended to, not replaced.
    QFile existing(folder + "20010305.log");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("earlier\r\n");
    existing.close();
    ASSERT_TRUE(DailyLog::append(folder, at(2001, 3, 5, 9, 0, 0), 2, "", ""));
    EXPECT_EQ(readBytes(folder + "20010305.log"),
              QByteArray("earlier\r\n3/5/01 9:00:00 AM ; LOG END\r\n"));
}

// A folder whose name is not UTF-8 (Latin-1 bytes, as the folder list reads it) is written
// into by its bytes, not by a name encoded again.
TEST_F(UsLocale, FolderWhoseNameIsNotUtf8GetsTheLog)
{
    QTemporaryDir dir;
    // The folder is made from raw bytes. fileNameFromLocal turns them into a name, and append must
    // turn that name back into the same bytes. namesIn lists the folder by its bytes, proving the
    // file landed there.
    const QByteArray bytes = tunora::localFileName(dir.path()) + "/\xe9t\xe9";
    ASSERT_EQ(::mkdir(bytes.constData(), 0755), 0);
    const QString folder = tunora::fileNameFromLocal(bytes) + QLatin1Char('/');
    QString why;
    EXPECT_TRUE(DailyLog::append(folder, at(2001, 3, 5, 9, 0, 0), 1, "", "", &why))
        << why.toStdString();
    EXPECT_EQ(tunora::test::namesIn(bytes), QList<QByteArray>{"20010305.log"});
    tunora::test::removeTree(bytes);
}

TEST(DailyLogTest, MissingFolderLosesTheLineAndCreatesNothing)
{
    QTemporaryDir dir;
    // append does not create a missing folder.
    const QString folder = dir.filePath(QStringLiteral("gone")) + QLatin1Char('/');
    EXPECT_FALSE(DailyLog::append(folder, at(2001, 3, 5, 9, 0, 0), 0, "", "/a.mp3"));
    EXPECT_FALSE(QDir(folder).exists());
}

TEST_F(UsLocale, FullDiskWritesNoPartOfTheLineAndSaysWhy)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    ASSERT_TRUE(DailyLog::append(folder, at(2001, 3, 5, 9, 0, 0), 1, "", ""));
    const QByteArray before = readBytes(folder + "20010305.log");
    // With no room, nothing fits; with 12 bytes, only part of the line would fit. In both cases
    // the file must stay as it was.
    for (const rlim_t room : {rlim_t(0), rlim_t(12)}) {
        SCOPED_TRACE(room);
        bool written = true;
        QString why;
        {
            FileSizeLimit full(rlim_t(before.size()) + room);
            ASSERT_TRUE(full.active());
            written = DailyLog::append(folder, at(2001, 3, 5, 9, 0, 1), 0, "", "/m/song.mp3", &why);
        }
        EXPECT_FALSE(written);
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(readBytes(folder + "20010305.log"), before);
    }
    // The next line starts on a line of its own.
    ASSERT_TRUE(DailyLog::append(folder, at(2001, 3, 5, 9, 0, 2), 2, "", ""));
    EXPECT_EQ(readBytes(folder + "20010305.log"),
              QByteArray("3/5/01 9:00:00 AM ; LOG START\r\n3/5/01 9:00:02 AM ; LOG END\r\n"));
}

TEST(DailyLogTest, DefaultFolderIsTheProgramFolderWhenWritable)
{
    QTemporaryDir dir;
    // A writable program folder is returned with a trailing slash.
    EXPECT_EQ(DailyLog::defaultFolder(dir.path()), dir.path() + QLatin1Char('/'));
}

TEST(DailyLogTest, DefaultFolderFallsBackToTheUserDataFolder)
{
    QTemporaryDir dir;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ASSERT_FALSE(data.isEmpty());
    // A folder that cannot take files: missing, or a plain file in the way.
    QFile plain(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Both a missing folder and a plain file fall back to the user data folder with a slash, and
    // that folder is created.
    for (const QString &program : {dir.filePath(QStringLiteral("missing")), plain.fileName()}) {
        const QString folder = DailyLog::defaultFolder(program);
        EXPECT_EQ(folder, data + QLatin1Char('/')) << program.toStdString();
        EXPECT_TRUE(QDir(folder).exists());
    }
}

QDateTime fixedClock()
{
    return at(2003, 7, 4, 6, 5, 4);
}

using LogClockTest = DeckFixture;

// The clock belongs to the windows: a fresh set of windows reads the system clock again,
// whatever the last one was given.
TEST_F(LogClockTest, FreshWindowsReadTheSystemClock)
{
    // The pinned clock is used by `windows` until it is replaced.
    windows->setLogClock(&fixedClock);
    EXPECT_EQ(windows->logTime(), fixedClock());
    windows = std::make_unique<Forms>();
    // A fresh set of windows reads the system clock; 5 s allows for a slow run.
    EXPECT_LE(qAbs(windows->logTime().secsTo(QDateTime::currentDateTime())), 5);
    windows->setLogClock(&fixedClock);
    // An empty clock also brings back the system clock.
    windows->setLogClock({});
    EXPECT_LE(qAbs(windows->logTime().secsTo(QDateTime::currentDateTime())), 5);
}

// The window's log, with the locale and the clock pinned.
class DeckLogTest : public DeckFixture
{
protected:
    // Pins the locale and the clock and clears the queued readings, so each test's entries are
    // predictable, then creates the log folder.
    DeckLogTest()
    {
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        windows->setLogClock(&clock);
        s_readings.clear();
        folder = dir.path() + QStringLiteral("/logs/");
        QDir().mkpath(folder);
    }
    ~DeckLogTest() override
    {
        QLocale::setDefault(m_locale);
        // LogFolderCaller outlives the windows, so it is reset for later tests.
        LogFolderCaller = 0;
    }

    // Each reading of the clock takes the next instant; the last one repeats.
    static QDateTime clock()
    {
        // Readings are consumed while more than one is left; the last repeats. Example: {a, b}
        // gives a, b, b and so on. With none queued, value(0) is invalid and the fallback of 12:00
        // on 2001-03-05 is used.
        const QDateTime now = s_readings.size() > 1 ? s_readings.takeFirst() : s_readings.value(0);
        return now.isValid() ? now : at(2001, 3, 5, 12, 0, 0);
    }
    static inline QList<QDateTime> s_readings;

    QString logOf(const QString &day) const
    {
        return QString::fromUtf8(readBytes(folder + day + QStringLiteral(".log")));
    }

    QString folder;

private:
    QLocale m_locale;
};

// WriteLog writes nothing while the switch is off. Turning it on writes LOG START at the queued
// 9:00:00, and turning it off writes LOG END at 9:00:03; nothing follows after that.
TEST_F(DeckLogTest, LoggingOffWritesNothingButLogEnd)
{
    frmPlayer &window = windows->player();
    window.strLogPath = folder;
    ASSERT_FALSE(window.WriteLogEnabled);

    s_readings = {at(2001, 3, 5, 9, 0, 0)};
    window.WriteLog(0, QString(), QStringLiteral("/m/off.mp3"));
    window.WriteLog(0, QStringLiteral("**ERROR**"), QString());
    EXPECT_FALSE(QFile::exists(folder + "20010305.log"));

    window.mnuWriteLog_Click();
    EXPECT_TRUE(window.WriteLogEnabled);
    EXPECT_TRUE(window.mnuWriteLog->isChecked());
    s_readings = {at(2001, 3, 5, 9, 0, 1)};
    window.WriteLog(0, QString(), QStringLiteral("/m/on.mp3"));
    s_readings = {at(2001, 3, 5, 9, 0, 2)};
    window.WriteLog(0, QStringLiteral("**ERROR**"), QString());
    s_readings = {at(2001, 3, 5, 9, 0, 3)};
    window.mnuWriteLog_Click();
    EXPECT_FALSE(window.WriteLogEnabled);
    EXPECT_FALSE(window.mnuWriteLog->isChecked());
    window.WriteLog(0, QString(), QStringLiteral("/m/off again.mp3"));

    EXPECT_EQ(logOf("20010305"), "3/5/01 9:00:00 AM ; LOG START\r\n"
                                 "3/5/01 9:00:01 AM ; /m/on.mp3\r\n"
                                 "3/5/01 9:00:02 AM ; **ERROR**\r\n"
                                 "3/5/01 9:00:03 AM ; LOG END\r\n");
}

// One trigger flips both the check mark and the switch once. Both entries take the fallback time.
TEST_F(DeckLogTest, MenuEntryFlipsTheCheckMarkOnce)
{
    frmPlayer &window = windows->player();
    window.strLogPath = folder;
    window.mnuWriteLog->trigger();
    EXPECT_TRUE(window.mnuWriteLog->isChecked());
    EXPECT_TRUE(window.WriteLogEnabled);
    window.mnuWriteLog->trigger();
    EXPECT_FALSE(window.mnuWriteLog->isChecked());
    EXPECT_FALSE(window.WriteLogEnabled);
    EXPECT_EQ(logOf("20010305"), "3/5/01 12:00:00 PM ; LOG START\r\n"
                                 "3/5/01 12:00:00 PM ; LOG END\r\n");
}

TEST_F(DeckLogTest, ALineReadsTheClockOnceAtMidnight)
{
    frmPlayer &window = windows->player();
    window.strLogPath = folder;
    window.WriteLogEnabled = true;
    // Had the line read the clock again it would see the new year.
    s_readings = {at(2001, 12, 31, 23, 59, 59, 999), at(2002, 1, 1, 0, 0, 0),
                  at(2002, 1, 1, 0, 0, 0)};
    window.WriteLog(0, QString(), QStringLiteral("/m/last.mp3"));
    EXPECT_EQ(logOf("20011231"), "12/31/01 11:59:59 PM ; /m/last.mp3\r\n");
    EXPECT_FALSE(QFile::exists(folder + "20020101.log"));
}

TEST_F(DeckLogTest, MissingFolderLosesTheLine)
{
    frmPlayer &window = windows->player();
    // Neither the lost line nor the LOG START from the menu creates the folder.
    window.strLogPath = dir.path() + QStringLiteral("/gone/");
    window.WriteLogEnabled = true;
    window.WriteLog(0, QString(), QStringLiteral("/m/a.mp3"));
    window.mnuWriteLog_Click();
    EXPECT_FALSE(QDir(window.strLogPath).exists());
}

TEST_F(DeckLogTest, LinesThatCannotBeWrittenAreReportedOnceInTheStatusBar)
{
    frmPlayer &window = windows->player();
    window.strLogPath = folder;
    window.WriteLogEnabled = true;
    const QString idle = window.statusBarText();
    const QString day = folder + QStringLiteral("20010305.log");
    QString report;
    {
        // 12 bytes is less than one entry, so nothing is written.
        FileSizeLimit full(12);
        ASSERT_TRUE(full.active());
        window.WriteLog(0, QString(), QStringLiteral("/m/first.mp3"));
        report = window.statusBarText();
        // Further failures do not put the report up again.
        window.showStatusBarText(idle);
        window.WriteLog(0, QString(), QStringLiteral("/m/second.mp3"));
        window.WriteLog(0, QString(), QStringLiteral("/m/third.mp3"));
        EXPECT_EQ(window.statusBarText(), idle);
    }
    EXPECT_TRUE(report.contains(day)) << report.toStdString();
    // The file was created but holds nothing.
    EXPECT_EQ(QFile(day).size(), 0);

    // Once a line gets in, the next failure is reported again.
    window.WriteLog(0, QString(), QStringLiteral("/m/written.mp3"));
    EXPECT_EQ(logOf("20010305"), "3/5/01 12:00:00 PM ; /m/written.mp3\r\n");
    {
        FileSizeLimit full(0);
        window.WriteLog(0, QString(), QStringLiteral("/m/lost.mp3"));
    }
    // The same day file fails, so the report text is the same.
    EXPECT_EQ(window.statusBarText(), report);
    EXPECT_EQ(logOf("20010305"), "3/5/01 12:00:00 PM ; /m/written.mp3\r\n");
}

// The day's file as a link to a device node (root could open it for writing): the line is
// lost, the status bar names the node, and the node stays a device.
TEST_F(DeckLogTest, DayFileThatLeadsToADeviceIsNotWritten)
{
    using tunora::test::Kind;
    const QString node = dir.filePath(QStringLiteral("node"));
    // Making a device node needs root; without it the test is skipped.
    if (!tunora::test::makeNullDevice(node))
        GTEST_SKIP() << "no device node could be made (needs root)";
    const QString day = folder + QStringLiteral("20010305.log");
    ASSERT_TRUE(QFile::link(node, day));
    frmPlayer &window = windows->player();
    window.strLogPath = folder;
    window.WriteLogEnabled = true;
    window.WriteLog(0, QString(), QStringLiteral("/m/a.mp3"));
    // The line is refused, and the report names the node the link leads to.
    EXPECT_TRUE(window.statusBarText().contains(node)) << window.statusBarText().toStdString();
    EXPECT_EQ(tunora::test::kindOf(node), Kind::CharDevice);
    EXPECT_EQ(tunora::test::kindOf(day), Kind::Link);
}

TEST_F(DeckLogTest, EmptyFolderWritesIntoTheCurrentFolder)
{
    frmPlayer &window = windows->player();
    // The current folder is saved and restored, because an empty log path writes relative to it.
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    window.strLogPath.clear();
    window.WriteLogEnabled = true;
    window.WriteLog(0, QString(), QStringLiteral("/m/here.mp3"));
    // Restored before checking; logOf uses the absolute folder.
    QDir::setCurrent(saved);
    EXPECT_EQ(logOf("20010305"), "3/5/01 12:00:00 PM ; /m/here.mp3\r\n");
}

TEST_F(DeckLogTest, EachWindowWritesToItsOwnFolderUnderItsOwnSwitch)
{
    frmPlayer &music = windows->player();
    frmPlayer2 &timePriority = windows->player2();
    const QString other = dir.path() + QStringLiteral("/other/");
    ASSERT_TRUE(QDir().mkpath(other));
    music.strLogPath = folder;
    timePriority.strLogPath = other;
    music.WriteLogEnabled = true;
    timePriority.WriteLogEnabled = false;
    music.WriteLog(0, QString(), QStringLiteral("/m/music.mp3"));
    // Dropped, since this window's switch is off. After the click, its own file gets LOG START and
    // then this line.
    timePriority.WriteLog(0, QString(), QStringLiteral("/m/insert.mp3"));
    timePriority.mnuWriteLog_Click();
    timePriority.WriteLog(0, QString(), QStringLiteral("/m/insert.mp3"));

    EXPECT_EQ(logOf("20010305"), "3/5/01 12:00:00 PM ; /m/music.mp3\r\n");
    EXPECT_EQ(QString::fromUtf8(readBytes(other + "20010305.log")),
              "3/5/01 12:00:00 PM ; LOG START\r\n3/5/01 12:00:00 PM ; /m/insert.mp3\r\n");
}

TEST_F(DeckLogTest, SongChangeWritesThePath)
{
    frmPlayer &window = windows->player();
    window.strLogPath = folder;
    window.WriteLogEnabled = true;
    // The fixture's rows; starting play logs the first row's path.
    addRows(window, 2, 100);
    window.btnPlay_Click();
    EXPECT_EQ(logOf("20010305"), "3/5/01 12:00:00 PM ; /music/song01.mp3\r\n");
}

TEST_F(DeckLogTest, LogFolderEntryNamesTheWindowThatAsked)
{
    frmPlayer &music = windows->player();
    frmPlayer2 &timePriority = windows->player2();
    EXPECT_EQ(music.mnuLogFolder->text(), "Setup Log Folder...");
    EXPECT_EQ(timePriority.mnuLogFolder->text(), "Setup Log &Folder");
    EXPECT_EQ(music.mnuWriteLog->text(), "Wri&te Log File");

    // A folder that does not exist, so the setup opened by the click has nothing to show.
    music.strLogPath = dir.path() + QStringLiteral("/does not exist/");
    music.mnuLogFolder_Click();
    // Set to 1 by the music window and 2 by the time-priority window, and overwritten on each
    // click.
    EXPECT_EQ(LogFolderCaller, 1);
    timePriority.mnuLogFolder_Click();
    EXPECT_EQ(LogFolderCaller, 2);
    music.mnuLogFolder_Click();
    EXPECT_EQ(LogFolderCaller, 1);
}

} // namespace
