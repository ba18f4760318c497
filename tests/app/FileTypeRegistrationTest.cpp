/*
 * Tests the program's registration as the desktop's handler for MP3 and M3U files, with the user's
 * XDG data and config folders moved into the test folder. One test checks that registering twice
 * leaves the desktop entry and mimeapps.list byte for byte the same and only adds the program's
 * defaults beside other programs' entries. The other expands the entry's Exec line for a file name
 * full of blanks and shell characters and feeds the result to the program's start-up, which must
 * list exactly that file in both deck windows.
 */
#include "app/Program.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "services/RegisterFileTypes.h"
#include "support/DeckFixture.h"
#include "support/DesktopExec.h"
#include "support/FileBytes.h"
#include "support/ScopedEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>

using tunora::test::DesktopExec;
using tunora::test::readBytes;
using tunora::test::writeBytes;

namespace {

// The user's data and config folders point into the test's own folder.
class FileTypeRegistrationTest : public DeckFixture
{
protected:
    // The ScopedEnv members are constructed before this body sets the variables; the data folder's
    // name holds a blank.
    FileTypeRegistrationTest()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data home"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    }
    // Clears the command line that the second test sets, so no other test sees it.
    ~FileTypeRegistrationTest() override { tunora::setCommandLine(QString()); }

    QString entryPath() const
    {
        return dir.filePath(QStringLiteral("data home/applications/tunora.desktop"));
    }
    QString mimeAppsPath() const { return dir.filePath(QStringLiteral("config/mimeapps.list")); }

private:
    tunora::test::ScopedEnv m_data{"XDG_DATA_HOME"};
    tunora::test::ScopedEnv m_config{"XDG_CONFIG_HOME"};
};

TEST_F(FileTypeRegistrationTest, RegistersTheRunningProgramForMp3AndM3u)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("config"))));
    const QByteArray others = "[Added Associations]\naudio/mpeg=vlc.desktop;\n\n"
                              "[Default Applications]\ntext/plain=gedit.desktop;\n";
    // Entries of other programs, one of them for audio/mpeg, which must survive the registration.
    ASSERT_TRUE(writeBytes(mimeAppsPath(), others));

    RegisterFileTypes();
    const QByteArray entry = readBytes(entryPath());
    const QByteArray mimeApps = readBytes(mimeAppsPath());
    // A second run must change neither file.
    RegisterFileTypes();

    EXPECT_EQ(readBytes(entryPath()), entry);
    EXPECT_EQ(readBytes(mimeAppsPath()), mimeApps);
    // The three lines are appended after the file's last line, inside the Default Applications
    // section that ends it, and the earlier audio/mpeg association is kept.
    EXPECT_EQ(mimeApps, others + "audio/mpeg=tunora.desktop;\n"
                                 "audio/x-mpegurl=tunora.desktop;\n"
                                 "audio/mpegurl=tunora.desktop;\n");
    const std::optional<QString> exec = DesktopExec::execValue(entry);
    ASSERT_TRUE(exec);
    const std::optional<QStringList> argv =
        DesktopExec::expand(*exec, QStringLiteral("/music/a.mp3"));
    ASSERT_TRUE(argv);
    // The entry starts the running test program itself.
    EXPECT_EQ(argv->value(0), QCoreApplication::applicationFilePath());
    // The comment line is checked verbatim, with its line breaks.
    EXPECT_TRUE(entry.contains("\nComment=M3U PlayList File\n"));
}

// The desktop opens a file through the entry; the program's own start-up takes the
// arguments it gets and must end up with exactly that file in both deck windows.
TEST_F(FileTypeRegistrationTest, OpenedFileWithBlanksReachesBothWindowsUnchanged)
{
    const QString program = dir.filePath(QStringLiteral("Radio Tools/tunora Broadcast"));
    // A double blank, a percent sign, an ampersand and a dollar sign, which the Exec line and its
    // expansion must carry through unchanged; the program path holds a blank too.
    const QString file = dir.filePath(QStringLiteral("My Music/a  b 100% & $x.mp3"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    ASSERT_TRUE(writeBytes(file, QByteArray(400, 'x')));
    // A 400-byte file whose duration the fixture's graphs report as 200.
    graphs.setDuration(file, 200);

    ASSERT_TRUE(tunora::registerFileClass(tunora::tunoraFileClass(program),
                                          tunora::userApplicationsFolder(),
                                          tunora::userConfigFolder()));
    const std::optional<QString> exec = DesktopExec::execValue(readBytes(entryPath()));
    ASSERT_TRUE(exec);
    const std::optional<QStringList> argv = DesktopExec::expand(*exec, file);
    ASSERT_TRUE(argv) << exec->toStdString();
    // Exactly two arguments, so neither the program nor the file was split at its blanks.
    ASSERT_EQ(argv->size(), 2);
    EXPECT_EQ(argv->at(0), program);
    EXPECT_EQ(argv->at(1), file);

    // Only the arguments after the program form the command line the start-up reads.
    tunora::setCommandLine(tunora::commandLineText(argv->mid(1)));
    frmPlayer &player = windows->player();
    for (DeckWindow *w : std::initializer_list<DeckWindow *>{&player, &windows->player2()}) {
        ASSERT_EQ(w->rowCount(), 1);
        EXPECT_EQ(w->row(1)->text(DeckWindow::ColLocation), file);
        EXPECT_EQ(w->CurrentStatus, 1);
    }
}

} // namespace
