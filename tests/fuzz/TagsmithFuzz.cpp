// The tag control's file access on any file: a tag is read only from a file longer than 150
// bytes that ends in one, each field decodes to exactly its bytes, saving what was read changes
// no byte but an unknown genre, and a file without a tag grows by exactly one tag.
#include "FuzzTarget.h"

#include "tagcontrol/Cp1252.h"
#include "tagcontrol/TagFile.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Each item starts as this text so an item the reader never assigns stays recognisable; the
// untagged path checks that all six still hold it.
const QString kUntouched = QStringLiteral("untouched");

// Returns the whole file, and fails the run instead of returning nothing when the file cannot be
// opened.
QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// True only for a block of exactly 128 bytes whose first three bytes read "TAG" in any letter
// case, so the "tag" and "TaG" seeds count as tagged; right() on a file shorter than 128 bytes
// gives a shorter block, which fails.
bool hasMarker(const QByteArray &block)
{
    return block.size() == 128 && block.left(3).toUpper() == "TAG";
}

// Builds one 128-byte block: 3 marker bytes, then title, artist and album of 30 each, year of 4,
// comment of 30 and one genre byte. resize cuts longer text to its width and pads shorter text
// with pad.
QByteArray tag(const char *marker, const char *title, const char *comment, int genre, char pad)
{
    auto field = [pad](const char *text, qsizetype width) {
        QByteArray bytes(text);
        bytes.resize(width, pad);
        return bytes;
    };
    return QByteArray(marker, 3) + field(title, 30) + field("Artist", 30) + field("Album", 30) +
           field("1999", 4) + field(comment, 30) + QByteArray(1, char(genre));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Both are static, so every run reuses one directory, one file name and one genre list; the
    // Truncate below makes each run start from the input's bytes alone.
    static QTemporaryDir dir;
    static const QStringList genres = tagsmith::InitGenres();
    FUZZ_CHECK(dir.isValid());
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString fileName = dir.filePath(QStringLiteral("input.mp3"));
    {
        QFile file(fileName);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(bytes) == bytes.size());
    }

    tagsmith::TagItems items{kUntouched, kUntouched, kUntouched,
                             kUntouched, kUntouched, kUntouched};
    // Reading must succeed on any bytes, with or without a tag.
    FUZZ_CHECK(!tagsmith::readTagItems(fileName, genres, items).failed());

    const QByteArray block = bytes.right(128);
    // The length test comes first: the seed of 22 bytes plus a tag is exactly 150 bytes and counts
    // as untagged even though its last 128 bytes start with "TAG", while the 151-byte seed is
    // tagged.
    const bool tagged = bytes.size() > 150 && hasMarker(block);
    if (!tagged) {
        for (const QString *item :
             {&items.title, &items.artist, &items.album, &items.year, &items.comment, &items.genre})
            FUZZ_CHECK(*item == kUntouched);
        items = {QStringLiteral("Title"), {}, {},
                 QStringLiteral("2024"),  {}, QStringLiteral("Rock")};
        FUZZ_CHECK(!tagsmith::writeTagItems(fileName, genres, items).failed());
        const QByteArray after = readFile(fileName);
        // At 150 bytes or fewer the write leaves the file as it was; above that it appends one
        // 128-byte tag after the unchanged original.
        if (bytes.size() <= 150) {
            FUZZ_CHECK(after == bytes);
        } else {
            FUZZ_CHECK(after.size() == bytes.size() + 128);
            FUZZ_CHECK(after.left(bytes.size()) == bytes);
            // The 33 bytes are the marker plus the 30-byte title field, so "Title" must be padded
            // with 25 spaces.
            FUZZ_CHECK(after.mid(bytes.size(), 33) == "TAGTitle" + QByteArray(25, ' '));
            // The last byte of the new tag is the genre, and "Rock" must be saved as 17.
            FUZZ_CHECK(static_cast<unsigned char>(after.back()) == 17);
        }
        return 0;
    }

    // Offsets follow the layout built by tag(); each field must encode back to its raw bytes, pad
    // bytes such as spaces or NUL included.
    FUZZ_CHECK(tagsmith::toCp1252(items.title) == block.mid(3, 30));
    FUZZ_CHECK(tagsmith::toCp1252(items.artist) == block.mid(33, 30));
    FUZZ_CHECK(tagsmith::toCp1252(items.album) == block.mid(63, 30));
    FUZZ_CHECK(tagsmith::toCp1252(items.year) == block.mid(93, 4));
    FUZZ_CHECK(tagsmith::toCp1252(items.comment) == block.mid(97, 30));
    const auto genre = static_cast<unsigned char>(block[127]);
    // A genre byte counts as known only up to 125 and not at 84: seeds with 83 and 125 are known,
    // those with 84, 126 and 255 are not, and an unknown genre reads as empty text.
    const bool known = genre != 84 && genre <= 125;
    FUZZ_CHECK(items.genre.isEmpty() == !known);

    // Writing back what was read may change only the last byte, which becomes 255 when the genre
    // was unknown and so read as empty.
    FUZZ_CHECK(!tagsmith::writeTagItems(fileName, genres, items).failed());
    QByteArray expected = bytes;
    if (!known)
        expected[expected.size() - 1] = char(255);
    FUZZ_CHECK(readFile(fileName) == expected);
    return 0;
}

tunora::fuzz::Corpus tunora::fuzz::corpus()
{
    tunora::fuzz::Corpus corpus;
    // Four leading bytes plus 200 filler bytes make 204, so every seed built on this passes the
    // 150-byte limit.
    const QByteArray audio = QByteArray("\xff\xfb\x90\x64") + QByteArray(200, '\x55');
    corpus.seeds = {
        QByteArray(),
        QByteArray("TAG"),
        tag("TAG", "Only a tag", "", 0, ' '),
        QByteArray(22, 'x') + tag("TAG", "150 bytes", "", 1, ' '),
        QByteArray(23, 'x') + tag("TAG", "151 bytes", "", 2, ' '),
        audio + tag("tag", "Lower case", "Comment", 83, ' '),
        audio + tag("TaG", "Caf\xe9 \x80\x81\x8d\x8f\x90\x9d", "NUL padded", 84, '\0'),
        audio + tag("TAG", "123456789012345678901234567890", "x", 125, ' '),
        audio + tag("TAG", "", "", 126, ' '),
        audio + tag("TAX", "Not a tag", "", 255, ' '),
        audio,
    };
    // Fragments the fuzzer splices into inputs: markers in two cases, pad bytes, single high
    // bytes, runs of one field width and one tag width, and the genre bytes 84 and 125 that bound
    // the known range.
    corpus.tokens = {"TAG",
                     "tag",
                     " ",
                     QByteArray(1, '\0'),
                     "\xe9",
                     "\x80",
                     "\x81",
                     "\x9d",
                     "\x54",
                     QByteArray(30, ' '),
                     QByteArray(128, 'a'),
                     QByteArray(1, char(84)),
                     QByteArray(1, char(125))};
    return corpus;
}
