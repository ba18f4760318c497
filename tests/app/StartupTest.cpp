/*
 * Tests how the two deck windows start, exit and answer their menus and mixer switches. The
 * windows come from the deck fixture. StartupTest gives them an in-memory mixer with a microphone
 * mute and a line-in mute, and counts requests to end the program instead of ending it. Each test
 * prepares the command line, the stored settings and the mixer before it first asks `windows` for
 * a window. Message boxes and URL openings go to handlers the tests install, and the destructor
 * restores those handlers and the ender after the windows are gone.
 */
#include "app/Program.h"
#include "app/ProgramExit.h"
#include "decks/DailyLog.h"
#include "decks/DeckLayout.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/mixerdevice/MemoryMixerDevice.h"
#include "platform/settingsstore/SettingsStore.h"
#include "platform/shell/MessageBox.h"
#include "platform/shell/Shell.h"
#include "support/DeckFixture.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/SpecialFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using tunora::MixerComponentType;
using tunora::MixerControlType;

namespace {

// A sound card with line-in and microphone mute switches.
class StartupTest : public DeckFixture
{
protected:
    // Keeps the id of each mute control, so tests can set what the mixer reports and read back
    // what the windows write to it.
    StartupTest()
    {
        micMute = mixer
                      ->control(mixer->addControl(mixer->addLine(MixerComponentType::Microphone),
                                                  MixerControlType::Mute, 0, 1, 0))
                      ->id;
        lineMute = mixer
                       ->control(mixer->addControl(mixer->addLine(MixerComponentType::Line),
                                                   MixerControlType::Mute, 0, 1, 0))
                       ->id;
        // The factory captures the shared state, so every device a window opens reads and changes
        // the same controls the test inspects through `mixer`.
        tunora::setMixerDeviceFactory(
            [state = mixer] { return std::make_unique<tunora::MemoryMixerDevice>(state); });
        // Counts requests to end the program in place of ending the test process; the exit tests
        // expect 0 or 1.
        ProgramExit::setEnder([this] { ++programEnds; });
    }
    ~StartupTest() override
    {
        // The windows go first, while the ender and handlers still point at this fixture, so
        // anything they do as they close still reaches its counter.
        windows.reset();
        ProgramExit::setEnder({});
        tunora::setUrlOpener({});
        // Later code that asks a question gets NoButton rather than the answer a test chose.
        tunora::setMessageBoxHandler(
            [](const tunora::MessageRequest &) { return QMessageBox::NoButton; });
    }

    // Writes into the fixture's folder. A failed write is a test failure, but the path is still
    // returned.
    QString writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(tunora::test::writeBytes(path, content));
        return path;
    }

    static QString musicApp() { return QStringLiteral("Tunora BroadcastTunora Broadcast Music"); }
    static QString timePriorityApp()
    {
        return QStringLiteral("Tunora BroadcastTunora Broadcast - Time Priority");
    }

    // Shared with every MemoryMixerDevice the factory makes.
    std::shared_ptr<tunora::MemoryMixerState> mixer = std::make_shared<tunora::MemoryMixerState>();
    uint32_t micMute = 0;
    uint32_t lineMute = 0;
    // Raised by the ender installed in the constructor.
    int programEnds = 0;
};

// With nothing on the command line, both windows must come up the same way, so one loop checks
// each.
TEST_F(StartupTest, EmptyCommandLineLeavesBothWindowsStopped)
{
    frmPlayer &player = windows->player();
    ASSERT_TRUE(windows->isPlayer2Loaded());
    for (DeckWindow *w : std::initializer_list<DeckWindow *>{&player, &windows->player2()}) {
        EXPECT_EQ(w->rowCount(), 0);
        EXPECT_EQ(w->CurrentStatus, 0);
        EXPECT_EQ(w->lblStatus->text(), QStringLiteral("Stop"));
        EXPECT_TRUE(w->lblStatus->font().bold());
        EXPECT_EQ(w->statusBarText(), DeckWindow::StatusPanelIdleText);
        EXPECT_EQ(w->lstClipList->headerItem()->text(DeckWindow::ColLocation),
                  QStringLiteral("Location"));
        EXPECT_TRUE(w->Players[1] != nullptr);
        EXPECT_TRUE(w->Players[0] == nullptr);
        // The log folder defaults to DailyLog::defaultFolder(): the program folder when it is
        // writable, else the user data folder.
        EXPECT_EQ(w->strLogPath, tunora::DailyLog::defaultFolder());
    }
    EXPECT_TRUE(windows->player2().isVisible());
}

// A time-priority window that reports something while its settings are read.
class ReportingPlayer2 : public frmPlayer2
{
protected:
    // The base reads the settings first, so the report is made during Form_Load after the settings
    // are read. The test checks that the rest of start-up does not replace it with the idle text.
    void getOwnSettings(const QString &appName) override
    {
        frmPlayer2::getOwnSettings(appName);
        showStatusBarText(QStringLiteral("said while the settings were read"));
    }
};

TEST_F(StartupTest, StatusBarMessageShownWhileTheSettingsAreReadSurvivesStartUp)
{
    // Built directly rather than through `windows`, so this override is the one Form_Load calls.
    ReportingPlayer2 window;
    window.Form_Load();
    EXPECT_EQ(window.statusBarText(), QStringLiteral("said while the settings were read"));
    EXPECT_TRUE(window.StatusBar1->font().bold());
    // The next report replaces it, and the idle text comes back when asked for.
    window.showStatusBarText(QStringLiteral("next"));
    EXPECT_EQ(window.statusBarText(), QStringLiteral("next"));
    window.showStatusBarIdle();
    EXPECT_EQ(window.statusBarText(), DeckWindow::StatusPanelIdleText);
}

TEST_F(StartupTest, QuotedPathWithBlankIsOneRowPlayingInBothWindows)
{
    // The path holds a blank, so it reaches the windows split over two arguments.
    const QString path = QStringLiteral("/music/My Song.mp3");
    // Gives the fake graphs a length for this file, so it can play.
    graphs.setDuration(path, 200);
    // commandLineText joins the two arguments with a blank into one quoted text. Each window must
    // drop the quotes and keep the path whole, giving one row.
    tunora::setCommandLine(
        tunora::commandLineText({QStringLiteral("\"/music/My"), QStringLiteral("Song.mp3\"")}));
    frmPlayer &player = windows->player();
    for (DeckWindow *w : std::initializer_list<DeckWindow *>{&player, &windows->player2()}) {
        ASSERT_EQ(w->rowCount(), 1);
        // Rows are numbered from 1.
        EXPECT_EQ(w->row(1)->text(DeckWindow::ColLocation), path);
        EXPECT_EQ(w->CurrentStatus, 1);
        EXPECT_EQ(w->ItemPlaying, 1);
        auto graph = currentGraph(*w);
        ASSERT_TRUE(graph);
        EXPECT_EQ(graph->runState, tunora::FakeGraphState::Run::Running);
    }
}

// A name given on the command line may hold line breaks; each window's log entry for it
// is still one line.
TEST_F(StartupTest, CommandLineNameWithLineBreaksIsLoggedOnOneLine)
{
    // The name holds a line feed and a carriage return.
    const QString path = QStringLiteral("/music/two\nlines\r.mp3");
    graphs.setDuration(path, 200);
    tunora::setCommandLine(tunora::commandLineText({path}));
    // Ends in a slash because the day's file name is the folder text followed directly by the date
    // digits.
    const QString logs = dir.filePath(QStringLiteral("logs")) + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(logs));
    for (const QString &app : {musicApp(), timePriorityApp()}) {
        // Stored under both program names, so each window logs to the same folder.
        tunora::SaveSetting(app, QStringLiteral("Settings"), QStringLiteral("LogFolder"), logs);
        tunora::SaveSetting(app, QStringLiteral("Settings"), QStringLiteral("WriteLog"),
                            QStringLiteral("True"));
    }
    // A fixed clock makes the day file 20010305.log.
    windows->setLogClock([] { return QDateTime(QDate(2001, 3, 5), QTime(9, 0, 0)); });
    frmPlayer &player = windows->player();
    ASSERT_EQ(player.CurrentStatus, 1);

    // The expected entry is the separator, then the name with its breaks written as other
    // characters, then CRLF.
    const QByteArray log = tunora::test::readBytes(logs + QStringLiteral("20010305.log"));
    // Both windows played it: two entries, and no line break but their ends.
    EXPECT_EQ(log.count('\n'), 2) << log.toStdString();
    EXPECT_EQ(log.count('\r'), 2) << log.toStdString();
    const QByteArray entry = " ; /music/two\xe2\x90\x8alines\xe2\x90\x8d.mp3\r\n";
    EXPECT_TRUE(log.endsWith(entry)) << log.toStdString();
    // The first line, up to and including its line feed, ends with the same entry, so both windows
    // wrote the same text.
    EXPECT_TRUE(log.left(log.indexOf('\n') + 1).endsWith(entry)) << log.toStdString();
}

TEST_F(StartupTest, PlaylistOnTheCommandLinePlaysFromItsFirstRowInBothWindows)
{
    graphs.setDuration(QStringLiteral("/music/a.mp3"), 180);
    graphs.setDuration(QStringLiteral("/music/b.mp3"), 200);
    // The name holds a blank. The header line is not a song, so the list gives two rows.
    const QString list =
        writeFile(QStringLiteral("show list.m3u"), "#EXTM3U\r\n/music/a.mp3\r\n/music/b.mp3\r\n");
    tunora::setCommandLine(tunora::commandLineText({list}));
    frmPlayer &player = windows->player();
    for (DeckWindow *w : std::initializer_list<DeckWindow *>{&player, &windows->player2()}) {
        ASSERT_EQ(w->rowCount(), 2);
        EXPECT_EQ(w->ItemPlaying, 1);
        EXPECT_EQ(w->CurrentStatus, 1);
        ASSERT_TRUE(currentGraph(*w));
        // Playback starts at the list's first file, not its last.
        EXPECT_EQ(currentGraph(*w)->file, QStringLiteral("/music/a.mp3"));
    }
}

TEST_F(StartupTest, StoredShowOptionsZeroCollapsesThePanel)
{
    // Stored for the music window only.
    tunora::SaveSetting(musicApp(), QStringLiteral("ShowOptions"), QStringLiteral("ShowOptions"),
                        QStringLiteral("0"));
    frmPlayer &player = windows->player();
    EXPECT_EQ(player.Picture1->height() * 15, 2415);
    EXPECT_EQ(player.cmdShowOptions->y(), 143);
    EXPECT_EQ(player.cmdShowOptions->text(), QStringLiteral(">>"));
    EXPECT_EQ(player.ShowOptions, 0);
    // The other window kept its default: expanded, button where the settings put it.
    frmPlayer2 &player2 = windows->player2();
    EXPECT_EQ(player2.Picture1->height() * 15, 4335);
    EXPECT_EQ(player2.cmdShowOptions->y(), 264);
    EXPECT_EQ(player2.cmdShowOptions->text(), QStringLiteral("Hide Options"));
}

// A mute value of 1 shows as an unchecked switch on dark red; 0 shows as checked on bright red. A
// checked switch therefore means the input is heard.
TEST_F(StartupTest, SwitchesShowTheMixerAndWriteBack)
{
    mixer->control(micMute)->value = 1; // microphone muted
    mixer->control(lineMute)->value = 0;
    frmPlayer &player = windows->player();
    EXPECT_FALSE(player.chkMicMute->isChecked());
    EXPECT_EQ(player.chkMicMute->palette().color(QPalette::Window), QColor(128, 0, 0));
    EXPECT_TRUE(player.chkLinMute->isChecked());
    EXPECT_EQ(player.chkLinMute->palette().color(QPalette::Window), QColor(255, 0, 0));
    // Reading the switches at start-up writes nothing back: the line value stays 0.
    EXPECT_EQ(mixer->control(lineMute)->value, 0);

    // Checking a switch writes 0 (unmuted) and turns it bright red; unchecking writes 1 and turns
    // it dark red.
    player.chkMicMute->setChecked(true);
    EXPECT_EQ(mixer->control(micMute)->value, 0);
    EXPECT_EQ(player.chkMicMute->palette().color(QPalette::Window), QColor(255, 0, 0));
    player.chkLinMute->setChecked(false);
    EXPECT_EQ(mixer->control(lineMute)->value, 1);
    EXPECT_EQ(player.chkLinMute->palette().color(QPalette::Window), QColor(128, 0, 0));
}

// A missing mixer reports its inputs as not muted; the switches show that and write nowhere.
TEST_F(StartupTest, WithoutAMixerTheSwitchesShowWhatItReports)
{
    // The mixer reports both inputs as not muted, so both switches start checked.
    mixer->present = false;
    frmPlayer &player = windows->player();
    EXPECT_TRUE(player.chkMicMute->isChecked());
    EXPECT_TRUE(player.chkLinMute->isChecked());
    player.chkMicMute->setChecked(false);
    EXPECT_EQ(player.chkMicMute->palette().color(QPalette::Window), QColor(128, 0, 0));
    // Even after the user flips a switch, nothing is written to the absent mixer.
    EXPECT_TRUE(mixer->writes.empty());
}

// Stored window places for both windows are overridden by the fixture's line-up check.
TEST_F(StartupTest, LineUpWinsOverStoredPlaces)
{
    tunora::SaveSetting(musicApp(), QStringLiteral("Window"), QStringLiteral("Top"),
                        QStringLiteral("3000"));
    tunora::SaveSetting(timePriorityApp(), QStringLiteral("Window"), QStringLiteral("Left"),
                        QStringLiteral("9000"));
    expectLinedUp(windows->player(), windows->player2());
}

// Answering No refuses the exit, but the settings of both windows are stored before the question:
// volume 50, CutFirst 9 and WaitSong 0.
TEST_F(StartupTest, ExitAnsweredNoStoresEverythingAndKeepsRunning)
{
    frmPlayer &player = windows->player();
    frmPlayer2 &player2 = windows->player2();
    player.hscVolume->setValue(50);
    player2.spinCutFirst->setValue(9);
    QStringList asked;
    tunora::setMessageBoxHandler([&](const tunora::MessageRequest &r) {
        asked << r.title + QLatin1Char('|') + r.text;
        EXPECT_EQ(r.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(r.icon, QMessageBox::NoIcon);
        return QMessageBox::No;
    });
    // In/out flag: Form_Unload sets it to 1 to refuse the unload.
    int16_t Cancel = 0;
    player2.Form_Unload(Cancel);
    EXPECT_EQ(Cancel, 1);
    // Exactly one question, recorded as title|text.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Tunora Broadcast|Exit Program ?")});
    EXPECT_EQ(programEnds, 0);
    EXPECT_EQ(
        tunora::GetSetting(musicApp(), QStringLiteral("BasicAudio"), QStringLiteral("Volume")),
        QStringLiteral("50"));
    EXPECT_EQ(tunora::GetSetting(timePriorityApp(), QStringLiteral("Trimming"),
                                 QStringLiteral("CutFirst")),
              QStringLiteral("9"));
    EXPECT_EQ(tunora::GetSetting(timePriorityApp(), QStringLiteral("Settings"),
                                 QStringLiteral("WaitSong")),
              QStringLiteral("0"));

    // The close event is refused the same way.
    QCloseEvent event;
    // Closing the other window asks again and leaves the event not accepted.
    QApplication::sendEvent(&player, &event);
    EXPECT_FALSE(event.isAccepted());
    EXPECT_EQ(asked.size(), 2);
}

// Answering Yes accepts the close and ends the program once, after a single question.
TEST_F(StartupTest, ExitAnsweredYesEndsTheProgram)
{
    frmPlayer &player = windows->player();
    int questions = 0;
    tunora::setMessageBoxHandler([&](const tunora::MessageRequest &) {
        ++questions;
        return QMessageBox::Yes;
    });
    QCloseEvent event;
    QApplication::sendEvent(&player, &event);
    EXPECT_TRUE(event.isAccepted());
    EXPECT_EQ(programEnds, 1);
    EXPECT_EQ(questions, 1);
}

TEST_F(StartupTest, SettingsThatCannotBeWrittenAreReportedOnceAtTheExit)
{
    frmPlayer &player = windows->player();
    // Both other windows are built so their settings files are written too.
    windows->player2();
    windows->timing();
    player.hscVolume->setValue(40);
    {
        // Every settings file exists with its values before the disk is full.
        int16_t Cancel = 0;
        tunora::setMessageBoxHandler(
            [](const tunora::MessageRequest &) { return QMessageBox::No; });
        // This first unload, answered No, leaves every settings file present with its values.
        player.Form_Unload(Cancel);
    }
    const QString ini = tunora::settingsFolder() + QStringLiteral("/") + musicApp() + ".ini";
    const QByteArray before = tunora::test::readBytes(ini);
    ASSERT_FALSE(before.isEmpty());

    // A new volume, so a successful write would change the file.
    player.hscVolume->setValue(20);
    QStringList shown;
    tunora::setMessageBoxHandler([&](const tunora::MessageRequest &r) {
        shown << r.text;
        // Answers the exit question Yes and any notice Ok.
        return r.buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
    });
    {
        // No file may grow while `full` lives, so every settings write fails.
        FileSizeLimit full(0);
        ASSERT_TRUE(full.active());
        QCloseEvent event;
        QApplication::sendEvent(&player, &event);
        EXPECT_TRUE(event.isAccepted());
    }
    // Several files fail, yet only one failure notice comes before the question.
    ASSERT_EQ(shown.size(), 2) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("The settings were not saved.")));
    // The notice names a file with the .ini extension.
    EXPECT_TRUE(shown[0].contains(QStringLiteral(".ini")));
    EXPECT_EQ(shown[1], QStringLiteral("Exit Program ?"));
    EXPECT_EQ(programEnds, 1);
    // The failed save leaves the earlier file byte for byte.
    EXPECT_EQ(tunora::test::readBytes(ini), before);
}

// When every file is written, the exit shows only its question.
TEST_F(StartupTest, SavedSettingsAddNoMessageToTheExit)
{
    QStringList shown;
    tunora::setMessageBoxHandler([&](const tunora::MessageRequest &r) {
        shown << r.text;
        return QMessageBox::No;
    });
    int16_t Cancel = 0;
    windows->player().Form_Unload(Cancel);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Exit Program ?")});
}

// Closing the time-priority window saves the music window's volume and the timing window's options
// too.
TEST_F(StartupTest, TimePriorityWindowAsksTheSameAndStoresAllThree)
{
    frmPlayer2 &player2 = windows->player2();
    windows->player().hscVolume->setValue(33);
    int questions = 0;
    tunora::setMessageBoxHandler([&](const tunora::MessageRequest &) {
        ++questions;
        return QMessageBox::Yes;
    });
    QCloseEvent event;
    QApplication::sendEvent(&player2, &event);
    EXPECT_TRUE(event.isAccepted());
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(programEnds, 1);
    EXPECT_EQ(
        tunora::GetSetting(musicApp(), QStringLiteral("BasicAudio"), QStringLiteral("Volume")),
        QStringLiteral("33"));
    // The timing window's settings went with them.
    EXPECT_FALSE(tunora::GetSetting(QStringLiteral("Tunora Broadcast"), QStringLiteral("Options"),
                                    QStringLiteral("PreloadTime"))
                     .isEmpty());
}

// The opener reports failure, yet each call is still recorded. The host is stored after the
// windows are built, so it is read at each click.
TEST_F(StartupTest, OnlineHelpOpensThePageOnTheConfiguredHost)
{
    QStringList opened;
    tunora::setUrlOpener([&](const QString &url) {
        opened << url;
        return false;
    });
    frmPlayer &player = windows->player();
    tunora::SaveSetting(QStringLiteral("Tunora Broadcast"), QStringLiteral("Help"),
                        QStringLiteral("WebSite"), QStringLiteral("help.example.org"));
    player.mnuOnlineHelp_Click();
    windows->player2().mnuHelp_Click();
    EXPECT_EQ(opened,
              QStringList(2, QStringLiteral(
                                 "http://help.example.org/radio-automation-software-help.shtml")));

    // The setting names a host only; anything else opens nothing.
    for (const char *bad : {"evil.example/x?y=1", "file:///etc/passwd", "", "a b"}) {
        tunora::SaveSetting(QStringLiteral("Tunora Broadcast"), QStringLiteral("Help"),
                            QStringLiteral("WebSite"), QString::fromLatin1(bad));
        player.mnuOnlineHelp_Click();
    }
    EXPECT_EQ(opened.size(), 2);
}

// LoadResStrings replaces column captions and the window title by their tags.
TEST_F(StartupTest, StringTableRoutineRenamesColumnsByTheirTags)
{
    frmPlayer &player = windows->player();
    player.LoadResStrings(&player);
    EXPECT_EQ(player.lstClipList->headerItem()->text(DeckWindow::ColGenre), QStringLiteral("Gen"));
    EXPECT_EQ(player.lstClipList->headerItem()->text(DeckWindow::ColTitle),
              QStringLiteral("Title"));
    // No entry 11009: the column keeps its caption.
    EXPECT_EQ(player.lstClipList->headerItem()->text(DeckWindow::ColTotLength),
              QStringLiteral("TotLength"));
    EXPECT_EQ(player.windowTitle(), QStringLiteral("Tunora Broadcast Music"));
}

// An empty list gives a null string, a single argument is taken as it is even with a blank, and
// several are joined with one blank.
TEST(CommandLine, JoinsArgumentsWithBlanks)
{
    EXPECT_EQ(tunora::commandLineText({}), QString());
    EXPECT_EQ(tunora::commandLineText({QStringLiteral("a b.mp3")}), QStringLiteral("a b.mp3"));
    EXPECT_EQ(tunora::commandLineText({QStringLiteral("x"), QStringLiteral("y")}),
              QStringLiteral("x y"));
}

// Releases a FIFO that start-up would wait on for good, and tells whether it had to.
class FifoWatchdog
{
public:
    // The thread polls every 50 ms. After 10 s it marks the wait as released and releases the FIFO
    // on each later poll until stopped.
    explicit FifoWatchdog(const QString &path)
        : m_thread([this, path] {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
              while (!m_stop) {
                  if (std::chrono::steady_clock::now() > deadline) {
                      m_released = true;
                      tunora::test::releaseFifoNode(path);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          })
    {
    }
    // Joining here means the thread never outlives the flags it reads.
    ~FifoWatchdog() { stop(); }
    // Stops and joins the thread, then tells whether it ever had to release the FIFO. A second
    // call only reads the flag.
    bool stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_released;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_released{false};
    // Declared after both flags, so they are initialised before the thread that reads them starts.
    std::thread m_thread;
};

// Settings files that hands or other programs left: the program starts at once, takes from
// them only what it could have written, and at the exit says nothing that is not so.
TEST_F(StartupTest, HostileSettingsFilesNeitherHoldUpStartNorMisleadAtTheExit)
{
    using tunora::test::Kind;
    using tunora::test::kindOf;
    // One settings file made before start-up, with what the music window must show and what the
    // exit must say.
    struct Case
    {
        const char *name;
        std::function<bool(const QString &ini, const QString &aside)> make;
        // Volume the music window must start with; 64 where nothing usable was read.
        int volume;
        QString caption;
        // Whether the exit tells that this file was not written; the question always follows.
        bool failureTold;
        Kind kind; // what the file is afterwards (a link: what it leads to)
    };
    // Makes a file maker that writes fixed bytes to the settings path and ignores the aside path.
    auto content = [](const QByteArray &bytes) {
        return [bytes](const QString &ini, const QString &) {
            return tunora::test::writeBytes(ini, bytes);
        };
    };
    // One caption of 60000 characters. With one, the rest of the file is still read (volume 40).
    // With two, the whole file is passed over (volume 64) and the exit reports that it was not
    // written.
    const QByteArray longCaption = "[Buttons]\ncmdShowOptionsCaption=" + QByteArray(60000, 'W');
    const Case cases[] = {
        {"comment and stray lines",
         content("; by hand\n# also\n[BasicAudio]\nVolume=40\nno equals sign\n"), 40,
         "Hide Options", false, Kind::Regular},
        {"binary", content(QByteArrayLiteral("\x00\xff[\x01=\n\x80=\xc3\n").repeated(100)), 64,
         "Hide Options", false, Kind::Regular},
        {"caption longer than any the program writes",
         content("[BasicAudio]\nVolume=40\n" + longCaption + "\n"), 40, "Hide Options", false,
         Kind::Regular},
        {"file larger than settings take",
         content("[BasicAudio]\nVolume=40\n" + longCaption + longCaption + "\n"), 64,
         "Hide Options", true, Kind::Regular},
        {"fifo",
         [](const QString &ini, const QString &) { return tunora::test::makeFifoNode(ini); }, 64,
         "Hide Options", true, Kind::Fifo},
        {"link to a device",
         [](const QString &ini, const QString &aside) {
             // Makes the device node aside and puts a link to it at the settings path; this fails
             // without root.
             return tunora::test::makeNullDevice(aside) && QFile::link(aside, ini);
         },
         64, "Hide Options", true, Kind::CharDevice},
    };
    const QString ini = tunora::settingsFolder() + QStringLiteral("/") + musicApp() + ".ini";
    const QString aside = dir.filePath(QStringLiteral("aside-node"));
    bool deviceMade = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets fresh windows, so start-up reads the file the case just made. The old
        // windows go before the file is removed.
        windows.reset();
        QFile::remove(ini);
        QFile::remove(aside);
        // Only the device case may fail to be made; it is skipped and noted for the skip at the
        // end.
        if (!c.make(ini, aside)) {
            ASSERT_EQ(c.kind, Kind::CharDevice) << "cannot make the settings file";
            deviceMade = false;
            continue;
        }
        // For a link, messages and the kind check refer to its target.
        const QString file = kindOf(ini) == Kind::Link ? aside : ini;
        windows = std::make_unique<Forms>();
        {
            // If start-up blocks opening the FIFO, the watchdog frees it after 10 s and stop()
            // returns true, failing the case instead of hanging.
            FifoWatchdog watchdog(ini);
            frmPlayer &player = windows->player();
            EXPECT_FALSE(watchdog.stop()) << "start-up waited on the settings file";
            EXPECT_EQ(player.hscVolume->value(), c.volume);
            EXPECT_EQ(player.cmdShowOptions->text(), c.caption);
        }

        QStringList shown;
        tunora::setMessageBoxHandler([&](const tunora::MessageRequest &r) {
            shown << r.text;
            // Answers the exit question No and any notice Ok.
            return r.buttons & QMessageBox::Yes ? QMessageBox::No : QMessageBox::Ok;
        });
        {
            FifoWatchdog watchdog(ini);
            int16_t Cancel = 0;
            windows->player().Form_Unload(Cancel);
            EXPECT_FALSE(watchdog.stop()) << "the exit waited on the settings file";
        }
        // Replaced before `shown` goes out of scope, since the handler captures it by reference.
        tunora::setMessageBoxHandler(
            [](const tunora::MessageRequest &) { return QMessageBox::NoButton; });
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.last(), QStringLiteral("Exit Program ?"));
        if (c.failureTold) {
            ASSERT_EQ(shown.size(), 2) << shown.join(" | ").toStdString();
            // The notice names the file (the target, for a link) and does not blame a full disk.
            EXPECT_TRUE(shown[0].contains(file)) << shown[0].toStdString();
            EXPECT_FALSE(shown[0].contains(QStringLiteral("disk may be full")))
                << shown[0].toStdString();
        } else {
            EXPECT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
        }
        // The exit left the file as the kind it was, not replaced by a regular file.
        EXPECT_EQ(kindOf(file), c.kind);
    }
    windows.reset();
    QFile::remove(ini);
    // Skipped only after every other case has been checked.
    if (!deviceMade)
        GTEST_SKIP() << "no device node could be made (needs root): the other files were checked";
}

} // namespace
