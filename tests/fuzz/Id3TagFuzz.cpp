// The ID3v1 reader on any file: fields only from a tag, each no longer than its bytes and
// encoding back to exactly those bytes less the space padding.
#include "FuzzTarget.h"

#include "platform/ansi/Ansi.h"
#include "services/id3Tag.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// The tag is the last 128 bytes of the file, beginning with "TAG".
constexpr qsizetype kTagSize = 128;
// Put in every field before the read, so a field the reader did not set still compares equal to
// it.
const QString kUntouched = QStringLiteral("untouched");

// Strips only spaces at either end, so NUL bytes and any other padding stay: "  Spaced  " becomes
// "Spaced".
QByteArray withoutSpacePadding(QByteArray bytes)
{
    while (bytes.startsWith(' '))
        bytes.remove(0, 1);
    while (bytes.endsWith(' '))
        bytes.chop(1);
    return bytes;
}

// The field must be no longer than its byte width and must encode through stringToAnsi to exactly
// the field's bytes once spaces are stripped.
void checkField(const QString &field, const QByteArray &tag, qsizetype offset, qsizetype width)
{
    FUZZ_CHECK(field.size() <= width);
    FUZZ_CHECK(tunora::stringToAnsi(field) == withoutSpacePadding(tag.mid(offset, width)));
}

// Builds 128 bytes: "TAG", title, artist, album and comment padded with spaces (or cut) to 30
// bytes each, the year to 4, then one genre byte; 3 + 124 + 1 = 128.
QByteArray tag(const char *title, const char *artist, const char *album, const char *year,
               const char *comment, int genre)
{
    auto field = [](const char *text, qsizetype width) {
        QByteArray bytes(text);
        bytes.resize(width, ' ');
        return bytes;
    };
    return "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) +
           field(comment, 30) + QByteArray(1, char(genre));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One directory for the whole process; each input overwrites the same input.mp3.
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString fileName = dir.filePath(QStringLiteral("input.mp3"));
    {
        QFile file(fileName);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(bytes) == bytes.size());
    }

    id3Tag reader;
    for (QString *field : {&reader.sTitle, &reader.sArtist, &reader.sAlbum, &reader.sYear,
                           &reader.sComment, &reader.sGenre})
        *field = kUntouched;
    reader.GetMP3Info(fileName);

    // right() of a file shorter than 128 bytes gives the whole file, hence the size check.
    const QByteArray block = bytes.right(kTagSize);
    if (block.size() < kTagSize || !block.startsWith("TAG")) {
        for (const QString *field : {&reader.sTitle, &reader.sArtist, &reader.sAlbum, &reader.sYear,
                                     &reader.sComment, &reader.sGenre})
            FUZZ_CHECK(*field == kUntouched);
        return 0;
    }
    // Offsets follow the layout: 3 after "TAG", then 33, 63, 93 (the 4-byte year) and 97.
    checkField(reader.sTitle, block, 3, 30);
    checkField(reader.sArtist, block, 33, 30);
    checkField(reader.sAlbum, block, 63, 30);
    checkField(reader.sYear, block, 93, 4);
    checkField(reader.sComment, block, 97, 30);
    const auto genre = static_cast<unsigned char>(block[127]);
    // The genre text is empty exactly when the byte is 148 or more; the seeds cover 147, 148 and
    // 255.
    FUZZ_CHECK(reader.sGenre.isEmpty() == (genre >= 148));
    return 0;
}

tunora::fuzz::Corpus tunora::fuzz::corpus()
{
    tunora::fuzz::Corpus corpus;
    const QByteArray audio = QByteArray("\xff\xfb\x90\x64") + QByteArray(200, '\x55');
    // A title padded with NUL bytes instead of spaces, which withoutSpacePadding leaves in place.
    QByteArray nulPadded = tag("", "", "", "", "", 0);
    nulPadded.replace(3, 30,
                      QByteArray("Title\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 30));
    // Seeds: an empty file, one too short for a tag, 127 bytes, a bare tag, tags after other
    // bytes, and a tag preceded by an extra "TAG" so the last 128 bytes are still a tag.
    corpus.seeds = {
        QByteArray(),
        QByteArray("TAG"),
        QByteArray(127, 'x'),
        tag("Title", "Artist", "Album", "1999", "Comment", 17),
        audio + tag("  Spaced  ", "", "Caf\xe9 \x80\x81\x8d\x8f\x90\x9d", "99", "", 147),
        audio + tag("", "", "", "", "", 148),
        audio + tag("123456789012345678901234567890", "x", "y", "2024", "z", 255),
        nulPadded,
        "TAG" + tag("Two tags", "", "", "", "", 1),
    };
    corpus.tokens = {"TAG",
                     " ",
                     QByteArray(1, '\0'),
                     "\xe9",
                     "\x80",
                     "\x81",
                     "\x9d",
                     QByteArray(30, ' '),
                     QByteArray(128, 'a')};
    return corpus;
}
