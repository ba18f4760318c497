/*
 * Checks how a file class is registered with the desktop. It covers the pure byte editors
 * withDefaultApplications and withDesktopEntry, the entry text from desktopEntryText, the quoting
 * of its Exec line, registerFileClass writing both files below given folders, and the base folders
 * read from XDG variables. Each byte-editing case is run twice, and the second run must return its
 * input unchanged. Folder tests work inside a fresh temporary directory, with paths built by the
 * fixture, and compare whole file contents or snapshots of the tree.
 */
#include "platform/fileclasses/FileClasses.h"
#include "support/DesktopExec.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

using tunora::FileClass;
using tunora::test::DesktopExec;
using tunora::test::readBytes;
using tunora::test::writeBytes;

namespace {

// The order matters: types missing from mimeapps.list are appended in this order, and the MimeType
// line lists them in it too, each followed by a semicolon.
const QStringList kTypes = {QStringLiteral("audio/mpeg"), QStringLiteral("audio/x-mpegurl"),
                            QStringLiteral("audio/mpegurl")};

// Every field is fixed except programPath, which the tests vary. The entry also uses it as the
// Icon value, as the test checking "Icon=/a b/prog" shows.
FileClass testClass(const QString &programPath)
{
    FileClass fileClass;
    fileClass.desktopId = QStringLiteral("tunora.desktop");
    fileClass.name = QStringLiteral("Tunora Broadcast");
    fileClass.description = QStringLiteral("M3U PlayList File");
    fileClass.programPath = programPath;
    fileClass.mimeTypes = kTypes;
    return fileClass;
}

// Every file below a folder with its bytes.
std::map<QString, QByteArray> snapshot(const QString &folder)
{
    // Keyed by path relative to the folder and kept in an ordered map, so two snapshots compare
    // equal only when they hold the same names with the same bytes.
    std::map<QString, QByteArray> files;
    // Hidden files are included and folders are not, so a leftover dot-named temporary file
    // changes the snapshot while an empty folder does not.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path)] = readBytes(path);
    }
    return files;
}

TEST(FileClassesTest, MimeAppsEditsOnlyTheDefaultsOfItsTypes)
{
    struct Case
    {
        const char *name;
        QByteArray before;
        QByteArray after;
    };
    const QByteArray ours = "audio/mpeg=tunora.desktop;\n"
                            "audio/x-mpegurl=tunora.desktop;\n"
                            "audio/mpegurl=tunora.desktop;\n";
    // Each case pins one rule. A file without a final line end gets one, plus a blank line, before
    // the new group. Keys are matched even with blanks around "=", as in "audio/mpegurl =
    // vlc.desktop;". New lines copy the file's CR LF. A duplicate key loses its second line. A
    // type found in a second group of the same name is replaced there, while missing types go
    // after the last entry of the first such group. Bytes that are not UTF-8 pass through
    // untouched.
    const Case cases[] = {
        {"no file yet", "", "[Default Applications]\n" + ours},
        {"other groups only, no final line end", "[Added Associations]\naudio/mpeg=vlc.desktop;",
         "[Added Associations]\naudio/mpeg=vlc.desktop;\n\n[Default Applications]\n" + ours},
        {"replaced in place, others and comments kept, new ones after the last entry",
         "# written by hand\n"
         "[Default Applications]\n"
         "text/plain=gedit.desktop;\n"
         "audio/mpeg=vlc.desktop;rhythmbox.desktop;\n"
         "image/png=eog.desktop;\n"
         "\n"
         "# removed\n"
         "[Removed Associations]\n"
         "audio/x-mpegurl=vlc.desktop;\n",
         "# written by hand\n"
         "[Default Applications]\n"
         "text/plain=gedit.desktop;\n"
         "audio/mpeg=tunora.desktop;\n"
         "image/png=eog.desktop;\n"
         "audio/x-mpegurl=tunora.desktop;\n"
         "audio/mpegurl=tunora.desktop;\n"
         "\n"
         "# removed\n"
         "[Removed Associations]\n"
         "audio/x-mpegurl=vlc.desktop;\n"},
        {"CR LF file stays CR LF",
         "[Default Applications]\r\naudio/mpegurl = vlc.desktop;\r\nvideo/mp4=mpv.desktop\r\n",
         "[Default Applications]\r\naudio/mpegurl=tunora.desktop;\r\nvideo/mp4=mpv.desktop\r\n"
         "audio/mpeg=tunora.desktop;\r\naudio/x-mpegurl=tunora.desktop;\r\n"},
        {"a duplicate key and a second group of the same name lose our types",
         "[Default Applications]\n"
         "audio/mpeg=a.desktop;\n"
         "audio/mpeg=b.desktop;\n"
         "[Added Associations]\n"
         "audio/mpeg=a.desktop;\n"
         "[Default Applications]\n"
         "audio/x-mpegurl=c.desktop;\n"
         "text/html=firefox.desktop;\n",
         "[Default Applications]\n"
         "audio/mpeg=tunora.desktop;\n"
         "audio/mpegurl=tunora.desktop;\n"
         "[Added Associations]\n"
         "audio/mpeg=a.desktop;\n"
         "[Default Applications]\n"
         "audio/x-mpegurl=tunora.desktop;\n"
         "text/html=firefox.desktop;\n"},
        {"a similar key is another type", "[Default Applications]\naudio/mpeg3=x.desktop;\n",
         "[Default Applications]\naudio/mpeg3=x.desktop;\n" + ours},
        {"bytes that are no UTF-8 stay", "[Default Applications]\nx-\xff/\xfe=\x80.desktop;\n",
         "[Default Applications]\nx-\xff/\xfe=\x80.desktop;\n" + ours},
    };
    // The second call must be a fixed point: running the edit on its own output changes nothing.
    for (const Case &c : cases) {
        const QByteArray once =
            tunora::withDefaultApplications(c.before, QStringLiteral("tunora.desktop"), kTypes);
        EXPECT_EQ(once, c.after) << c.name;
        EXPECT_EQ(tunora::withDefaultApplications(once, QStringLiteral("tunora.desktop"), kTypes),
                  once)
            << c.name << ": a second run changes something";
    }
}

// The program paths hold blanks, quotes, backslashes, shell characters, a tab, a newline, a
// leading blank and the literal texts "%f" and "%%". Expanding the Exec value for each file must
// give exactly the program and the file as two arguments, so every character must be quoted and
// only the real field code may be replaced.
TEST(FileClassesTest, ExecLineHandsOverExactlyTheOpenedFile)
{
    const QString programs[] = {
        QStringLiteral("/opt/Radio Tools/tunoraBroadcast"),
        QStringLiteral("/opt/plain/tunoraBroadcast"),
        QStringLiteral("/home/op/$HOME `id` \"q\" 'a' back\\slash 100%/tunora"),
        QStringLiteral("/srv/tab\there;&|<>~*?#()/new\nline"),
        QStringLiteral(" leading blank/%f/%%/prog"),
    };
    const QString files[] = {
        QStringLiteral("/home/op/My Music/a b.mp3"),
        QStringLiteral("/music/100% hits & more #1?.m3u"),
        QStringLiteral("/music/$x `y` \\z.mp3"),
    };
    for (const QString &program : programs) {
        const QByteArray entry = tunora::desktopEntryText(testClass(program));
        // An empty optional means the helper found no Exec key it could parse.
        const std::optional<QString> exec = DesktopExec::execValue(entry);
        ASSERT_TRUE(exec) << entry.constData();
        for (const QString &file : files) {
            const std::optional<QStringList> argv = DesktopExec::expand(*exec, file);
            ASSERT_TRUE(argv) << "rejected: " << exec->toStdString();
            EXPECT_EQ(*argv, QStringList({program, file})) << exec->toStdString();
        }
    }
}

// Only the header is checked by position. The other keys are checked by presence, so their order
// is left open here.
TEST(FileClassesTest, DesktopEntryNamesTheClassAndItsTypes)
{
    const QByteArray entry = tunora::desktopEntryText(testClass(QStringLiteral("/a b/prog")));
    const QList<QByteArray> lines = entry.split('\n');
    EXPECT_EQ(lines.first(), "[Desktop Entry]");
    for (const QByteArray &expected :
         {QByteArray("Type=Application"), QByteArray("Name=Tunora Broadcast"),
          QByteArray("Comment=M3U PlayList File"), QByteArray("Icon=/a b/prog"),
          QByteArray("MimeType=audio/mpeg;audio/x-mpegurl;audio/mpegurl;")})
        EXPECT_TRUE(lines.contains(expected)) << expected.constData();
}

// Registering again sets the entry's own keys and leaves every other key, group, comment and
// line end of an existing entry as it was.
TEST(FileClassesTest, DesktopEntryEditsOnlyItsOwnKeys)
{
    const FileClass fileClass = testClass(QStringLiteral("/opt/tunora/prog"));
    // The text ends with a line end, so splitting it yields a trailing empty element, and that is
    // why ten are expected.
    const QList<QByteArray> ours = tunora::desktopEntryText(fileClass).split('\n');
    // ours: header, Type, Name, Comment, Icon, Exec, Terminal, NoDisplay, MimeType, ""
    ASSERT_EQ(ours.size(), 10);
    auto join = [](const QList<QByteArray> &lines) { return lines.join('\n'); };
    struct Case
    {
        const char *name;
        QByteArray before;
        QByteArray after;
    };
    // With an action group, Name and Exec are rewritten where they stand, while Actions and the
    // localized Name[de] stay. The missing keys follow the group's last line in their own order,
    // before its blank line. In the CR LF case, the first Type is replaced, the second is dropped,
    // and the appended keys come before the comment "# keep". Without an entry group, the whole
    // entry goes after the leading comment, followed by a blank line.
    const Case cases[] = {
        {"no file yet", "", tunora::desktopEntryText(fileClass)},
        {"an action group and keys of its own",
         "[Desktop Entry]\nName=Old\nActions=Live;\nName[de]=Alt\nExec=old %f\n\n"
         "[Desktop Action Live]\nName=Go live\nExec=/opt/x --live\n",
         "[Desktop Entry]\n" + ours[2] + "\nActions=Live;\nName[de]=Alt\n" + ours[5] + "\n" +
             join({ours[1], ours[3], ours[4], ours[6], ours[7], ours[8]}) +
             "\n\n[Desktop Action Live]\nName=Go live\nExec=/opt/x --live\n"},
        {"line ends and comments kept, a second line of a key dropped",
         "# mine\r\n[Desktop Entry]\r\nType=Link\r\nType=Other\r\n# keep\r\n",
         "# mine\r\n[Desktop Entry]\r\n" + ours[1] + "\r\n" +
             join({ours[2] + "\r", ours[3] + "\r", ours[4] + "\r", ours[5] + "\r", ours[6] + "\r",
                   ours[7] + "\r", ours[8] + "\r"}) +
             "\n# keep\r\n"},
        {"no entry group: it comes before the others",
         "# mine\n[Desktop Action Live]\nName=Go live\n",
         "# mine\n" + join(ours.mid(0, 9)) + "\n\n[Desktop Action Live]\nName=Go live\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray once = tunora::withDesktopEntry(c.before, fileClass);
        EXPECT_EQ(once, c.after);
        EXPECT_EQ(tunora::withDesktopEntry(once, fileClass), once);
    }
}

// The paths only name places inside the temporary directory. Each test creates the folders it
// needs, and registerFileClass must create any that are missing.
class FileClassesFolderTest : public ::testing::Test
{
protected:
    QString applications() const { return dir.filePath(QStringLiteral("data/applications")); }
    QString config() const { return dir.filePath(QStringLiteral("config")); }
    QString mimeApps() const { return config() + QStringLiteral("/mimeapps.list"); }
    QString entry() const { return applications() + QStringLiteral("/tunora.desktop"); }

    QTemporaryDir dir;
    FileClass fileClass = testClass(QStringLiteral("/opt/Radio Tools/tunoraBroadcast"));
};

// Equal snapshots after a second run mean nothing was rewritten differently and no extra file was
// left. A size of 2 means only the entry and mimeapps.list exist.
TEST_F(FileClassesFolderTest, TwoRunsLeaveWhatOneRunLeaves)
{
    ASSERT_TRUE(QDir().mkpath(config()));
    ASSERT_TRUE(writeBytes(mimeApps(), "[Default Applications]\nimage/png=eog.desktop;\n"));
    ASSERT_TRUE(tunora::registerFileClass(fileClass, applications(), config()));
    const auto once = snapshot(dir.path());
    ASSERT_TRUE(tunora::registerFileClass(fileClass, applications(), config()));
    EXPECT_EQ(snapshot(dir.path()), once);
    EXPECT_EQ(once.size(), 2u);
    EXPECT_EQ(readBytes(entry()), tunora::desktopEntryText(fileClass));
    // The existing image/png line stays, and the three types follow it in kTypes order.
    EXPECT_EQ(readBytes(mimeApps()), "[Default Applications]\nimage/png=eog.desktop;\n"
                                     "audio/mpeg=tunora.desktop;\n"
                                     "audio/x-mpegurl=tunora.desktop;\n"
                                     "audio/mpegurl=tunora.desktop;\n");
}

// The existing Actions key and its action group must survive, with the group still last, while
// Name is replaced by the class's own.
TEST_F(FileClassesFolderTest, ExistingEntryKeepsItsActions)
{
    ASSERT_TRUE(QDir().mkpath(applications()));
    const QByteArray action = "\n[Desktop Action Live]\nName=Go live\nExec=/opt/x --live\n";
    ASSERT_TRUE(writeBytes(entry(), "[Desktop Entry]\nName=old\nActions=Live;\n" + action));
    ASSERT_TRUE(tunora::registerFileClass(fileClass, applications(), config()));
    const QByteArray after = readBytes(entry());
    EXPECT_TRUE(after.endsWith(action)) << after.constData();
    EXPECT_TRUE(after.contains("\nActions=Live;\n")) << after.constData();
    EXPECT_TRUE(after.contains("\nName=Tunora Broadcast\n")) << after.constData();
    EXPECT_FALSE(after.contains("Name=old")) << after.constData();
}

TEST_F(FileClassesFolderTest, FoldersAreCreatedWhenMissing)
{
    ASSERT_TRUE(tunora::registerFileClass(fileClass, applications(), config()));
    EXPECT_TRUE(QFileInfo(entry()).isFile());
    EXPECT_TRUE(QFileInfo(mimeApps()).isFile());
}

TEST_F(FileClassesFolderTest, FullDiskKeepsTheOldFiles)
{
    ASSERT_TRUE(QDir().mkpath(config()));
    ASSERT_TRUE(QDir().mkpath(applications()));
    const QByteArray oldMimeApps = "[Default Applications]\naudio/mpeg=vlc.desktop;\n";
    const QByteArray oldEntry = "[Desktop Entry]\nName=old\n";
    ASSERT_TRUE(writeBytes(mimeApps(), oldMimeApps));
    ASSERT_TRUE(writeBytes(entry(), oldEntry));
    {
        // Room for the old files' size, not for the new ones.
        FileSizeLimit limit(oldMimeApps.size());
        ASSERT_TRUE(limit.active());
        // Registration must report failure when a file cannot be written in full.
        EXPECT_FALSE(tunora::registerFileClass(fileClass, applications(), config()));
    }
    EXPECT_EQ(readBytes(mimeApps()), oldMimeApps);
    EXPECT_EQ(readBytes(entry()), oldEntry);
    // No temporary file may remain beside mimeapps.list after the failed write.
    EXPECT_EQ(QDir(config()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("mimeapps.list")});
}

TEST_F(FileClassesFolderTest, MimeAppsThatIsNoRegularFileIsLeftAlone)
{
    ASSERT_TRUE(QDir().mkpath(config()));
    // The FIFO stands where mimeapps.list should be, so the file has the right name but is not a
    // regular file.
    ASSERT_EQ(mkfifo(QFile::encodeName(mimeApps()).constData(), 0600), 0);
    // Opening a FIFO for reading would block here; the run must come back at once.
    EXPECT_FALSE(tunora::registerFileClass(fileClass, applications(), config()));
    EXPECT_TRUE(QFileInfo(mimeApps()).exists());
    EXPECT_FALSE(QFileInfo(mimeApps()).isFile());
    // The desktop entry is a step of its own and still written.
    EXPECT_EQ(readBytes(entry()), tunora::desktopEntryText(fileClass));
}

// mimeapps.list is a symbolic link to a file elsewhere, so the new content must reach the target
// and the link must stay a link.
TEST_F(FileClassesFolderTest, MimeAppsBehindALinkIsEditedThroughTheLink)
{
    ASSERT_TRUE(QDir().mkpath(config()));
    const QString target = dir.filePath(QStringLiteral("dotfiles-mimeapps.list"));
    ASSERT_TRUE(writeBytes(target, "[Default Applications]\ntext/plain=gedit.desktop;\n"));
    ASSERT_TRUE(QFile::link(target, mimeApps()));
    ASSERT_TRUE(tunora::registerFileClass(fileClass, applications(), config()));
    EXPECT_TRUE(QFileInfo(mimeApps()).isSymLink());
    EXPECT_TRUE(readBytes(target).startsWith("[Default Applications]\ntext/plain=gedit.desktop;\n"
                                             "audio/mpeg=tunora.desktop;\n"));
}

// The two members are built before each test and destroyed after it, around the XDG variables the
// test sets.
class BaseFolderTest : public ::testing::Test
{
private:
    tunora::test::ScopedEnv m_data{"XDG_DATA_HOME"};
    tunora::test::ScopedEnv m_config{"XDG_CONFIG_HOME"};
};

TEST_F(BaseFolderTest, FoldersFollowTheBaseDirectoryRules)
{
    // The trailing slash must not produce a doubled separator: "/tmp/d a t a/" gives "/tmp/d a t
    // a/applications".
    qputenv("XDG_DATA_HOME", "/tmp/d a t a/");
    qputenv("XDG_CONFIG_HOME", "/tmp/conf");
    EXPECT_EQ(tunora::userApplicationsFolder(), QStringLiteral("/tmp/d a t a/applications"));
    EXPECT_EQ(tunora::userConfigFolder(), QStringLiteral("/tmp/conf"));

    // Unset, empty and relative values fall back to the defaults below the home folder.
    qunsetenv("XDG_DATA_HOME");
    // An empty value is treated as unset, and so is a relative one a few lines below.
    qputenv("XDG_CONFIG_HOME", "");
    EXPECT_EQ(tunora::userApplicationsFolder(),
              QDir::homePath() + QStringLiteral("/.local/share/applications"));
    EXPECT_EQ(tunora::userConfigFolder(), QDir::homePath() + QStringLiteral("/.config"));
    qputenv("XDG_CONFIG_HOME", "relative/conf");
    EXPECT_EQ(tunora::userConfigFolder(), QDir::homePath() + QStringLiteral("/.config"));
}

} // namespace
