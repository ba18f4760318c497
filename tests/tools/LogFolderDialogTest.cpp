/*
 * Drives the log-folder dialog the way the deck windows open it. Each window's log-folder menu
 * passes in its strLogPath, and the dialog shows that folder without its trailing separator. OK
 * checks the typed text and writes it back, with a separator added, into whichever window opened
 * the dialog last, as recorded in LogFolderCaller. A refusal shows one message, keeps the dialog
 * open and leaves the typed text as it was. The Close button and Return hide the dialog without
 * applying, while closing from the title bar unloads it.
 */
#include "app/Forms.h"
#include "decks/DeckLayout.h"
#include "decks/DeckWindow.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/files/LocalFileName.h"
#include "platform/shell/WindowPlacement.h"
#include "support/DeckFixture.h"
#include "support/MessageLog.h"
#include "tools/FolderListBox.h"
#include "tools/frmTunoraOptions.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using tunora::test::MessageLog;

namespace {

class LogFolderDialogTest : public DeckFixture
{
protected:
    frmTunoraOptions &dialog() { return windows->tunoraOptions(); }
    // Cleaned paths drop trailing separators, which matches how the text box shows a folder.
    QString path(const QString &rel) const { return QDir::cleanPath(dir.filePath(rel)); }
    void mkdir(const QString &rel) { ASSERT_TRUE(QDir(dir.path()).mkpath(rel)); }
    // The music window opens the dialog with the given log folder.
    void openFromMusic(const QString &logPath)
    {
        // Set before the trigger, because the menu hands this value to the dialog.
        windows->player().strLogPath = logPath;
        windows->player().mnuLogFolder->trigger();
    }
};

TEST_F(LogFolderDialogTest, FolderBelowTheRootGetsItsSeparatorAtOk)
{
    mkdir("logs");
    openFromMusic(path("logs") + "/");
    EXPECT_FALSE(dialog().isHidden());
    // Shown without its trailing separator, which OK adds back.
    EXPECT_EQ(dialog().txtLogPath->text(), path("logs"));
    dialog().cmdOk_Click();
    EXPECT_EQ(windows->player().strLogPath, path("logs") + "/");
    EXPECT_TRUE(dialog().isHidden());
}

// A folder whose name is not UTF-8 (Latin-1 bytes) is listed, chosen and applied as its bytes.
TEST_F(LogFolderDialogTest, FolderWhoseNameIsNotUtf8IsAccepted)
{
    MessageLog messages;
    // Built from raw bytes so the folder name stays exactly as it is on disk.
    const QByteArray bytes = tunora::localFileName(dir.path()) + "/\xe9t\xe9";
    ASSERT_EQ(::mkdir(bytes.constData(), 0755), 0);
    const QString folder = tunora::fileNameFromLocal(bytes);
    openFromMusic(folder + "/");
    EXPECT_EQ(dialog().txtLogPath->text(), folder);
    dialog().cmdOk_Click();
    // gtest builds the streamed text only when the expectation fails, so front() is read only when
    // a message exists.
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text.toStdString();
    EXPECT_EQ(windows->player().strLogPath, folder + "/");
    EXPECT_TRUE(dialog().isHidden());
    ::rmdir(bytes.constData());
}

// One case: the text typed into the box and what strLogPath holds after OK.
struct TextCase
{
    const char *name;
    QString typed; // "<tmp>" stands for the fixture's folder
    QString applied;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

class LogFolderTextTest : public LogFolderDialogTest, public ::testing::WithParamInterface<TextCase>
{
};

TEST_P(LogFolderTextTest, OkApplies)
{
    MessageLog messages;
    openFromMusic(QString());
    // Set after opening, so a refused text leaves this marker in place for the check.
    windows->player().strLogPath = "unchanged";
    QString typed = GetParam().typed;
    typed.replace("<tmp>", dir.path());
    dialog().txtLogPath->setText(typed);
    dialog().cmdOk_Click();
    QString applied = GetParam().applied;
    applied.replace("<tmp>", dir.path());
    // Where the root cannot be written to, the root is refused like any such folder.
    if (applied == "/" && ::access("/", W_OK | X_OK) != 0)
        applied = "unchanged";
    EXPECT_EQ(windows->player().strLogPath, applied);
}

// A lone root keeps its single separator and empty stays empty. A lone backslash comes out empty.
// Any other folder ends with exactly one separator, whether or not one was typed.
INSTANTIATE_TEST_SUITE_P(Cases, LogFolderTextTest,
                         ::testing::Values(TextCase{"RootStaysRoot", "/", "/"},
                                           TextCase{"EmptyStaysEmpty", "", ""},
                                           TextCase{"LoneBackslashEmpties", "\\", ""},
                                           TextCase{"SeparatorAdded", "<tmp>", "<tmp>/"},
                                           TextCase{"SeparatorKept", "<tmp>/", "<tmp>/"}));

TEST_F(LogFolderDialogTest, OkWritesOnlyIntoTheLastOpener)
{
    mkdir("music");
    mkdir("ads");
    windows->player().move(50, 40);
    windows->player2().move(400, 80);
    openFromMusic(path("music") + "/");
    windows->player2().strLogPath = path("ads") + "/";
    windows->player2().mnuLogFolder->trigger();
    // The second deck's opening replaces the first as the caller, which makes it the window OK
    // writes to.
    EXPECT_EQ(LogFolderCaller, 2);
    EXPECT_EQ(dialog().txtLogPath->text(), path("ads"));
    const tunora::WindowPlace second = tunora::windowPlace(&windows->player2());
    // The dialog sits about 100 below and to the right of that window, within 8 either way.
    EXPECT_NEAR(tunora::windowPlace(&dialog()).top, second.top + 100, 8);
    EXPECT_NEAR(tunora::windowPlace(&dialog()).left, second.left + 100, 8);

    // A changed value here would show if OK also wrote into the music window.
    windows->player().strLogPath = "music stays";
    dialog().txtLogPath->setText(path("music"));
    dialog().cmdOk_Click();
    EXPECT_EQ(windows->player2().strLogPath, path("music") + "/");
    EXPECT_EQ(windows->player().strLogPath, "music stays");
}

TEST_F(LogFolderDialogTest, EnterWhileTypingPressesXAndAppliesNothing)
{
    openFromMusic(QString());
    windows->player().strLogPath = "kept";
    dialog().show();
    dialog().activateWindow();
    dialog().txtLogPath->setFocus();
    QTest::keyClicks(dialog().txtLogPath, dir.path());
    // Return while typing hides the dialog without touching strLogPath, and the form stays loaded.
    QTest::keyClick(dialog().txtLogPath, Qt::Key_Return);
    EXPECT_TRUE(dialog().isHidden());
    EXPECT_EQ(windows->player().strLogPath, "kept");
    EXPECT_TRUE(windows->isTunoraOptionsLoaded());
}

TEST_F(LogFolderDialogTest, RefusedNameSaysWhyAndStaysAsTyped)
{
    QFile file(dir.filePath("main.m3u"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString list = path("main.m3u");
    struct Case
    {
        const char *name;
        QString typed;
        QString said;
    };
    // Each refusal names its cause and quotes the path without the typed separator. A path below a
    // file reads as a missing folder.
    const Case cases[] = {
        {"missing", path("missing"), "The folder " + path("missing") + " does not exist."},
        {"missing, typed with its separator", path("missing") + "/",
         "The folder " + path("missing") + " does not exist."},
        {"a file", list, list + " is a file, not a folder."},
        {"a file typed with a separator", list + "/", list + " is a file, not a folder."},
        {"below a file", list + "/logs", "The folder " + list + "/logs does not exist."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openFromMusic(QString());
        windows->player().strLogPath = "kept";
        MessageLog messages;
        dialog().txtLogPath->setText(c.typed);
        dialog().cmdOk_Click();
        EXPECT_EQ(windows->player().strLogPath, "kept");
        EXPECT_FALSE(dialog().isHidden());
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text,
                  c.said + "\nChoose a folder that exists and can be written to.");
        EXPECT_EQ(messages.messages[0].title, "Tunora Broadcast");
        // The operator corrects what they typed, not what the program made of it.
        EXPECT_EQ(dialog().txtLogPath->text(), c.typed);
        // Hidden before the next case opens the dialog again.
        dialog().hide();
    }
}

TEST_F(LogFolderDialogTest, FolderThatCannotBeWrittenIsRefused)
{
    QString readOnly;
    // Looks first for a system folder this user cannot write. If there is none, a folder made
    // read-only here is tried instead.
    for (const char *candidate : {"/sys", "/proc/sys", "/sys/fs"}) {
        if (QDir(candidate).exists() && ::access(candidate, W_OK | X_OK) != 0) {
            readOnly = candidate;
            break;
        }
    }
    if (readOnly.isEmpty()) {
        mkdir("locked");
        ASSERT_TRUE(
            QFile::setPermissions(path("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Permission bits do not bind every user (root passes them), so access() is asked again.
        if (::access(QFile::encodeName(path("locked")).constData(), W_OK) != 0)
            readOnly = path("locked");
    }
    // With nothing unwritable available, the refusal cannot be shown, so the test is skipped.
    if (readOnly.isEmpty())
        GTEST_SKIP() << "every folder can be written here";
    openFromMusic(QString());
    windows->player().strLogPath = "kept";
    MessageLog messages;
    dialog().txtLogPath->setText(readOnly);
    dialog().cmdOk_Click();
    EXPECT_EQ(windows->player().strLogPath, "kept");
    EXPECT_FALSE(dialog().isHidden());
    EXPECT_EQ(messages.messages.size(), 1u);
}

TEST_F(LogFolderDialogTest, PresetOfTheShownFolderKeepsTheTypedText)
{
    mkdir("shown");
    mkdir("typed");
    openFromMusic(path("shown") + "/");
    dialog().txtLogPath->setText(path("typed"));
    // Close hides the dialog and keeps the typed text for the next opening with the same folder.
    dialog().cmdClose->click();
    openFromMusic(path("shown") + "/");
    EXPECT_EQ(dialog().txtLogPath->text(), path("typed"));
    dialog().cmdOk_Click();
    EXPECT_EQ(windows->player().strLogPath, path("typed") + "/");
}

TEST_F(LogFolderDialogTest, MissingLogFolderStillOpensTheDialog)
{
    mkdir("here");
    openFromMusic(path("here") + "/");
    dialog().cmdClose_Click();
    openFromMusic(path("gone") + "/");
    EXPECT_FALSE(dialog().isHidden());
    // A missing folder leaves the list on the last folder it showed, and the music window stays
    // the caller.
    EXPECT_EQ(dialog().dirList->path(), path("here"));
    EXPECT_EQ(LogFolderCaller, 1);
}

TEST_F(LogFolderDialogTest, TitleBarCloseDestroysAndTheNextUseStartsAtTheCurrentFolder)
{
    mkdir("elsewhere");
    openFromMusic(path("elsewhere") + "/");
    frmTunoraOptions *first = &dialog();
    EXPECT_TRUE(first->close());
    // The title-bar close unloads the form instead of hiding it.
    EXPECT_FALSE(windows->isTunoraOptionsLoaded());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A new form starts at the process's current folder, not at the last folder chosen.
    EXPECT_EQ(dialog().dirList->path(), QDir::currentPath());
}

} // namespace
