/*
 * Reads and writes ID3v1 tags at the end of existing regular files. Both readTagItems and
 * writeTagItems go through openExisting, which turns the name into bytes with localName, skips or
 * refuses anything that is not a regular file, and hands back an open descriptor with its stat
 * data. Each then reads the last kTagSize bytes with readAt. Reading decodes the fixed-width
 * fields with fromCp1252 and maps the genre byte through genreName. Writing builds the 125-byte
 * body with PadField, toCp1252 and genreByte, then either overwrites it after an existing marker
 * or appends a whole tag. If the write or fsync fails, it undoes the change.
 */
#include "TagFile.h"

#include "Cp1252.h"
#include "LocalName.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tagsmith {

namespace {

// kBodySize is what follows the marker: 128 - 3 = 125 bytes.
constexpr int kMarkerWidth = 3;
// Title to genre byte: everything after the marker.
constexpr qint64 kBodySize = kTagSize - kMarkerWidth;
// The published list has no gap at 84 (Fast Fusion); the table does.
constexpr int kMissingGenre = 84;
// Written when a name is not in the list. genreName turns it back into an empty name as long as
// the list has fewer than 255 entries.
constexpr quint8 kUnknownGenre = 255;

// Builds "what: reason", where the reason is the system's text for the error number.
QString systemError(const char *what, int error)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(error)));
}

Outcome failure(Error error, const char *what, int errnoValue)
{
    return Outcome{error, systemError(what, errnoValue)};
}

// Owns one POSIX descriptor and closes it on destruction; copying is deleted so that no number is
// closed twice.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    // Any descriptor already held is closed before the new one is taken, so openExisting can hand
    // its result to an fd that already holds one.
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes now so that a late write error is seen; the descriptor is gone either way.
    int close()
    {
        // m_fd is cleared before the close, so the destructor never closes the same number again
        // even if this close fails.
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd);
    }

private:
    int m_fd;
};

// What a path names for the control, links followed: nothing the control counts as a file
// (no such path, something that is not a regular file, or a name that marks the file
// hidden), a regular file, or a link that leads to something other than a regular file.
enum class Found
{
    Missing,
    File,
    LinkToOther
};

// stat follows links. lstat is asked only when the target is not a regular file, to tell a link
// apart from anything else.
Found find(const QByteArray &path)
{
    if (path.isEmpty())
        return Found::Missing;
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0)
        return Found::Missing;
    // With no slash, lastIndexOf gives -1 and the test looks at the first byte. In "/music/.a.mp3"
    // the last component starts with '.', so the path counts as missing.
    const qsizetype slash = path.lastIndexOf('/');
    if (path.at(slash + 1) == '.')
        return Found::Missing;
    if (S_ISREG(info.st_mode))
        return Found::File;
    struct stat own = {};
    if (::lstat(path.constData(), &own) == 0 && S_ISLNK(own.st_mode))
        return Found::LinkToOther;
    return Found::Missing;
}

// Names a non-regular mode for error text; any mode not listed reads as "no regular file".
QString kindOf(mode_t mode)
{
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    return QStringLiteral("no regular file");
}

// A tag is written into a regular file only: anything else that the path names, itself or
// through links, is refused by name.
Outcome notAFile(const QByteArray &path, mode_t mode)
{
    const QString name = QFile::decodeName(path);
    struct stat own = {};
    QString where;
    // Only a link gets a "leads to" part. If realpath fails, the message simply leaves that part
    // out.
    if (::lstat(path.constData(), &own) == 0 && S_ISLNK(own.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.constData(), resolved))
            where = QStringLiteral(" leads to %1, which").arg(QFile::decodeName(resolved));
    }
    // For a link /a/song.mp3 leading to /dev/null, this reads "Cannot open the file: /a/song.mp3
    // leads to /dev/null, which is a character device, not a regular file; nothing was written".
    return Outcome{OpenError, QStringLiteral("Cannot open the file: %1%2 is %3, not a regular "
                                             "file; nothing was written")
                                  .arg(name, where, kindOf(mode))};
}

// Missing tells the caller there is nothing to act on, so it returns its Outcome untouched. Failed
// means openExisting has filled outcome in.
enum class Opened
{
    Missing,
    Open,
    Failed
};

// Opens an existing regular file without ever creating one. O_NONBLOCK keeps a FIFO that
// takes the file's place after the check from blocking the open. For writing, a link that
// leads to something other than a regular file is refused by name rather than taken for a
// missing file, and so is a file that no one may write, whoever runs the program (root may
// open it all the same).
Opened openExisting(const QString &fileName, int flags, Descriptor &fd, struct stat &info,
                    Outcome &outcome)
{
    // O_ACCMODE isolates the access bits, so both O_WRONLY and O_RDWR count as writing.
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    const QByteArray path = localName(fileName);
    switch (find(path)) {
    case Found::Missing:
        return Opened::Missing;
    case Found::LinkToOther:
        // When reading, a link to something other than a file is treated as no file at all; only a
        // write reports it.
        if (!writing)
            return Opened::Missing;
        if (::stat(path.constData(), &info) == 0)
            outcome = notAFile(path, info.st_mode);
        else
            outcome = failure(OpenError, "Cannot open the file", errno);
        return Opened::Failed;
    case Found::File:
        break;
    }
    const auto openFailed = [&] {
        // ENOENT or ENOTDIR means the name vanished between the check and the open, which counts
        // as missing rather than as an error.
        if (errno == ENOENT || errno == ENOTDIR)
            return Opened::Missing;
        outcome = failure(OpenError, "Cannot open the file", errno);
        return Opened::Failed;
    };
    // What a descriptor holds: nothing to say for a regular file, else the answer.
    const auto look = [&](int descriptor) -> std::optional<Opened> {
        if (::fstat(descriptor, &info) != 0) {
            outcome = failure(OpenError, "Cannot open the file", errno);
            return Opened::Failed;
        }
        if (S_ISREG(info.st_mode))
            return std::nullopt;
        // The same rule as for links: a reader quietly skips what is not a regular file, while a
        // writer gets an error naming it.
        if (!writing)
            return Opened::Missing;
        outcome = notAFile(path, info.st_mode);
        return Opened::Failed;
    };
    // EINTR only means a signal arrived during the open, so the open is retried.
    const auto openAs = [flags](const char *name) {
        int raw;
        do {
            raw = ::open(name, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        } while (raw < 0 && errno == EINTR);
        return raw;
    };
    // Taken by handle and looked at through it, then that very file is opened through the
    // handle's name in /proc: a device or FIFO put under the name since the check is never
    // opened (opening some has effects of their own).
    const Descriptor handle(::open(path.constData(), O_PATH | O_CLOEXEC));
    if (handle.get() < 0)
        return openFailed();
    if (const std::optional<Opened> other = look(handle.get()))
        return *other;
    // 64 bytes holds "/proc/self/fd/" followed by any int.
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", handle.get());
    int raw = openAs(proc);
    // No /proc here: by name then, and the opened file is looked at again.
    if (raw < 0 && errno == ENOENT)
        raw = openAs(path.constData());
    if (raw < 0)
        return openFailed();
    fd.reset(raw);
    // Looked at again on the real descriptor: after the by-name fallback the file may differ from
    // the one the handle saw. info is refreshed either way, and the callers take the file size
    // from it.
    if (const std::optional<Opened> other = look(raw))
        return *other;
    // Only the mode bits are tested: mode 0444 has none of the three write bits and is refused,
    // while 0200 passes.
    if (writing && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        outcome = Outcome{
            OpenError,
            QStringLiteral("Cannot open the file: %1 is read-only").arg(QFile::decodeName(path))};
        return Opened::Failed;
    }
    return Opened::Open;
}

// Reads exactly `size` bytes at `offset`; false when the file ends first or a read fails.
bool readAt(int fd, char *data, qint64 size, qint64 offset, int &error)
{
    // pread leaves the file offset alone. A short read advances data, size and offset together,
    // and a read of 0 bytes (end of file) is reported as EIO.
    while (size > 0) {
        const ssize_t got = ::pread(fd, data, size_t(size), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : EIO;
            return false;
        }
        data += got;
        size -= got;
        offset += got;
    }
    return true;
}

bool isMarker(const char *bytes)
{
    // The marker is matched regardless of case, so "tag" or "Tag" counts as present, and
    // writeTagItems then overwrites the body after it.
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return upper(bytes[0]) == 'T' && upper(bytes[1]) == 'A' && upper(bytes[2]) == 'G';
}

QByteArray field(const QString &text, int width)
{
    // The text is padded or cut to width characters before encoding, so the encoded field is
    // exactly width bytes: "Abc" at width 4 becomes "Abc ".
    return toCp1252(PadField(text, qint16(width)));
}

// Title to genre byte, 125 bytes.
QByteArray body(const QStringList &genres, const TagItems &items)
{
    QByteArray bytes;
    bytes.reserve(kBodySize);
    bytes += field(items.title, kTitleWidth);
    bytes += field(items.artist, kArtistWidth);
    bytes += field(items.album, kAlbumWidth);
    bytes += field(items.year, kYearWidth);
    bytes += field(items.comment, kCommentWidth);
    bytes += char(genreByte(genres, items.genre));
    return bytes;
}

} // namespace

// List positions here are not the stored bytes: genreByte and genreName shift every position from
// kMissingGenre up by one.
QStringList InitGenres()
{
    return {QStringLiteral("Blues"),
            QStringLiteral("Classic Rock"),
            QStringLiteral("Country"),
            QStringLiteral("Dance"),
            QStringLiteral("Disco"),
            QStringLiteral("Funk"),
            QStringLiteral("Grunge"),
            QStringLiteral("Hip-Hop"),
            QStringLiteral("Jazz"),
            QStringLiteral("Metal"),
            QStringLiteral("New Age"),
            QStringLiteral("Oldies"),
            QStringLiteral("Other"),
            QStringLiteral("Pop"),
            QStringLiteral("R&B"),
            QStringLiteral("Rap"),
            QStringLiteral("Reggae"),
            QStringLiteral("Rock"),
            QStringLiteral("Techno"),
            QStringLiteral("Industrial"),
            QStringLiteral("Alternative"),
            QStringLiteral("Ska"),
            QStringLiteral("Death Metal"),
            QStringLiteral("Pranks"),
            QStringLiteral("Soundtrack"),
            QStringLiteral("Euro-Techno"),
            QStringLiteral("Ambient"),
            QStringLiteral("Trip-Hop"),
            QStringLiteral("Vocal"),
            QStringLiteral("Jazz+Funk"),
            QStringLiteral("Fusion"),
            QStringLiteral("Trance"),
            QStringLiteral("Classical"),
            QStringLiteral("Instrumental"),
            QStringLiteral("Acid"),
            QStringLiteral("House"),
            QStringLiteral("Game"),
            QStringLiteral("Sound Clip"),
            QStringLiteral("Gospel"),
            QStringLiteral("Noise"),
            QStringLiteral("Alternative Rock"),
            QStringLiteral("Bass"),
            QStringLiteral("Soul"),
            QStringLiteral("Punk"),
            QStringLiteral("Space"),
            QStringLiteral("Meditative"),
            QStringLiteral("Instrumental Pop"),
            QStringLiteral("Instrumental Rock"),
            QStringLiteral("Ethnic"),
            QStringLiteral("Gothic"),
            QStringLiteral("Darkwave"),
            QStringLiteral("Techno-Industrial"),
            QStringLiteral("Electronic"),
            QStringLiteral("Pop-Folk"),
            QStringLiteral("Eurodance"),
            QStringLiteral("Dream"),
            QStringLiteral("Southern Rock"),
            QStringLiteral("Comedy"),
            QStringLiteral("Cult"),
            QStringLiteral("Gangsta"),
            QStringLiteral("Top 40"),
            QStringLiteral("Christian Rap"),
            QStringLiteral("Pop/Funk"),
            QStringLiteral("Jungle"),
            QStringLiteral("Native American"),
            QStringLiteral("Cabaret"),
            QStringLiteral("New Wave"),
            QStringLiteral("Psychadelic"),
            QStringLiteral("Rave"),
            QStringLiteral("Showtunes"),
            QStringLiteral("Trailer"),
            QStringLiteral("Lo-Fi"),
            QStringLiteral("Tribal"),
            QStringLiteral("Acid Punk"),
            QStringLiteral("Acid Jazz"),
            QStringLiteral("Polka"),
            QStringLiteral("Retro"),
            QStringLiteral("Musical"),
            QStringLiteral("Rock & Roll"),
            QStringLiteral("Hard Rock"),
            QStringLiteral("Folk"),
            QStringLiteral("Folk/Rock"),
            QStringLiteral("National Folk"),
            QStringLiteral("Swing"),
            QStringLiteral("Bebob"),
            QStringLiteral("Latin"),
            QStringLiteral("Revival"),
            QStringLiteral("Celtic"),
            QStringLiteral("Bluegrass"),
            QStringLiteral("Avantgarde"),
            QStringLiteral("Gothic Rock"),
            QStringLiteral("Progressive Rock"),
            QStringLiteral("Psychedelic Rock"),
            QStringLiteral("Symphonic Rock"),
            QStringLiteral("Slow Rock"),
            QStringLiteral("Big Band"),
            QStringLiteral("Chorus"),
            QStringLiteral("Easy Listening"),
            QStringLiteral("Acoustic"),
            QStringLiteral("Humour"),
            QStringLiteral("Speech"),
            QStringLiteral("Chanson"),
            QStringLiteral("Opera"),
            QStringLiteral("Chamber Music"),
            QStringLiteral("Sonata"),
            QStringLiteral("Symphony"),
            QStringLiteral("Booty Bass"),
            QStringLiteral("Primus"),
            QStringLiteral("Porn Groove"),
            QStringLiteral("Satire"),
            QStringLiteral("Slow Jam"),
            QStringLiteral("Club"),
            QStringLiteral("Tango"),
            QStringLiteral("Samba"),
            QStringLiteral("Folklore"),
            QStringLiteral("Ballad"),
            QStringLiteral("Power Ballad"),
            QStringLiteral("Rhythmic Soul"),
            QStringLiteral("Freestyle"),
            QStringLiteral("Duet"),
            QStringLiteral("Punk Rock"),
            QStringLiteral("Drum Solo"),
            QStringLiteral("A capella"),
            QStringLiteral("Euro-House"),
            QStringLiteral("Dance Hall")};
}

// Returns a 1-based index, or 255 when the name is absent. indexOf compares case-sensitively, so
// "Blues" gives 1 but "blues" gives 255.
qint16 GenreIndex(const QStringList &genres, const QString &name)
{
    const qsizetype position = genres.indexOf(name);
    return position < 0 ? qint16(kUnknownGenre) : qint16(position + 1);
}

// Position 83 stays byte 83, and position 84 becomes byte 85, so byte 84 is never written. An
// unknown name stays 255.
quint8 genreByte(const QStringList &genres, const QString &name)
{
    const qint16 index = GenreIndex(genres, name);
    if (index == kUnknownGenre)
        return kUnknownGenre;
    const int position = index - 1;
    return quint8(position < kMissingGenre ? position : position + 1);
}

// Reverses genreByte: byte 85 gives position 84, while byte 84 and any byte past the end of the
// list give an empty name.
QString genreName(const QStringList &genres, quint8 byte)
{
    if (byte == kMissingGenre)
        return {};
    const qsizetype position = byte < kMissingGenre ? byte : byte - 1;
    return position < genres.size() ? genres.at(position) : QString();
}

// A negative length counts as 0. "Hello" at length 3 becomes "Hel", and at length 7 it becomes
// "Hello" plus two spaces.
QString PadField(const QString &text, qint16 length)
{
    const qsizetype width = qMax<qsizetype>(length, 0);
    if (text.size() >= width)
        return text.left(width);
    return text + QString(width - text.size(), QLatin1Char(' '));
}

// Strips spaces only, not tabs or NULs. The text is changed in place, and the result is also
// returned.
QString TrimSpaces(QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QLatin1Char(' '))
        ++start;
    qsizetype end = text.size();
    while (end > start && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text = text.mid(start, end - start);
    return text;
}

Outcome readTagItems(const QString &fileName, const QStringList &genres, TagItems &items)
{
    Descriptor fd;
    struct stat info = {};
    Outcome outcome;
    if (openExisting(fileName, O_RDONLY, fd, info, outcome) != Opened::Open)
        return outcome;
    const qint64 length = info.st_size;
    // A file shorter than kShortestTaggedFile is treated as untagged, with no error and with items
    // left unchanged.
    if (length < kShortestTaggedFile)
        return outcome;

    char tag[kTagSize];
    int error = 0;
    // The tag is the last kTagSize bytes: in a 5000-byte file it starts at 5000 - 128 = 4872.
    if (!readAt(fd.get(), tag, kTagSize, length - kTagSize, error))
        return failure(ReadError, "Cannot read the tag", error);
    // No marker means no tag, and items keep whatever values they held before.
    if (!isMarker(tag))
        return outcome;

    // take decodes each field at its full width, and trailing padding spaces stay in the text.
    const char *at = tag + kMarkerWidth;
    auto take = [&at](int width) {
        const QString text = fromCp1252(QByteArrayView(at, width));
        at += width;
        return text;
    };
    items.title = take(kTitleWidth);
    items.artist = take(kArtistWidth);
    items.album = take(kAlbumWidth);
    items.year = take(kYearWidth);
    items.comment = take(kCommentWidth);
    // The byte after the comment is the genre; it is read unsigned so that 255 stays 255.
    items.genre = genreName(genres, static_cast<quint8>(*at));
    return outcome;
}

Outcome writeTagItems(const QString &fileName, const QStringList &genres, const TagItems &items)
{
    Descriptor fd;
    struct stat info = {};
    Outcome outcome;
    if (openExisting(fileName, O_RDWR, fd, info, outcome) != Opened::Open)
        return outcome;
    const qint64 length = info.st_size;
    if (length < kShortestTaggedFile)
        return outcome;

    char old[kTagSize];
    int error = 0;
    // The old tail decides between overwriting and appending, and it is also what an in-place undo
    // writes back.
    if (!readAt(fd.get(), old, kTagSize, length - kTagSize, error))
        return failure(ReadError, "Cannot read the tag", error);

    const QByteArray newBody = body(genres, items);
    const bool inPlace = isMarker(old);
    // In a 5000-byte file that already has a tag, the 125-byte body goes to 5000 - 125 = 4875.
    // Without a tag, 128 bytes are appended at 5000.
    const QByteArray bytes = inPlace ? newBody : QByteArray("TAG") + newBody;
    const qint64 offset = inPlace ? length - kBodySize : length;

    // One write: either the whole tag is there afterwards or the file is put back as it was.
    auto undo = [&] {
        // An in-place write is undone by rewriting the old 125 bytes, and an append by truncating
        // back to the original length.
        if (inPlace) {
            ssize_t restored;
            do {
                restored = ::pwrite(fd.get(), old + kMarkerWidth, size_t(kBodySize),
                                    off_t(length - kBodySize));
            } while (restored < 0 && errno == EINTR);
            return restored == kBodySize;
        }
        int cut;
        do {
            cut = ::ftruncate(fd.get(), off_t(length));
        } while (cut < 0 && errno == EINTR);
        return cut == 0;
    };
    auto writeFailed = [&](int errnoValue) {
        Outcome failed = failure(WriteError, "Cannot write the tag", errnoValue);
        if (!undo())
            failed.description += QStringLiteral(" (the file could not be put back as it was)");
        return failed;
    };

    ssize_t written;
    do {
        written = ::pwrite(fd.get(), bytes.constData(), size_t(bytes.size()), off_t(offset));
    } while (written < 0 && errno == EINTR);
    // A short write sets no errno, so it is reported as ENOSPC, after the undo.
    if (written != bytes.size())
        return writeFailed(written < 0 ? errno : ENOSPC);
    // A file system that reserves space late (network, quota) reports a full disk only here.
    if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS)
        return writeFailed(errno);
    // A close failure is reported without an undo, because the descriptor is already gone.
    if (fd.close() != 0)
        return failure(WriteError, "Cannot write the tag", errno);
    return outcome;
}

} // namespace tagsmith
