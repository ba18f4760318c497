#pragma once

#include <QByteArray>

namespace tagsmith::test {

// A 128-byte tag as another program may have written it: every field exactly as given, cut or
// filled with `pad` to its width.
struct RawTag
{
    QByteArray marker = "TAG";
    QByteArray title;
    QByteArray artist;
    QByteArray album;
    QByteArray year;
    QByteArray comment;
    unsigned char genre = 255;
    char pad = ' ';

    QByteArray bytes() const
    {
        auto field = [this](const QByteArray &text, int width) {
            QByteArray out = text.left(width);
            out.append(QByteArray(width - out.size(), pad));
            return out;
        };
        return field(marker, 3) + field(title, 30) + field(artist, 30) + field(album, 30) +
               field(year, 4) + field(comment, 30) + QByteArray(1, char(genre));
    }
};

// Bytes that stand in for audio: an MPEG frame header, then a pattern that holds no marker.
inline QByteArray audioBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(0x40 + (i * 7) % 26 + ((i / 26) % 2) * 0x80);
    if (size >= 2) {
        bytes[0] = char(0xff);
        bytes[1] = char(0xfb);
    }
    return bytes;
}

} // namespace tagsmith::test
