/*
 * Tests how the Tagsmith control reads and saves the 128-byte tag at the end of an audio file: a
 * marker, title, artist, album, year and comment, then a genre byte, in the widths RawTag lays
 * out. Each test writes bytes into a temporary folder through the fixture and points the control
 * at the file. It then sets the six text properties or calls Read, and compares the file's bytes
 * or the properties with what is expected. Covered are the size below which a file never counts as
 * tagged, the marker, genre names, padding and trimming, a Read and Save that change no byte, and
 * how Save handles missing or special files, links, names that are not UTF-8, a name swapped
 * during saves and a file size limit.
 */
#include "TagBytes.h"
#include "Tagsmith.h"

#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/FolderBytes.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using tagsmith::test::audioBytes;
using tagsmith::test::RawTag;
using tunora::test::readBytes;
using tunora::test::writeBytes;

namespace {

// Each test gets a new empty temporary folder and a new control; a new control starts with Trim
// on, as the trim test asserts before its first Read.
class TagFileTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    // Writes `bytes` as `name` and points the control at it.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString filePath = path(name);
        EXPECT_TRUE(writeBytes(filePath, bytes));
        control.setFilename(filePath);
        return filePath;
    }

    // Sets the six text properties in the order tagProperties returns them, the same order kStale,
    // kEmpty and kSampleProperties use.
    void setTag(const QString &song, const QString &artist, const QString &album,
                const QString &year, const QString &comment, const QString &genre)
    {
        control.setSong(song);
        control.setArtist(artist);
        control.setAlbum(album);
        control.setYear(year);
        control.setComment(comment);
        control.setGenre(genre);
    }

    QStringList tagProperties() const
    {
        return {control.Song(), control.Artist(),  control.Album(),
                control.Year(), control.Comment(), control.Genre()};
    }

    QTemporaryDir dir;
    Tagsmith control;
};

// Properties are set to stale before a Read, so a Read that finds no tag is seen to clear them to
// kEmpty rather than leave them as they were.
const QStringList kStale = {"stale", "stale", "stale", "stale", "stale", "stale"};
const QStringList kEmpty = {"", "", "", "", "", ""};

// Padded with spaces and holding genre byte 17; read back it must give kSampleProperties, where
// that byte shows as Rock.
RawTag sampleTag()
{
    RawTag tag;
    tag.title = "Title";
    tag.artist = "Artist";
    tag.album = "Album";
    tag.year = "1999";
    tag.comment = "Comment";
    tag.genre = 17;
    return tag;
}

const QStringList kSampleProperties = {"Title", "Artist", "Album", "1999", "Comment", "Rock"};

// length is the whole file, tag included; read says whether the tag at its end is taken.
struct LengthCase
{
    int length;
    bool read;
};

class TagFileLengthTest : public TagFileTest, public ::testing::WithParamInterface<LengthCase>
{
};

TEST_P(TagFileLengthTest, OnlyFilesLongerThan150BytesHaveATag)
{
    const LengthCase c = GetParam();
    // For length 128 the audio part is empty and the file is the tag alone; for 151 it is 23 audio
    // bytes followed by the tag. Only sizes above 150 count as tagged. Smaller files read with
    // NoError and all six properties cleared.
    file("song.mp3", audioBytes(c.length - 128) + sampleTag().bytes());
    setTag("stale", "stale", "stale", "stale", "stale", "stale");

    EXPECT_EQ(control.Read(), tagsmith::NoError);
    EXPECT_EQ(tagProperties(), c.read ? kSampleProperties : kEmpty);
}

INSTANTIATE_TEST_SUITE_P(Lengths, TagFileLengthTest,
                         ::testing::Values(LengthCase{151, true}, LengthCase{150, false},
                                           LengthCase{128, false}, LengthCase{149, false},
                                           LengthCase{4096, true}));

TEST_F(TagFileTest, ShortTaggedFileIsNeverWritten)
{
    // 22 + 128 = 150 bytes, the largest size still taken as untagged: Save returns NoError but
    // leaves the old tag bytes in place.
    const QByteArray bytes = audioBytes(22) + sampleTag().bytes();
    const QString filePath = file("short.mp3", bytes);
    setTag("New", "New", "New", "2000", "New", "Pop");

    EXPECT_EQ(control.Save(), tagsmith::NoError);
    EXPECT_EQ(readBytes(filePath), bytes);

    // An untagged file of 150 bytes gets no tag appended either.
    const QByteArray untagged = audioBytes(150);
    file("short-untagged.mp3", untagged);
    EXPECT_EQ(control.Save(), tagsmith::NoError);
    EXPECT_EQ(readBytes(control.Filename()), untagged);
}

TEST_F(TagFileTest, MarkerIsFoundInAnyLetterCase)
{
    // Any mix of letter case in the three marker bytes is accepted.
    for (const QByteArray marker : {"TAG", "tag", "Tag", "tAg", "taG"}) {
        RawTag tag = sampleTag();
        tag.marker = marker;
        file("song.mp3", audioBytes(400) + tag.bytes());
        setTag("stale", "stale", "stale", "stale", "stale", "stale");
        EXPECT_EQ(control.Read(), tagsmith::NoError);
        EXPECT_EQ(tagProperties(), kSampleProperties) << marker.constData();
    }
    // Near misses, and a marker of three bytes above 0x7F, are not; Read then clears the
    // properties.
    for (const QByteArray marker : {"TAX", "TA ", "T@G", "\xd4\xc1\xc7"}) {
        RawTag tag = sampleTag();
        tag.marker = marker;
        file("song.mp3", audioBytes(400) + tag.bytes());
        setTag("stale", "stale", "stale", "stale", "stale", "stale");
        EXPECT_EQ(control.Read(), tagsmith::NoError);
        EXPECT_EQ(tagProperties(), kEmpty) << marker.toHex().constData();
    }
}

// The lower-case marker found in the file is written back unchanged, and the fields are replaced
// in place, so the file keeps its length. Swing is written as byte 83.
TEST_F(TagFileTest, SaveOverwritesTagInPlaceAndKeepsItsMarker)
{
    RawTag tag = sampleTag();
    tag.marker = "tag";
    const QByteArray audio = audioBytes(1000);
    const QString filePath = file("song.mp3", audio + tag.bytes());
    setTag("New title", "New artist", "New album", "2024", "New comment", "Swing");

    ASSERT_EQ(control.Save(), tagsmith::NoError);

    RawTag expected;
    expected.marker = "tag";
    expected.title = "New title";
    expected.artist = "New artist";
    expected.album = "New album";
    expected.year = "2024";
    expected.comment = "New comment";
    expected.genre = 83;
    EXPECT_EQ(readBytes(filePath), audio + expected.bytes());
}

struct GenreRead
{
    int byte;
    const char *name;
};

class GenreReadTest : public TagFileTest, public ::testing::WithParamInterface<GenreRead>
{
};

// Read turns the last byte into a name. The cases show this is not a plain index: 83 is Swing and
// 85 Bebob, while 84, and every byte from 126 up to 255, read as an empty genre.
TEST_P(GenreReadTest, GenreByteReadsAsItsName)
{
    RawTag tag = sampleTag();
    tag.genre = static_cast<unsigned char>(GetParam().byte);
    file("song.mp3", audioBytes(300) + tag.bytes());
    control.setGenre("stale");
    ASSERT_EQ(control.Read(), tagsmith::NoError);
    EXPECT_EQ(control.Genre(), QString::fromLatin1(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Bytes, GenreReadTest,
                         ::testing::Values(GenreRead{0, "Blues"}, GenreRead{17, "Rock"},
                                           GenreRead{40, "Alternative Rock"},
                                           GenreRead{81, "Folk/Rock"}, GenreRead{83, "Swing"},
                                           GenreRead{84, ""}, GenreRead{85, "Bebob"},
                                           GenreRead{124, "Euro-House"},
                                           GenreRead{125, "Dance Hall"}, GenreRead{126, ""},
                                           GenreRead{147, ""}, GenreRead{255, ""}));

struct GenreWrite
{
    const char *name;
    int byte;
};

class GenreWriteTest : public TagFileTest, public ::testing::WithParamInterface<GenreWrite>
{
};

// Save writes the byte for an exact, case-sensitive name. An unknown name, a different case, a
// leading space or an empty genre writes 255.
TEST_P(GenreWriteTest, GenreNameWritesItsByte)
{
    const QString filePath = file("song.mp3", audioBytes(300) + sampleTag().bytes());
    control.setGenre(QString::fromLatin1(GetParam().name));
    ASSERT_EQ(control.Save(), tagsmith::NoError);
    // The genre byte is the file's last byte because the tag ends the file.
    EXPECT_EQ(static_cast<unsigned char>(readBytes(filePath).back()), GetParam().byte);
}

INSTANTIATE_TEST_SUITE_P(Names, GenreWriteTest,
                         ::testing::Values(GenreWrite{"Blues", 0}, GenreWrite{"Swing", 83},
                                           GenreWrite{"Bebob", 85}, GenreWrite{"Latin", 86},
                                           GenreWrite{"Dance Hall", 125}, GenreWrite{"blues", 255},
                                           GenreWrite{"", 255}, GenreWrite{" Swing", 255},
                                           GenreWrite{"Fast Fusion", 255}));

// The file starts as 300 untagged bytes, so the first Save appends a tag and the other 124
// overwrite it; the final size of 428 shows that no save appended a second tag.
TEST_F(TagFileTest, EveryTableNameReadsBackAsItself)
{
    const QStringList genres = tagsmith::InitGenres();
    ASSERT_EQ(genres.size(), 125);
    file("song.mp3", audioBytes(300));
    for (const QString &genre : genres) {
        control.setGenre(genre);
        ASSERT_EQ(control.Save(), tagsmith::NoError);
        control.setGenre("stale");
        ASSERT_EQ(control.Read(), tagsmith::NoError);
        EXPECT_EQ(control.Genre(), genre);
    }
    EXPECT_EQ(QFileInfo(control.Filename()).size(), 300 + 128);
}

// GenreIndex gives a 1-based position, so Blues is 1 even though it is written as byte 0; it gives
// 255 for any name that does not match exactly.
TEST_F(TagFileTest, GenreIndexIsOneBasedAndExact)
{
    const QStringList genres = tagsmith::InitGenres();
    EXPECT_EQ(tagsmith::GenreIndex(genres, "Blues"), 1);
    EXPECT_EQ(tagsmith::GenreIndex(genres, "Dance Hall"), 125);
    EXPECT_EQ(tagsmith::GenreIndex(genres, "dance hall"), 255);
    EXPECT_EQ(tagsmith::GenreIndex(genres, "Rock "), 255);
    EXPECT_EQ(tagsmith::GenreIndex(genres, ""), 255);
}

TEST_F(TagFileTest, FieldsArePaddedWithSpacesAndCut)
{
    const QByteArray audio = audioBytes(200);
    const QString filePath = file("song.mp3", audio);
    setTag("1234567890123456789012345678901", "", "Album", "99", "123456789012345678901234567890",
           "Dance Hall");

    // Offsets in the 128 bytes are: marker 0, title 3, artist 33, album 63, year 93, comment 97,
    // genre 127. The 31-character title is cut to 30, the empty artist becomes 30 spaces, 99 gains
    // two spaces, a 30-character comment fits exactly, and Dance Hall is byte 125.
    ASSERT_EQ(control.Save(), tagsmith::NoError);

    const QByteArray tag = readBytes(filePath).mid(200);
    EXPECT_EQ(tag.mid(0, 3), "TAG");
    EXPECT_EQ(tag.mid(3, 30), "123456789012345678901234567890");
    EXPECT_EQ(tag.mid(33, 30), QByteArray(30, ' '));
    EXPECT_EQ(tag.mid(63, 30), "Album" + QByteArray(25, ' '));
    EXPECT_EQ(tag.mid(93, 4), "99  ");
    EXPECT_EQ(tag.mid(97, 30), "123456789012345678901234567890");
    EXPECT_EQ(static_cast<unsigned char>(tag.at(127)), 125);
}

TEST_F(TagFileTest, PadFieldAndTrimSpaces)
{
    // PadField cuts the text, or pads it with spaces on the right, to exactly the given width.
    EXPECT_EQ(tagsmith::PadField("ab", 4), "ab  ");
    EXPECT_EQ(tagsmith::PadField("abcdef", 4), "abcd");
    EXPECT_EQ(tagsmith::PadField("abcd", 4), "abcd");
    EXPECT_EQ(tagsmith::PadField("", 3), "   ");

    // TrimSpaces strips only the space character from both ends, leaving tabs and NULs. It changes
    // its argument in place and returns it, and a string of spaces becomes empty.
    QString text = QStringLiteral("  \t a b \t  ");
    EXPECT_EQ(tagsmith::TrimSpaces(text), QStringLiteral("\t a b \t"));
    EXPECT_EQ(text, QStringLiteral("\t a b \t"));
    QString spaces = QStringLiteral("    ");
    EXPECT_EQ(tagsmith::TrimSpaces(spaces), QString());
    QString nul = QString::fromLatin1(" x\0\0 ", 5);
    EXPECT_EQ(tagsmith::TrimSpaces(nul), QString::fromLatin1("x\0\0", 3));
}

TEST_F(TagFileTest, TrimRemovesOnlySpacesAndKeepsNulPadding)
{
    RawTag tag;
    tag.title = "  Spaced title  ";
    tag.artist = QByteArray("Artist") + QByteArray(24, '\0');
    tag.album = QByteArray(30, ' ');
    tag.year = " 99 ";
    tag.comment = "\tTabbed ";
    tag.genre = 13;
    file("song.mp3", audioBytes(300) + tag.bytes());

    // With Trim on, only spaces go. The artist's 24 trailing NULs stay, so it still has 30
    // characters; the all-space album becomes empty; the comment keeps its leading tab. Genre byte
    // 13 reads as Pop.
    ASSERT_TRUE(control.Trim());
    ASSERT_EQ(control.Read(), tagsmith::NoError);
    EXPECT_EQ(control.Song(), "Spaced title");
    EXPECT_EQ(control.Artist(), QString::fromLatin1(QByteArray("Artist") + QByteArray(24, '\0')));
    EXPECT_EQ(control.Album(), "");
    EXPECT_EQ(control.Year(), "99");
    EXPECT_EQ(control.Comment(), "\tTabbed");
    EXPECT_EQ(control.Genre(), "Pop");

    // With Trim off, each field comes back at its full width with its padding; the title is its 14
    // characters plus 16 spaces.
    control.setTrim(false);
    ASSERT_EQ(control.Read(), tagsmith::NoError);
    EXPECT_EQ(control.Song(), "  Spaced title" + QString(16, ' '));
    EXPECT_EQ(control.Artist().size(), 30);
    EXPECT_EQ(control.Album(), QString(30, ' '));
    EXPECT_EQ(control.Year(), " 99 ");
    EXPECT_EQ(control.Comment(), "\tTabbed" + QString(23, ' '));
}

// Tags written on Windows hold code-page bytes, the five the code page leaves undefined,
// NUL padding and a track number in the comment; reading and saving again keeps every byte.
TEST_F(TagFileTest, ReadThenSaveChangesNoByte)
{
    RawTag tag;
    tag.title = "Caf\xe9 \x80 \x81\x8d\x8f\x90\x9d \x9f\xff";
    tag.artist = "Bj\xf6rk \x93quoted\x94";
    tag.album = "\xa0non-breaking\xa0";
    tag.year = "2001";
    tag.comment = QByteArray("Ripped", 6) + QByteArray(22, '\0') + QByteArray("\0\x07", 2);
    tag.genre = 125;
    tag.pad = '\0';
    // The file is written afresh on each pass, so both Trim settings start from the same bytes.
    // For Save to match byte for byte, Read must turn every field byte into a character that Save
    // turns back into that byte. The trim must also leave the NUL padding and the album's outer
    // 0xA0 bytes, which are not spaces.
    for (const bool trim : {true, false}) {
        const QByteArray bytes = audioBytes(5000) + tag.bytes();
        const QString filePath = file("windows.mp3", bytes);
        control.setTrim(trim);
        ASSERT_EQ(control.Read(), tagsmith::NoError);
        EXPECT_EQ(control.Artist().left(5), QStringLiteral("Bj\u00f6rk"));
        EXPECT_EQ(control.Song().left(6), QStringLiteral("Caf\u00e9 \u20ac"));
        ASSERT_EQ(control.Save(), tagsmith::NoError);
        EXPECT_EQ(readBytes(filePath), bytes) << "trim " << trim;
    }
}

TEST_F(TagFileTest, UntaggedFileGetsOneTagAppended)
{
    const QByteArray audio = audioBytes(200);
    const QString filePath = file("untagged.mp3", audio);
    setTag("First", "Artist", "Album", "1990", "Comment", "Blues");

    // The first Save makes the file 200 + 128 = 328 bytes, with RawTag's default upper-case marker
    // and Blues as byte 0. The second Save finds that tag and overwrites it, so the size stays 328
    // and the audio is untouched.
    ASSERT_EQ(control.Save(), tagsmith::NoError);
    QByteArray bytes = readBytes(filePath);
    ASSERT_EQ(bytes.size(), 328);
    EXPECT_EQ(bytes.left(200), audio);
    RawTag expected;
    expected.title = "First";
    expected.artist = "Artist";
    expected.album = "Album";
    expected.year = "1990";
    expected.comment = "Comment";
    expected.genre = 0;
    EXPECT_EQ(bytes.mid(200), expected.bytes());

    control.setSong("Second");
    ASSERT_EQ(control.Save(), tagsmith::NoError);
    bytes = readBytes(filePath);
    ASSERT_EQ(bytes.size(), 328);
    EXPECT_EQ(bytes.left(200), audio);
    expected.title = "Second";
    EXPECT_EQ(bytes.mid(200), expected.bytes());
}

TEST_F(TagFileTest, MissingFileIsNoFailureAndNothingIsCreated)
{
    const QString nowhere = path("no-such.mp3");
    const QString inMissingFolder = path("missing/song.mp3");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.mp3"));
    const QString folder = path("folder.mp3");
    const QString fifo = path("fifo.mp3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Hidden files count as missing, as they did for the platform's file search.
    const QByteArray hiddenBytes = audioBytes(300) + sampleTag().bytes();
    const QString hidden = path(".hidden.mp3");
    ASSERT_TRUE(writeBytes(hidden, hiddenBytes));

    // The names tried are empty, missing, inside a missing folder, a folder, a FIFO and a hidden
    // file. For each one, Save and Read return NoError, emit no failed signal and leave
    // errorString empty, and Read clears the properties. The spy is made anew for each name, so
    // counts from one name do not carry into the next.
    for (const QString &name : {QString(), nowhere, inMissingFolder, folder, fifo, hidden}) {
        QSignalSpy failures(&control, &Tagsmith::failed);
        control.setFilename(name);
        setTag("stale", "stale", "stale", "stale", "stale", "stale");
        EXPECT_EQ(control.Save(), tagsmith::NoError) << name.toStdString();
        EXPECT_EQ(control.Read(), tagsmith::NoError) << name.toStdString();
        EXPECT_EQ(tagProperties(), kEmpty) << name.toStdString();
        EXPECT_EQ(failures.count(), 0);
        EXPECT_TRUE(control.errorString().isEmpty());
    }
    // Nothing was created, the folder and the hidden file are as they were, and the FIFO is still
    // not a regular file.
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(readBytes(hidden), hiddenBytes);
    QFileInfo fifoInfo(fifo);
    EXPECT_FALSE(fifoInfo.isFile());
    EXPECT_EQ(fifoInfo.size(), 0);
}

TEST_F(TagFileTest, RelativePathIsTakenAgainstTheWorkingFolder)
{
    const QByteArray bytes = audioBytes(300) + sampleTag().bytes();
    file("relative.mp3", bytes);
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    control.setFilename("relative.mp3");
    // The relative name is resolved against the working folder when Read runs. The old folder is
    // restored before any check, so a failure cannot leave later tests working in the temporary
    // folder.
    const tagsmith::Error read = control.Read();
    QDir::setCurrent(previous);
    EXPECT_EQ(read, tagsmith::NoError);
    EXPECT_EQ(tagProperties(), kSampleProperties);
}

// A program that is running cannot be opened for writing, not even by root.
TEST_F(TagFileTest, FileInUseFailsSaveAndKeepsTheFile)
{
    const QString sleep = QStandardPaths::findExecutable("sleep");
    if (sleep.isEmpty())
        GTEST_SKIP() << "no sleep program to run";
    const QString program = path("running.mp3");
    ASSERT_TRUE(QFile::copy(sleep, program));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
    const QByteArray before = readBytes(program);
    QProcess running;
    running.start(program, {"30"});
    ASSERT_TRUE(running.waitForStarted());
    // The probe tests whether this system lets the running copy be opened for writing; if it does,
    // the test cannot run and is skipped.
    const int probe = ::open(QFile::encodeName(program).constData(), O_WRONLY);
    if (probe >= 0) {
        ::close(probe);
        running.kill();
        running.waitForFinished();
        GTEST_SKIP() << "this system lets a running program be written";
    }

    control.setFilename(program);
    setTag("New", "New", "New", "2000", "New", "Pop");
    QSignalSpy failures(&control, &Tagsmith::failed);
    // Save must fail with OpenError and emit failed once, carrying the error and the same message
    // errorString holds. It must leave the file's bytes unchanged and keep the properties set
    // before the save. The process is killed before the checks, so a failing check cannot leave it
    // running.
    const tagsmith::Error result = control.Save();
    running.kill();
    running.waitForFinished();

    EXPECT_EQ(result, tagsmith::OpenError);
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.at(0).at(0).value<tagsmith::Error>(), tagsmith::OpenError);
    EXPECT_FALSE(control.errorString().isEmpty());
    EXPECT_EQ(failures.at(0).at(1).toString(), control.errorString());
    EXPECT_EQ(readBytes(program), before);
    EXPECT_EQ(control.Song(), "New");
}

// A file that no one may write is read-only for Save, also for root, who could open it.
TEST_F(TagFileTest, ReadOnlyFileFailsSave)
{
    const QByteArray bytes = audioBytes(300) + sampleTag().bytes();
    const QString filePath = file("read-only.mp3", bytes);
    // All write bits are removed. Save must refuse with OpenError and a message naming the path,
    // even when run as root. The file stays readable, so Read still gives the old title.
    ASSERT_TRUE(QFile::setPermissions(filePath, QFile::ReadOwner | QFile::ReadGroup));

    control.setSong("New");
    QSignalSpy failures(&control, &Tagsmith::failed);
    EXPECT_EQ(control.Save(), tagsmith::OpenError);
    EXPECT_EQ(failures.count(), 1);
    EXPECT_TRUE(control.errorString().contains(filePath)) << control.errorString().toStdString();
    EXPECT_EQ(readBytes(filePath), bytes);
    EXPECT_EQ(control.Read(), tagsmith::NoError);
    EXPECT_EQ(control.Song(), "Title");
}

// Save through a link reaches a regular file only: a link to a device, a FIFO, a socket or
// a folder is refused by name and the thing it names stays what it was.
TEST_F(TagFileTest, SaveThroughALinkWritesOnlyARegularFile)
{
    using tunora::test::Kind;
    using tunora::test::kindOf;
    const QByteArray untagged = audioBytes(300);
    struct Case
    {
        const char *name;
        std::function<bool(const QString &)> make;
        Kind kind;
        bool refused;
    };
    // refused says whether Save must fail with OpenError for a link to that kind of target. make
    // builds the target and reports whether it succeeded; only the device may fail, since making
    // one may need root.
    const Case cases[] = {
        {"device", tunora::test::makeNullDevice, Kind::CharDevice, true},
        {"fifo", tunora::test::makeFifoNode, Kind::Fifo, true},
        {"socket", tunora::test::makeSocketNode, Kind::Socket, true},
        {"folder", [](const QString &p) { return QDir().mkdir(p); }, Kind::Folder, true},
        {"missing", [](const QString &) { return true; }, Kind::Missing, false},
        {"regular", [&](const QString &p) { return writeBytes(p, untagged); }, Kind::Regular,
         false},
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir("targets"));
    bool deviceMade = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Targets live in targets/ and each link, named kind.mp3, sits beside that folder, so the
        // final listing of targets/ shows whether Save created anything.
        const QString target = path(QStringLiteral("targets/") + c.name);
        if (!c.make(target)) {
            ASSERT_EQ(c.kind, Kind::CharDevice) << "cannot make the target";
            deviceMade = false;
            continue;
        }
        const QString link = path(QStringLiteral("%1.mp3").arg(c.name));
        ASSERT_TRUE(QFile::link(target, link));
        control.setFilename(link);
        setTag("New", "Artist", "Album", "2001", "Comment", "Rock");
        const tagsmith::Error result = control.Save();
        // Save must neither replace the link nor change what kind of thing its target is.
        EXPECT_EQ(kindOf(link), Kind::Link);
        EXPECT_EQ(kindOf(target), c.kind);
        if (c.refused) {
            EXPECT_EQ(result, tagsmith::OpenError);
            // The message names the link's target, not the link itself.
            EXPECT_TRUE(control.errorString().contains(target))
                << control.errorString().toStdString();
        } else {
            EXPECT_EQ(result, tagsmith::NoError) << control.errorString().toStdString();
        }
    }
    // The missing name is not created, the regular file got its tag.
    EXPECT_EQ(readBytes(path("targets/regular")).size(), untagged.size() + 128);
    // The cases run in order, so the control's last name is the link to the regular file, and Read
    // finds the tag written through it.
    EXPECT_EQ(control.Read(), tagsmith::NoError);
    EXPECT_EQ(control.Song(), "New");
    // Five targets, or four without the device; the missing case must add none, so Save did not
    // create it.
    EXPECT_EQ(QDir(path("targets"))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                  .size(),
              deviceMade ? 5 : 4);
    if (!deviceMade)
        GTEST_SKIP() << "no device node could be made (needs root): the other kinds were checked";
}

// A name on disk that is not UTF-8 (Latin-1 "caf\xe9.mp3"), as the host keeps it: each such
// byte as the lone surrogate U+DC80 + byte. Save and Read reach that file.
TEST_F(TagFileTest, NameThatIsNotUtf8ReachesItsFile)
{
    // The name is built from raw bytes, so the file is made under that exact byte; O_EXCL makes
    // sure the file is new.
    const QByteArray bytes = QFile::encodeName(dir.path()) + "/caf\xe9.mp3";
    const QByteArray untagged = audioBytes(200);
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, untagged.constData(), size_t(untagged.size())), untagged.size());
    ::close(fd);
    // QChar(0xDCE9) is 0xDC80 + 0xE9, the form that byte takes in the control's QString.
    control.setFilename(dir.path() + QStringLiteral("/caf") + QChar(0xDCE9) +
                        QStringLiteral(".mp3"));
    setTag("Song", "Artist", "Album", "2001", "Comment", "Rock");
    ASSERT_EQ(control.Save(), tagsmith::NoError) << control.errorString().toStdString();
    struct stat info;
    ASSERT_EQ(::stat(bytes.constData(), &info), 0);
    // A size of 200 + 128 under the raw name shows that the tag went to that file.
    EXPECT_EQ(info.st_size, untagged.size() + 128);
    setTag("", "", "", "", "", "");
    ASSERT_EQ(control.Read(), tagsmith::NoError);
    EXPECT_EQ(control.Song(), "Song");
    // Nothing under another name.
    EXPECT_EQ(tunora::test::namesIn(QFile::encodeName(dir.path())),
              QList<QByteArray>{"caf\xe9.mp3"});
    ::unlink(bytes.constData());
}

// While the name is swapped between a tagged file and a link to a FIFO, a save writes the
// file it checked or refuses: the FIFO is never opened (a device, opened, may act by itself).
TEST_F(TagFileTest, NameSwappedWithALinkToAFifoNeverOpensIt)
{
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray fifo = folder + "/pipe";
    const QByteArray regular = folder + "/regular.mp3";
    const QByteArray spare = folder + "/spare";
    const QByteArray name = folder + "/song.mp3";
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    ASSERT_TRUE(writeBytes(QFile::decodeName(regular), audioBytes(300)));
    // song.mp3 starts as a hard link to regular.mp3, so a save through it changes regular.mp3.
    ASSERT_EQ(::link(regular.constData(), name.constData()), 0);
    // The watch queues an event for any open of the FIFO. It is nonblocking, so the read at the
    // end returns at once when no event is queued.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, fifo.constData(), IN_OPEN), 0);

    std::atomic<bool> done{false};
    std::atomic<int> swaps{0};
    // The swapper alternates spare between a symlink to the FIFO and a hard link to the regular
    // file, then renames it over song.mp3. The rename replaces the name in one step, so the name
    // always exists. spare is unlinked first because symlink and link fail on a name that exists.
    std::thread swapper([&] {
        for (bool toLink = true; !done; toLink = !toLink) {
            ::unlink(spare.constData());
            const int made = toLink ? ::symlink(fifo.constData(), spare.constData())
                                    : ::link(regular.constData(), spare.constData());
            if (made == 0 && ::rename(spare.constData(), name.constData()) == 0)
                ++swaps;
        }
    });
    control.setFilename(QFile::decodeName(name));
    setTag("Song", "Artist", "Album", "2001", "Comment", "Rock");
    int saved = 0;
    // Each of the 3000 saves races the swaps and either writes the regular file or is refused.
    for (int i = 0; i < 3000; ++i)
        saved += control.Save() == tagsmith::NoError;
    done = true;
    swapper.join();
    alignas(inotify_event) char events[1024];
    // A negative read means no open event was queued for the FIFO.
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "a save opened the FIFO";
    ::close(watch);
    // The race must really have run: over 100 swaps and at least one save that succeeded. Only the
    // first successful save appends; the rest overwrite the tag in place, so the regular file ends
    // exactly one tag longer.
    EXPECT_GT(swaps, 100);
    EXPECT_GT(saved, 0);
    EXPECT_EQ(readBytes(QFile::decodeName(regular)).size(), 300 + 128);
}

struct FullDisk
{
    // The file's size before the save, all of it audio.
    int length;
    // Bytes the disk still takes after the file's end.
    int room;
};

class FullDiskTest : public TagFileTest, public ::testing::WithParamInterface<FullDisk>
{
};

TEST_P(FullDiskTest, AppendThatDoesNotFitLeavesTheFileAsItWas)
{
    const FullDisk c = GetParam();
    const QByteArray audio = audioBytes(c.length);
    const QString filePath = file("full.mp3", audio);
    setTag("Title", "Artist", "Album", "2000", "Comment", "Rock");
    QSignalSpy failures(&control, &Tagsmith::failed);
    tagsmith::Error result;
    {
        // While limit is in scope the file may grow by only room bytes, fewer than the 128 a tag
        // needs.
        FileSizeLimit limit(rlim_t(c.length + c.room));
        ASSERT_TRUE(limit.active());
        result = control.Save();
    }

    // Save must return WriteError, emit failed once and leave the file exactly as it was, with no
    // partial tag, even with 127 bytes of room.
    EXPECT_EQ(result, tagsmith::WriteError);
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.at(0).at(0).value<tagsmith::Error>(), tagsmith::WriteError);
    EXPECT_FALSE(control.errorString().isEmpty());
    EXPECT_EQ(readBytes(filePath), audio);

    // With the limit gone, the same Save succeeds, clears errorString and appends the tag.
    ASSERT_EQ(control.Save(), tagsmith::NoError);
    EXPECT_TRUE(control.errorString().isEmpty());
    EXPECT_EQ(QFileInfo(filePath).size(), c.length + 128);
}

// 3 << 20 is 3 MiB, so a large file is covered as well.
INSTANTIATE_TEST_SUITE_P(Files, FullDiskTest,
                         ::testing::Values(FullDisk{200, 0}, FullDisk{200, 1}, FullDisk{200, 50},
                                           FullDisk{200, 127}, FullDisk{3 << 20, 64}));

// The tagged file is 628 bytes and the limit is 628. An overwrite in place never grows the file,
// so it succeeds; the title starts at 500 + 3 = 503.
TEST_F(TagFileTest, FullDiskDoesNotStopAnOverwriteInPlace)
{
    const QByteArray audio = audioBytes(500);
    const QString filePath = file("tagged.mp3", audio + sampleTag().bytes());
    control.setSong("Replaced");
    {
        FileSizeLimit limit(rlim_t(500 + 128));
        ASSERT_TRUE(limit.active());
        EXPECT_EQ(control.Save(), tagsmith::NoError);
    }
    const QByteArray bytes = readBytes(filePath);
    ASSERT_EQ(bytes.size(), 628);
    EXPECT_EQ(bytes.left(500), audio);
    EXPECT_EQ(bytes.mid(503, 30), "Replaced" + QByteArray(22, ' '));
}

TEST_F(TagFileTest, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    const QString filePath = file("song.mp3", audioBytes(300));
    // 29 characters and then a character outside the 16-bit range, which the field cuts in two.
    const QString emojiAtEnd = QString(29, 'x') + QString::fromUtf8("\xf0\x9f\x8e\xb5");
    setTag(QString::fromUtf8("\xce\xa9mega \xe6\x97\xa5\xe6\x9c\xac \xe2\x82\xac"), emojiAtEnd,
           QString::fromUtf8("\xf0\x9f\x8e\xb5 x"), "2k", QString::fromUtf8("\xc5\x92uvre"),
           "Rock");

    ASSERT_EQ(control.Save(), tagsmith::NoError);

    const QByteArray tag = readBytes(filePath).mid(300);
    ASSERT_EQ(tag.size(), 128);
    // Each character the code page lacks becomes ?, and each it has becomes its single byte; here
    // the title's last character is byte 0x80 and the comment's first is 0x8C. A character outside
    // the 16-bit range is two UTF-16 units and so two question marks, as the album shows.
    EXPECT_EQ(tag.mid(3, 30), "?mega ?? \x80" + QByteArray(20, ' '));
    // The cut at 30 keeps only the first of the last character's two units, which becomes a single
    // ?.
    EXPECT_EQ(tag.mid(33, 30), QByteArray(29, 'x') + "?");
    EXPECT_EQ(tag.mid(63, 30), "?? x" + QByteArray(26, ' '));
    EXPECT_EQ(tag.mid(93, 4), "2k  ");
    EXPECT_EQ(tag.mid(97, 30), "\x8cuvre" + QByteArray(25, ' '));
    EXPECT_EQ(static_cast<unsigned char>(tag.at(127)), 17);
}

// Saves and reads in random order on files of random lengths, with and without a tag: a file
// only ever grows by one tag, its bytes before the tag never change, and a read gives back what
// was saved, cut to the field and without its outer spaces.
TEST_F(TagFileTest, RandomSavesAndReadsKeepTheFileWhole)
{
    // A fixed seed makes every run produce the same sequence.
    std::mt19937 random(20261216);
    auto pick = [&random](int bound) { return int(random() % unsigned(bound)); };
    const QStringList genres = tagsmith::InitGenres();
    // The alphabet holds spaces, a tab and some non-ASCII characters. Each of them must be one the
    // code page can hold, or the read-back checks below would get ? instead.
    const QString alphabet = QString::fromUtf8(" abcXYZ09\xc3\xa9\xe2\x82\xac\xc5\x93 \t");
    // Random text of up to maxLength characters. The callers' 34 and 6 exceed the 30- and
    // 4-character fields, so cutting is exercised.
    auto text = [&](int maxLength) {
        QString out;
        const int length = pick(maxLength + 1);
        for (int i = 0; i < length; ++i)
            out += alphabet.at(pick(alphabet.size()));
        return out;
    };
    // What a read with Trim on gives for a saved value: the value cut or padded to the field's
    // width, then stripped of its outer spaces.
    auto expectedRead = [](const QString &saved, int width) {
        QString field = tagsmith::PadField(saved, qint16(width));
        return tagsmith::TrimSpaces(field);
    };

    for (int round = 0; round < 40; ++round) {
        // Lengths run from 100 to 499, so untagged files fall on both sides of the 150-byte
        // threshold; tagged ones are always above it.
        const int length = 100 + pick(400);
        const bool tagged = pick(2) == 0;
        const QByteArray audio = audioBytes(length);
        const QByteArray start = tagged ? audio + sampleTag().bytes() : audio;
        const QString filePath = file(QStringLiteral("random-%1.mp3").arg(round), start);
        // prefix is the part that must never change: the audio of a tagged file, or the whole of
        // an untagged one.
        const qint64 prefix = tagged ? length : start.size();
        qint64 expectedSize = start.size();
        for (int step = 0; step < 12; ++step) {
            // About one step in three only reads, so reads and saves interleave.
            if (pick(3) == 0) {
                ASSERT_EQ(control.Read(), tagsmith::NoError);
                continue;
            }
            control.setTrim(pick(2) == 0);
            const QString genre = pick(4) == 0 ? text(8) : genres.at(pick(genres.size()));
            setTag(text(34), text(34), text(34), text(6), text(34), genre);
            ASSERT_EQ(control.Save(), tagsmith::NoError);
            // An untagged file over 150 bytes grows by one tag on its first save only, and later
            // saves overwrite that tag. Files of 150 bytes or less never grow, and nothing is read
            // back from them.
            if (expectedSize > 150 && expectedSize == start.size() && !tagged)
                expectedSize += 128;
            const QByteArray bytes = readBytes(filePath);
            ASSERT_EQ(bytes.size(), expectedSize);
            ASSERT_EQ(bytes.left(prefix), start.left(prefix));
            if (expectedSize <= 150)
                continue;

            const QStringList saved = tagProperties();
            // The read-back uses Trim on, whatever Trim the save used, because the expected values
            // are the trimmed ones.
            control.setTrim(true);
            ASSERT_EQ(control.Read(), tagsmith::NoError);
            EXPECT_EQ(control.Song(), expectedRead(saved[0], 30));
            EXPECT_EQ(control.Artist(), expectedRead(saved[1], 30));
            EXPECT_EQ(control.Album(), expectedRead(saved[2], 30));
            EXPECT_EQ(control.Year(), expectedRead(saved[3], 4));
            EXPECT_EQ(control.Comment(), expectedRead(saved[4], 30));
            // A random genre that is not in the table reads as empty; one that happens to match a
            // table name reads as that name.
            EXPECT_EQ(control.Genre(), genres.contains(saved[5]) ? saved[5] : QString());
        }
    }
}

} // namespace
