/*
 * Checks that id3Tag::GetMP3Info reads a 128-byte ID3v1 block only when a regular file ends with
 * one, and otherwise leaves the tag's fields exactly as they were. Each Case has prepare() build a
 * path of some Kind. readBounded then runs the reader twice, once on a fresh tag and once on a tag
 * pre-filled with known values. The test then checks the fields, and checks that the file, the
 * FIFO's contents or the missing path were not disturbed. A separate test uses inotify to show
 * that a FIFO, named directly or through a symlink, is never opened.
 */
#include "services/id3Tag.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>

namespace {

// The six text fields of a tag, compared one by one by expectFields.
struct Fields
{
    QString title, artist, album, year, comment, genre;
};

// Cuts text to size bytes or pads it with pad up to size, so every field keeps its fixed width;
// with size 30 and "Album", 25 pad bytes follow.
QByteArray field(const QByteArray &text, int size, char pad = ' ')
{
    QByteArray f = text.left(size);
    f.append(QByteArray(size - f.size(), pad));
    return f;
}

// Builds a 128-byte block: 3 marker bytes, then title, artist and album of 30 bytes each, a 4-byte
// year, a 30-byte comment and one genre byte, so the comment starts at offset 97. Only the title
// and its padding vary, and pad applies to the title alone.
QByteArray block(const QByteArray &marker, const QByteArray &title, unsigned char genre = 12,
                 char pad = ' ')
{
    QByteArray b = marker + field(title, 30, pad) + field("Artist", 30) + field("Album", 30) +
                   field("1999", 4) + field("Comment", 30) + QByteArray(1, char(genre));
    return b;
}

// Expected fields for a block() with the given title; the default genre byte 12 is expected to
// read as "Other".
Fields expectedWith(const QString &title, const QString &genre = QStringLiteral("Other"))
{
    return {title, "Artist", "Album", "1999", "Comment", genre};
}

// How prepare() lays out the path under test: a regular file, that file's path with a NUL and more
// text appended, a path that does not exist, a FIFO, /dev/zero, the temporary folder itself, or a
// symlink named song.mp3 pointing at a FIFO or at /dev/zero.
enum class Kind
{
    File,
    NulInPath,
    Missing,
    Fifo,
    Device,
    Folder,
    LinkToFifo,
    LinkToDevice
};

struct Case
{
    const char *name;
    Kind kind;
    QByteArray contents;
    std::optional<Fields> expected; // nothing: no tag, fields left as they were
};

// Lets gtest print a parameter by its name instead of dumping its bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// Audio ahead of the tag, so the block sits at the end of a longer file rather than being the
// whole file.
const QByteArray kAudio(1000, char(0xFF));
const QString kNul(1, QChar(0));

// Every case without a tag expects std::nullopt, which the test turns into empty fields for a
// fresh tag and into the pre-filled values for a used one.
std::vector<Case> cases()
{
    QByteArray trackComment = block("TAG", "T");
    // Overwrites the comment at offset 97 with 28 NUL-padded bytes followed by a zero and a 5, the
    // ID3v1.1 track layout; the reader is still expected to return all 30 bytes as comment text.
    trackComment.replace(97, 30, field("Comment", 28, '\0') + QByteArray("\0\x05", 2));
    // 256 bytes with the marker at offset 0, so the last 128 bytes start with 'x' and no tag is
    // found.
    QByteArray markerTooEarly = block("TAG", "Early") + QByteArray(128, 'x');

    // Trimming removes only the space character: tabs, U+00A0 and NULs survive, as the blank and
    // NUL cases show. Genre 147 is the highest byte given a name; 148 and 255 give an empty
    // string.
    return {
        {"exact128", Kind::File, block("TAG", "Only tag"), expectedWith("Only tag")},
        {"afterAudio", Kind::File, kAudio + block("TAG", "Song"), expectedWith("Song")},
        {"bytes127", Kind::File, block("TAG", "Short").mid(1), std::nullopt},
        {"bytes127StartingWithMarker", Kind::File, block("TAG", "Short").left(127), std::nullopt},
        {"markerLowerCase", Kind::File, kAudio + block("tag", "x"), std::nullopt},
        {"markerMixedCase", Kind::File, kAudio + block("Tag", "x"), std::nullopt},
        {"markerNotAtEndMinus128", Kind::File, markerTooEarly, std::nullopt},
        {"spacesTrimmedBothEnds", Kind::File, block("TAG", "   Hello world"),
         expectedWith("Hello world")},
        {"otherBlanksKept", Kind::File, block("TAG", " \tTab\xA0"),
         expectedWith(QString::fromUtf16(u"\tTab\u00A0"))},
        {"nulPaddingKept", Kind::File, block("TAG", "Hello", 12, '\0'),
         expectedWith("Hello" + kNul.repeated(25))},
        {"nulInsideSpacesKept", Kind::File, block("TAG", QByteArray(" Hi\0\0", 5)),
         expectedWith("Hi" + kNul.repeated(2))},
        {"thirtyNulTitle", Kind::File, block("TAG", "", 12, '\0'), expectedWith(kNul.repeated(30))},
        {"wholeCommentKept", Kind::File, trackComment,
         Fields{"T", "Artist", "Album", "1999", "Comment" + kNul.repeated(21) + QChar(0) + QChar(5),
                "Other"}},
        {"windows1252", Kind::File, block("TAG", "Caf\xE9 \x80 \x93x\x94 \x81"),
         expectedWith(QString::fromUtf16(u"Caf\u00E9 \u20AC \u201Cx\u201D \u0081"))},
        {"genre0", Kind::File, block("TAG", "G", 0), expectedWith("G", "Blues")},
        {"genre32", Kind::File, block("TAG", "G", 32), expectedWith("G", "Classical")},
        {"genre147", Kind::File, block("TAG", "G", 147), expectedWith("G", "Synthpop")},
        {"genre148", Kind::File, block("TAG", "G", 148), expectedWith("G", "")},
        {"genre255", Kind::File, block("TAG", "G", 255), expectedWith("G", "")},
        // Cut at the NUL the path would name another file, which holds a tag.
        {"nulInPath", Kind::NulInPath, kAudio + block("TAG", "Other file"), std::nullopt},
        {"missingFile", Kind::Missing, {}, std::nullopt},
        {"fifoWithoutWriter", Kind::Fifo, {}, std::nullopt},
        {"fifoHoldingTag", Kind::Fifo, kAudio + block("TAG", "Piped"), std::nullopt},
        {"characterDevice", Kind::Device, {}, std::nullopt},
        {"folder", Kind::Folder, {}, std::nullopt},
        {"linkToFifoHoldingTag", Kind::LinkToFifo, kAudio + block("TAG", "Piped"), std::nullopt},
        {"linkToDevice", Kind::LinkToDevice, {}, std::nullopt},
    };
}

Fields fieldsOf(const id3Tag &t)
{
    return {t.sTitle, t.sArtist, t.sAlbum, t.sYear, t.sComment, t.sGenre};
}

void expectFields(const Fields &actual, const Fields &expected)
{
    EXPECT_EQ(actual.title, expected.title);
    EXPECT_EQ(actual.artist, expected.artist);
    EXPECT_EQ(actual.album, expected.album);
    EXPECT_EQ(actual.year, expected.year);
    EXPECT_EQ(actual.comment, expected.comment);
    EXPECT_EQ(actual.genre, expected.genre);
}

// Runs the reader off this thread so that a reader blocking on a FIFO fails the test instead
// of hanging it; the FIFO is then opened for writing to let the reader go.
void readBounded(id3Tag &tag, const QString &path, bool isFifo)
{
    // The lambda holds tag and path by reference, which stays valid because this function waits on
    // the future on every path before returning.
    auto done = std::async(std::launch::async, [&] { tag.GetMP3Info(path); });
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        ADD_FAILURE() << "reader blocked on " << path.toStdString();
        if (isFifo) {
            // A reader stuck in a blocking open for reading is released once a writer opens the
            // other end; O_NONBLOCK keeps this open from blocking too.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            // The write end stays open until the reader has returned, and only then is it closed.
            done.wait();
            if (fd >= 0)
                ::close(fd);
        }
    }
    done.wait();
}

class Id3TagTest : public ::testing::TestWithParam<Case>
{
protected:
    QTemporaryDir dir;
    // Descriptor holding both ends of a FIFO that prepare() filled; the test later reads it back
    // to count what is left, and it stays -1 when no FIFO was filled.
    int fifoWriter = -1;

    ~Id3TagTest() override
    {
        if (fifoWriter >= 0)
            ::close(fifoWriter);
    }

    // Creates the node for the case inside the per-test temporary folder and returns the path to
    // hand to the reader, which is not always song.mp3: /dev/zero and the folder itself are
    // returned directly.
    QString prepare(const Case &c)
    {
        const QString path = dir.filePath(QStringLiteral("song.mp3"));
        switch (c.kind) {
        case Kind::File:
        case Kind::NulInPath: {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            EXPECT_EQ(f.write(c.contents), c.contents.size());
            // The file holding a tag is written at the real path, but the reader gets the path
            // with "\0x" appended, so it must not fall back to the part before the NUL.
            return c.kind == Kind::NulInPath ? path + QChar(0) + QStringLiteral("x") : path;
        }
        case Kind::Missing:
            return path;
        case Kind::Fifo:
        case Kind::LinkToFifo: {
            // For a link, the FIFO gets its own name and song.mp3 becomes the symlink to it.
            const QString fifo = c.kind == Kind::Fifo ? path : dir.filePath("pipe");
            EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
            if (!c.contents.isEmpty()) {
                // Holding both ends keeps the data in the pipe without blocking anyone.
                fifoWriter = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
                EXPECT_GE(fifoWriter, 0);
                EXPECT_EQ(::write(fifoWriter, c.contents.constData(), c.contents.size()),
                          c.contents.size());
            }
            if (c.kind == Kind::LinkToFifo)
                EXPECT_TRUE(QFile::link(fifo, path));
            return path;
        }
        case Kind::Device:
            return QStringLiteral("/dev/zero");
        case Kind::LinkToDevice:
            EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
            return path;
        case Kind::Folder:
            return dir.path();
        }
        // Reached only if c.kind holds a value outside the enum.
        return path;
    }
};

TEST_P(Id3TagTest, ReadsTagOrLeavesFieldsAlone)
{
    const Case &c = GetParam();
    ASSERT_TRUE(dir.isValid());
    const QString path = prepare(c);
    const bool isFifo = c.kind == Kind::Fifo || c.kind == Kind::LinkToFifo;

    // A fresh tag is expected to keep empty fields when nothing is read.
    id3Tag fresh;
    readBounded(fresh, path, isFifo);
    expectFields(fieldsOf(fresh), c.expected.value_or(Fields{}));

    id3Tag used;
    // Distinct values that reveal any field the reader clears or overwrites without a tag.
    const Fields before{"t", "a", "al", "y", "c", "g"};
    used.sTitle = before.title;
    used.sArtist = before.artist;
    used.sAlbum = before.album;
    used.sYear = before.year;
    used.sComment = before.comment;
    used.sGenre = before.genre;
    readBounded(used, path, isFifo);
    expectFields(fieldsOf(used), c.expected.value_or(before));

    if (c.kind == Kind::Missing)
        EXPECT_FALSE(QFileInfo::exists(path)) << "reading a missing file created it";
    if (isFifo && !c.contents.isEmpty()) {
        // One byte more than was written, so a read returning exactly contents.size() shows
        // nothing was taken; the descriptor is nonblocking, so an emptied FIFO fails at once
        // instead of hanging.
        QByteArray left(c.contents.size() + 1, '\0');
        EXPECT_EQ(::read(fifoWriter, left.data(), left.size()), c.contents.size())
            << "the reader took bytes out of the FIFO";
    }
    // Only Kind::File is read back, and its bytes must match what prepare() wrote.
    if (c.kind == Kind::File) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.contents) << "the reader changed the file";
    }
}

// A node is never even opened: opening some devices acts by itself. Watched on a FIFO, whose
// openings the kernel reports like any file's.
TEST(Id3TagNodeTest, FifoOrLinkToOneIsNeverOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("pipe.mp3"));
    const QString link = dir.filePath(QStringLiteral("link.mp3"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, link));
    // Nonblocking, so the final read returns below zero when no IN_OPEN event is queued, rather
    // than waiting for one.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(fifo).constData(), IN_OPEN), 0);

    // Opening the symlink would open the FIFO itself, so the one watch covers both paths.
    for (const QString &path : {fifo, link}) {
        id3Tag tag;
        tag.GetMP3Info(path);
        EXPECT_TRUE(tag.sTitle.isEmpty()) << path.toStdString();
    }
    // Room for several aligned inotify_event records; reading any event means the FIFO was opened.
    alignas(inotify_event) char events[1024];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the reader opened the FIFO";
    ::close(watch);
}

// Names each instance after Case::name, which gtest requires to hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Blocks, Id3TagTest, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
