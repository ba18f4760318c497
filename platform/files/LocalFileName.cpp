#include "platform/files/LocalFileName.h"

#include "platform/ansi/Ansi.h"

#include <QStringDecoder>

namespace tunora {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool isEscape(QChar c)
{
    return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
}

// Length of the valid UTF-8 sequence at the start of `s`, or 0 when it is not one.
qsizetype validSequence(const unsigned char *s, qsizetype left)
{
    const unsigned char c = s[0];
    if (c < 0x80)
        return 1;
    qsizetype length = 0;
    char32_t min = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    char32_t value = c & (0xFF >> (length + 1));
    for (qsizetype i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (s[i] & 0x3F);
    }
    // Over-long forms, UTF-16 surrogates and values beyond Unicode are not valid UTF-8.
    if (value < min || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return 0;
    return length;
}

// QString::fromUtf8 drops a byte-order mark that begins its input; in a name the mark is a
// character like any other, and the name without it names another file.
QString fromUtf8(QByteArrayView bytes)
{
    if (!bytes.startsWith("\xef\xbb\xbf"))
        return QString::fromUtf8(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return utf8(bytes);
}

} // namespace

QString fileNameFromLocal(QByteArrayView bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size && s[i] < 0x80)
        ++i;
    if (i == size)
        return QString::fromLatin1(bytes);
    // Most names are plain UTF-8: one conversion then.
    while (i < size) {
        const qsizetype n = validSequence(s + i, size - i);
        if (n == 0)
            break;
        i += n;
    }
    if (i == size)
        return fromUtf8(bytes);

    QString name;
    name.reserve(size);
    qsizetype runStart = 0;
    i = 0;
    while (i < size) {
        const qsizetype n = validSequence(s + i, size - i);
        if (n > 0) {
            i += n;
            continue;
        }
        name += fromUtf8(bytes.sliced(runStart, i - runStart));
        name += QChar(char16_t(kEscapeBase + s[i]));
        runStart = ++i;
    }
    name += fromUtf8(bytes.sliced(runStart));
    return name;
}

QByteArray localFileName(const QString &name)
{
    if (!hasEscapedBytes(name))
        return name.toUtf8();
    QByteArray bytes;
    bytes.reserve(name.size() * 3);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A low surrogate after a high one is half of a real character, not a kept byte.
        if (!isEscape(c) || (i > 0 && name.at(i - 1).isHighSurrogate()))
            continue;
        bytes += QStringView(name).sliced(runStart, i - runStart).toUtf8();
        bytes += char(c.unicode() - kEscapeBase);
        runStart = i + 1;
    }
    bytes += QStringView(name).sliced(runStart).toUtf8();
    return bytes;
}

bool hasEscapedBytes(const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (isEscape(name.at(i)) && !(i > 0 && name.at(i - 1).isHighSurrogate()))
            return true;
    }
    return false;
}

QString displayFileName(const QString &name)
{
    if (!hasEscapedBytes(name))
        return name;
    QString shown = name;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (isEscape(shown.at(i)) && !(i > 0 && name.at(i - 1).isHighSurrogate())) {
            const char byte = char(shown.at(i).unicode() - kEscapeBase);
            shown[i] = ansiToString(QByteArrayView(&byte, 1)).at(0);
        }
    }
    return shown;
}

} // namespace tunora
