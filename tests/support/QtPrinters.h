#pragma once

// GoogleTest prints a value through a PrintTo found beside its type. Without these a failed
// comparison of Qt text shows the bytes of every character ("2-byte object <31-00>");
// with them it shows the text, quoted, with line breaks and other control characters
// escaped so that "a\r\n" and "a\n" look different. Every test program compiles with this
// header included first.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <ostream>

namespace tunora::test {

// Quoted, with the quote, the backslash and every byte below 0x20 or at 0x7f escaped;
// bytes from 0x80 are written as they are (UTF-8 text shows as text) unless escapeHigh.
inline void printQuoted(const QByteArray &bytes, bool escapeHigh, std::ostream &os)
{
    os << '"';
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            os << "\\\"";
            break;
        case '\\':
            os << "\\\\";
            break;
        case '\n':
            os << "\\n";
            break;
        case '\r':
            os << "\\r";
            break;
        case '\t':
            os << "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7f || (escapeHigh && byte >= 0x80)) {
                char code[8];
                std::snprintf(code, sizeof code, "\\x%02X", byte);
                os << code;
            } else {
                os << c;
            }
        }
    }
    os << '"';
}

} // namespace tunora::test

inline void PrintTo(const QString &text, std::ostream *os)
{
    tunora::test::printQuoted(text.toUtf8(), false, *os);
}

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        *os << (i == 0 ? " " : ", ");
        PrintTo(list.at(i), os);
    }
    *os << (list.isEmpty() ? "}" : " }");
}

// Bytes need not be text: everything outside printable ASCII is escaped.
inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    tunora::test::printQuoted(bytes, true, *os);
}
