/*
 * Reads an ID3v1 tag from the last 128 bytes of a file. GetMP3Info fetches that tail through
 * readRegularFileTail and checks for the "TAG" marker. It then cuts the fixed-width text fields
 * out of the block and turns the final byte into a name through GenreName. Each text field passes
 * through spaceTrimmed, which strips spaces from both ends and decodes the rest with ansiToString.
 * The fields are assigned only after the read and the marker check both succeed, so a failed call
 * leaves the previous values in place.
 */
#include "services/id3Tag.h"

#include "platform/ansi/Ansi.h"
#include "platform/files/RegularFile.h"

#include <array>
#include <cstring>

namespace {

// The tag is a fixed block at the very end of the file, and every field offset in GetMP3Info is
// counted from its first byte.
constexpr std::size_t kTagSize = 128;

// Indexed directly by the genre byte, so byte 0 is "Blues"; GenreName gives an empty string for
// any byte from 148 up.
constexpr std::array<const char *, 148> kGenres = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno",
    "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno",
    "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental",
    "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "Alt. Rock", "Bass", "Soul", "Punk",
    "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave",
    "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy",
    "Cult", "Gangsta Rap", "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American",
    "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
    // 80 onwards: the Winamp extensions.
    "Folk", "Folk/Rock", "National Folk", "Swing", "Fast-Fusion", "Bebop", "Latin", "Revival",
    "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock",
    "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour",
    "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus",
    "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad",
    "Power Ballad", "Rhytmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "A Capella",
    "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie",
    "BritPop", "Negerunk", "Polsk Punk", "Beat", "Christian Gangsta Rap", "Heavy Metal",
    "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock", "Merengue", "Salsa",
    "Trash Metal", "Anime", "JPop", "Synthpop"};

// Only the space character is padding; NUL bytes and other characters stay in the text.
QString spaceTrimmed(const char *field, std::size_t size)
{
    std::size_t begin = 0;
    std::size_t end = size;
    // For the 4-byte field " 99 ", begin stops at 1 and end at 3, so "99" is decoded. An all-space
    // field leaves begin equal to end and gives an empty string.
    while (begin < end && field[begin] == ' ')
        ++begin;
    while (end > begin && field[end - 1] == ' ')
        --end;
    return tunora::ansiToString(QByteArrayView(field + begin, qsizetype(end - begin)));
}

} // namespace

void id3Tag::GetMP3Info(QString sFileName)
{
    // No terminator is needed, because every field is read by explicit offset and width.
    char block[kTagSize];
    // A FIFO or a device is neither waited for nor read.
    if (!tunora::readRegularFileTail(sFileName, block, kTagSize) ||
        std::memcmp(block, "TAG", 3) != 0)
        return;
    // The ID3v1 layout is 3 marker bytes, then title 30, artist 30, album 30, year 4, comment 30
    // and genre 1: 3+30+30+30+4+30+1 = 128.
    sTitle = spaceTrimmed(block + 3, 30);
    sArtist = spaceTrimmed(block + 33, 30);
    sAlbum = spaceTrimmed(block + 63, 30);
    sYear = spaceTrimmed(block + 93, 4);
    sComment = spaceTrimmed(block + 97, 30);
    // Without the unsigned char cast, bytes 128 to 147, which the table covers, would arrive as
    // negative values and be rejected.
    sGenre = GenreName(static_cast<unsigned char>(block[127]));
}

// Returns the table entry for genre, or an empty string for any value outside 0..147.
QString id3Tag::GenreName(int16_t genre) const
{
    // Built once, so that each answer is a shared copy rather than a new string.
    static const auto names = [] {
        std::array<QString, kGenres.size()> all;
        for (std::size_t i = 0; i < kGenres.size(); ++i)
            all[i] = QString::fromLatin1(kGenres[i]);
        return all;
    }();
    if (genre < 0 || genre >= int16_t(names.size()))
        return QString();
    return names[std::size_t(genre)];
}
