#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>

namespace tunora::test {

struct Id3v1Fields
{
    QByteArray title;
    QByteArray artist;
    QByteArray album;
    QByteArray year;
    QByteArray comment;
    uint8_t genre = 255;
};

// The 128-byte ID3v1 block: "TAG", then each field cut or padded with blanks to its width.
inline QByteArray id3v1Block(const Id3v1Fields &fields)
{
    auto field = [](const QByteArray &text, int width) {
        QByteArray out = text.left(width);
        out.append(QByteArray(width - out.size(), ' '));
        return out;
    };
    QByteArray block("TAG");
    block += field(fields.title, 30);
    block += field(fields.artist, 30);
    block += field(fields.album, 30);
    block += field(fields.year, 4);
    block += field(fields.comment, 30);
    block += char(fields.genre);
    return block;
}

// A stand-in MP3: some bytes that are no audio, then the tag. Nothing here decodes it.
inline bool writeTaggedMp3(const QString &path, const Id3v1Fields &fields, int bodyBytes = 256)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = QByteArray(bodyBytes, '\x55') + id3v1Block(fields);
    return file.write(bytes) == bytes.size();
}

} // namespace tunora::test
