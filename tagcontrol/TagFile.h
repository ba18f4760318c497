#pragma once

#include "TagsmithExport.h"

#include <QObject>
#include <QString>
#include <QStringList>

// The ID3v1 tag at the end of a file, as the control reads and writes it: plain file access
// with no widgets, so that it can be checked on any bytes.
namespace tagsmith {
Q_NAMESPACE_EXPORT(TAGSMITH_EXPORT)

// What a failed Read or Save tells its host.
enum Error
{
    NoError = 0,
    // The file exists but cannot be opened (no access, in use, read-only), or, for a save,
    // a link leads to something that is no regular file.
    OpenError,
    // The file could be opened but its tag could not be read.
    ReadError,
    // The tag could not be written; an appended tag is cut off again, so the file keeps its
    // old bytes and length.
    WriteError,
};
Q_ENUM_NS(Error)

struct Outcome
{
    Error error = NoError;
    QString description;

    bool failed() const { return error != NoError; }
};

// The six tag items in the order the tag holds them, as text.
struct TagItems
{
    QString title;
    QString artist;
    QString album;
    QString year;
    QString comment;
    QString genre;
};

inline constexpr int kTitleWidth = 30;
inline constexpr int kArtistWidth = 30;
inline constexpr int kAlbumWidth = 30;
inline constexpr int kYearWidth = 4;
inline constexpr int kCommentWidth = 30;
inline constexpr qint64 kTagSize = 128;
// Files of this length or less are taken to have no tag and are never written.
inline constexpr qint64 kShortestTaggedFile = 151;

// The 125 genre names, position 0 first.
TAGSMITH_EXPORT QStringList InitGenres();

// The 1-based position of the first name equal to `name` (letter case included, nothing
// trimmed), or 255 when the table has none.
TAGSMITH_EXPORT qint16 GenreIndex(const QStringList &genres, const QString &name);

// The genre byte a name is written as: its table position, one more from position 84 on
// (the table leaves out genre 84), 255 for a name the table does not hold.
TAGSMITH_EXPORT quint8 genreByte(const QStringList &genres, const QString &name);

// The name a genre byte reads as; empty for 84 and for 126 and above.
TAGSMITH_EXPORT QString genreName(const QStringList &genres, quint8 byte);

// `text` padded with spaces at its end to `length` characters, or cut to its first `length`.
TAGSMITH_EXPORT QString PadField(const QString &text, qint16 length);

// Removes the spaces (only U+0020) at the start and then at the end of `text`; returns it.
TAGSMITH_EXPORT QString TrimSpaces(QString &text);

// Fills `items` from the tag of `fileName` when the file exists, is longer than 150 bytes and
// ends in a tag whose marker is "TAG" in any letter case; leaves them alone otherwise. Text
// items keep their whole field, padding included. A missing file (empty path, no such path,
// a hidden file, anything but a regular file) is no failure.
TAGSMITH_EXPORT Outcome readTagItems(const QString &fileName, const QStringList &genres,
                                     TagItems &items);

// Writes `items` into the tag of `fileName`: over the existing tag, leaving its marker as it
// is, or as a new 128-byte tag after the file's last byte, in one write that is cut off again
// when it cannot be written whole. Text items are written as their first field-width
// characters, padded with spaces. Never creates a file and never writes a file of 150 bytes
// or less; a missing file is no failure. Writes only a regular file: a link that leads to
// anything else (a device, a FIFO, a socket, a folder) fails with OpenError and a
// description naming it, and so does a file without any write permission bit, also when
// root could write it.
TAGSMITH_EXPORT Outcome writeTagItems(const QString &fileName, const QStringList &genres,
                                      const TagItems &items);

} // namespace tagsmith
