/*
 * Converts between Windows-1252 bytes and Qt strings, one byte per UTF-16 unit in both directions.
 * decodeByte uses kHighControls for 0x80..0x9F and the byte's own value otherwise. encodeUnit
 * reverses that, and any other unit becomes '?'.
 */
#include "Cp1252.h"

#include <array>

namespace tagsmith {

namespace {

// Bytes 0x80 to 0x9F; the undefined ones map to the control character of the same number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t decodeByte(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return byte;
}

char encodeUnit(char16_t unit)
{
    // Units below 0x80 and from 0xA0 to 0xFF have the same number in both encodings. Only the rest
    // are searched for in the 32-entry table.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return char(unit);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == unit)
            return char(0x80 + i);
    }
    return '?';
}

} // namespace

QString fromCp1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = QChar(decodeByte(static_cast<unsigned char>(bytes[i])));
    return text;
}

QByteArray toCp1252(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = encodeUnit(text[i].unicode());
    return bytes;
}

} // namespace tagsmith
