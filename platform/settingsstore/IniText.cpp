/*
 * Converts settings names and values between their bytes in an INI file and QString, in both
 * directions. Names pass through iniNameFromBytes and iniNameBytes, which map "\" to "/" and undo
 * or apply percent escapes. A value line is first cut at its comment by iniValueEnd.
 * iniValueFromBytes then drops quotes, undoes C-style escapes, trims unquoted blanks and hands
 * "@"-forms to atForm. iniValueBytes builds a written form that iniValueFromBytes reads back as
 * the same string, with bytes that are not UTF-8 carried as kept bytes through fileNameFromLocal
 * and back.
 */
#include "platform/settingsstore/IniText.h"

#include "platform/files/LocalFileName.h"

#include <QDataStream>
#include <QIODevice>
#include <QVariant>

#include <algorithm>
#include <array>

namespace tunora {

namespace {

// A kept byte b from 0x80 to 0xFF is the character kKeptByteBase + b, so the byte 0xE9 is U+DCE9
// and isKeptByte covers 0xDC80 to 0xDCFF.
constexpr char16_t kKeptByteBase = 0xDC00;

// Gives -1 for anything that is no hex digit, so callers test for >= 0 before using the value.
int hexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Takes a raw byte and accepts only '0' to '7', giving -1 otherwise.
int octValue(char c)
{
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

bool isSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

bool isKeptByte(char16_t c)
{
    return c >= 0xDC80 && c <= 0xDCFF;
}

// The one-letter escapes of values, both ways.
struct Escape
{
    char letter;
    char16_t value;
};
// Reading looks entries up by letter and accepts all eleven. Writing uses only the entries whose
// value is below 0x20, since '"' and '\\' have their own branch and '?' and '\'' are written as
// themselves.
constexpr std::array<Escape, 11> kEscapes = {{{'a', '\a'},
                                              {'b', '\b'},
                                              {'f', '\f'},
                                              {'n', '\n'},
                                              {'r', '\r'},
                                              {'t', '\t'},
                                              {'v', '\v'},
                                              {'"', '"'},
                                              {'?', '?'},
                                              {'\'', '\''},
                                              {'\\', '\\'}}};

// nullopt leaves the caller to try a hex or octal escape, or to keep the backslash as text.
std::optional<char16_t> escaped(char letter)
{
    for (const Escape &e : kEscapes) {
        if (e.letter == letter)
            return e.value;
    }
    return std::nullopt;
}

// The arguments of "@Rect(1 2 3 4)" and its kin, counted as Qt's reader counts them.
qsizetype argumentCount(QStringView text, qsizetype open)
{
    // Each space or ")" after the open bracket ends one argument: "@Rect(1 2 3 4)" from position 5
    // counts three spaces and the ")", giving 4.
    qsizetype count = 0;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] == u' ' || text[i] == u')')
            ++count;
    }
    return count;
}

// "@Variant(...)" and "@DateTime(...)" hold a value in Qt's data stream format. Only types
// with a plain text form are decoded: the stream format can name any type, some of which
// (containers with a count read ahead, images) make a few bytes of a hand-edited file cost
// gigabytes or run an image decoder.
std::optional<QString> streamedValue(QStringView text, qsizetype offset,
                                     QDataStream::Version version)
{
    QByteArray bytes = text.sliced(offset).toLatin1();
    // Fewer than four bytes cannot hold the type number.
    if (bytes.size() < 4)
        return std::nullopt;
    // The type number is read big-endian, as QDataStream writes a quint32.
    const quint32 type = (quint32(uchar(bytes[0])) << 24) | (quint32(uchar(bytes[1])) << 16) |
                         (quint32(uchar(bytes[2])) << 8) | quint32(uchar(bytes[3]));
    // Bool, Int, UInt, LongLong, ULongLong, Double, QChar, QString, QByteArray, QDate, QTime,
    // QDateTime, QUrl; Float has another number in the oldest streams.
    constexpr std::array<quint32, 13> kTextTypes = {1, 2, 3, 4, 5, 6, 7, 10, 12, 14, 15, 16, 17};
    const quint32 floatType = version < QDataStream::Qt_5_0 ? 135 : 38;
    if (type != floatType &&
        std::find(kTextTypes.begin(), kTextTypes.end(), type) == kTextTypes.end())
        return std::nullopt;
    // The stream is read from its start, type included, so QVariant's own reader sees the whole
    // value.
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    stream.setVersion(version);
    QVariant value;
    stream >> value;
    // A truncated or malformed stream, or a null variant, stands for no value.
    if (stream.status() != QDataStream::Ok || !value.isValid())
        return std::nullopt;
    return value.toString();
}

// What a value that begins with "@" stands for, as Qt's reader takes it.
std::optional<QString> atForm(const QString &text)
{
    // Only a value ending in ")" can be one of the bracketed forms, so "@Invalid" without brackets
    // is returned as text.
    if (text.endsWith(u')')) {
        const QStringView view(text);
        // The prefix lengths are sliced off (11 for "@ByteArray(") and chopped(1) drops the ")";
        // the bytes inside are read as UTF-8, so "@ByteArray(abc)" gives "abc".
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return QString::fromUtf8(view.sliced(11).chopped(1).toLatin1());
        if (text.startsWith(QLatin1String("@String(")))
            return view.sliced(8).chopped(1).toString();
        if (text.startsWith(QLatin1String("@Variant(")))
            return streamedValue(view, 9, QDataStream::Qt_4_0);
        if (text.startsWith(QLatin1String("@DateTime(")))
            return streamedValue(view, 10, QDataStream::Qt_5_6);
        // A rectangle, size or point has no text: it read as an empty one.
        if ((text.startsWith(QLatin1String("@Rect(")) && argumentCount(view, 5) == 4) ||
            (text.startsWith(QLatin1String("@Size(")) && argumentCount(view, 5) == 2) ||
            (text.startsWith(QLatin1String("@Point(")) && argumentCount(view, 6) == 2))
            return QStringLiteral("");
        // Any other bracketed "@" form, including one with the wrong count of arguments such as
        // "@Size(1)", falls through and is returned as written.
        if (text == QLatin1String("@Invalid()"))
            return std::nullopt;
    }
    // iniValueBytes doubles a leading "@", so "@@x" reads as "@x".
    if (text.startsWith(QLatin1String("@@")))
        return text.sliced(1);
    return text;
}

// The digits are lowercase with no leading zeros, so "\x1" followed by a hex digit would read as
// one escape; callers set escapeNextIfDigit for that.
void appendHexEscape(QByteArray &out, char16_t c)
{
    out += "\\x";
    out += QByteArray::number(uint(c), 16);
}

} // namespace

// Bytes from 1 to 0x7E other than "%" and "\" need no decoding, and each is taken as one
// character.
QString iniNameFromBytes(QByteArrayView bytes)
{
    // Most names are letters and digits alone.
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char c) { return c > 0 && c < 0x7f && c != '%' && c != '\\'; }))
        return QString::fromLatin1(bytes);
    // Bytes are decoded before escapes are undone, so stray non-UTF-8 bytes become kept bytes,
    // while "%E9" yields the character U+00E9 rather than a byte.
    const QString decoded = fileNameFromLocal(bytes);
    QString name;
    name.reserve(decoded.size());
    for (qsizetype i = 0; i < decoded.size();) {
        const QChar c = decoded[i];
        if (c == u'\\') {
            name += u'/';
            ++i;
            continue;
        }
        // "%U" takes four hex digits and any other "%" takes two: "%41" is "A" and "%U00E9" is
        // U+00E9.
        if (c == u'%' && i + 1 < decoded.size()) {
            const bool wide = decoded[i + 1] == u'U';
            const qsizetype first = i + (wide ? 2 : 1);
            const qsizetype digits = wide ? 4 : 2;
            if (first + digits <= decoded.size()) {
                char16_t value = 0;
                bool ok = true;
                for (qsizetype d = first; d < first + digits && ok; ++d) {
                    const int h = hexValue(decoded[d].unicode());
                    ok = h >= 0;
                    value = char16_t(value * 16 + h);
                }
                // A non-hex digit or too few digits leaves the "%" as a plain character, and the
                // rest is read on one by one, so "%zz" stays "%zz".
                if (ok) {
                    name += QChar(value);
                    i = first + digits;
                    continue;
                }
            }
        }
        name += c;
        ++i;
    }
    return name;
}

// Only letters, digits, "_", "-" and "." are written as themselves. Everything else is escaped in
// uppercase and zero-padded, so "a b" becomes "a%20b".
QByteArray iniNameBytes(const QString &name)
{
    QByteArray bytes;
    bytes.reserve(name.size() * 3 / 2);
    for (const QChar qc : name) {
        const char16_t c = qc.unicode();
        if (c == u'/') {
            bytes += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '_' || c == '-' || c == '.') {
            bytes += char(c);
        } else if (c <= 0xFF) {
            bytes += '%';
            bytes += QByteArray::number(uint(c), 16).toUpper().rightJustified(2, '0');
        } else {
            bytes += "%U";
            bytes += QByteArray::number(uint(c), 16).toUpper().rightJustified(4, '0');
        }
    }
    return bytes;
}

// A backslash skips the byte after it, so neither "\;" nor "\"" ends the value or toggles quotes.
// An unclosed quote runs to the end of the line.
qsizetype iniValueEnd(QByteArrayView bytes)
{
    bool inQuotes = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\\')
            ++i;
        else if (c == '"')
            inQuotes = !inQuotes;
        else if (c == ';' && !inQuotes)
            return i;
    }
    return bytes.size();
}

std::optional<QString> iniValueFromBytes(QByteArrayView line)
{
    const QByteArrayView bytes = line.first(iniValueEnd(line));
    const qsizetype size = bytes.size();
    QString text;
    text.reserve(size);
    qsizetype i = 0;
    // Leading blanks are always skipped, even before an opening quote.
    while (i < size && isSpaceOrTab(bytes[i]))
        ++i;
    qsizetype runStart = i;  // bytes not yet taken into `text`
    qsizetype chopLimit = 0; // trailing blanks before this point were escaped or quoted
    bool inQuotes = false;
    bool quoted = false;
    // Plain bytes are decoded a run at a time, so a multi-byte UTF-8 character decodes whole and
    // only truly stray bytes become kept bytes.
    const auto takeRun = [&](qsizetype end) {
        if (end > runStart)
            text += fileNameFromLocal(bytes.sliced(runStart, end - runStart));
        runStart = end;
    };
    while (i < size) {
        const char c = bytes[i];
        // A backslash as the last byte has no letter; it falls through and stays as text.
        if (c == '\\' && i + 1 < size) {
            const char letter = bytes[i + 1];
            if (const std::optional<char16_t> value = escaped(letter)) {
                takeRun(i);
                text += QChar(*value);
                i += 2;
            } else if (letter == 'x' && i + 2 < size && hexValue(uchar(bytes[i + 2])) >= 0) {
                takeRun(i);
                char16_t value = 0;
                for (i += 2; i < size && hexValue(uchar(bytes[i])) >= 0; ++i)
                    value = char16_t((value << 4) + hexValue(uchar(bytes[i])));
                text += QChar(value);
            } else if (octValue(letter) >= 0) {
                takeRun(i);
                char16_t value = 0;
                for (++i; i < size && octValue(bytes[i]) >= 0; ++i)
                    value = char16_t((value << 3) + octValue(bytes[i]));
                text += QChar(value);
            } else {
                // No escape ("C:\Logs"): the backslash is text, as typed.
                ++i;
                continue;
            }
            // Text that comes from an escape counts as written, so trailing blanks before this
            // point are never trimmed; "a\x20" keeps its space.
            runStart = i;
            chopLimit = text.size();
            continue;
        }
        // Quotes are dropped and may open and close several times, and any quote at all turns off
        // trailing-blank trimming.
        if (c == '"') {
            takeRun(i);
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            // Blanks after a closing quote are skipped, so '"a" b' reads "ab" and '"a b"  ' reads
            // "a b".
            if (!inQuotes) {
                while (i < size && isSpaceOrTab(bytes[i]))
                    ++i;
                chopLimit = text.size();
            }
            runStart = i;
            continue;
        }
        ++i;
    }
    takeRun(i);
    // An unquoted value loses trailing blanks only back to chopLimit: "x  " reads "x".
    if (!quoted) {
        qsizetype end = text.size();
        while (end > chopLimit && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
            --end;
        text.truncate(end);
    }
    // The test is on decoded text, so an escaped "@" at the start also counts.
    if (text.startsWith(u'@'))
        return atForm(text);
    return text;
}

QByteArray iniValueBytes(const QString &value)
{
    QString text = value;
    // A value holding U+0000 is wrapped in "@String(...)", and one starting with "@" gets a second
    // "@". atForm strips either on reading, so "@x" is written "@@x".
    if (text.contains(QChar(0)))
        text = QLatin1String("@String(") + text + u')';
    else if (text.startsWith(u'@'))
        text.prepend(u'@');

    QByteArray out;
    out.reserve(text.size() * 3 / 2 + 2);
    bool needsQuotes = false;
    // After "\x1" or "\0" a hex digit would be read as part of the escape.
    bool escapeNextIfDigit = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // These three characters only force quotes; they are still written as themselves.
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        // U+0001 then "2" is written "\x1\x32", since "\x12" would read back as one character.
        if (escapeNextIfDigit && hexValue(c) >= 0) {
            appendHexEscape(out, c);
            continue;
        }
        escapeNextIfDigit = false;
        if (c == 0) {
            out += "\\0";
            escapeNextIfDigit = true;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
            continue;
        }
        // Control characters with a one-letter escape use it ("\n"); the rest become hex.
        if (c < 0x20) {
            bool named = false;
            for (const Escape &e : kEscapes) {
                if (e.value == c) {
                    out += '\\';
                    out += e.letter;
                    named = true;
                    break;
                }
            }
            if (!named) {
                appendHexEscape(out, c);
                escapeNextIfDigit = true;
            }
            continue;
        }
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        // A valid surrogate pair is written as its four UTF-8 bytes.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += QStringView(text).sliced(i, 2).toUtf8();
            ++i;
            continue;
        }
        if (isKeptByte(c)) {
            // A run of kept bytes goes out as those bytes, unless together they would read
            // as a character: then each is written as its escape.
            qsizetype end = i;
            QByteArray run;
            while (end < text.size() && isKeptByte(text[end].unicode())) {
                run += char(text[end].unicode() - kKeptByteBase);
                ++end;
            }
            // The raw bytes are kept only if decoding them gives the same kept bytes. The kept
            // bytes of 0xC3 0xA9 would decode as one character, so they are written "\xdcc3\xdca9"
            // instead.
            if (fileNameFromLocal(run) == QStringView(text).sliced(i, end - i)) {
                out += run;
            } else {
                for (qsizetype k = i; k < end; ++k)
                    appendHexEscape(out, text[k].unicode());
                escapeNextIfDigit = true;
            }
            // The loop's ++i then moves past the last character of the run.
            i = end - 1;
            continue;
        }
        if (QChar::isSurrogate(c)) {
            // Half a character, which UTF-8 cannot hold.
            appendHexEscape(out, c);
            escapeNextIfDigit = true;
            continue;
        }
        // Any other character of the Basic Multilingual Plane is written as UTF-8.
        out += QStringView(text).sliced(i, 1).toUtf8();
    }
    // An unquoted value would lose leading and trailing spaces on reading, so such a value is
    // quoted. A leading or trailing tab is written as "\t" and needs no quotes.
    if (needsQuotes || (!out.isEmpty() && (out.front() == ' ' || out.back() == ' '))) {
        out.prepend('"');
        out += '"';
    }
    return out;
}

} // namespace tunora
