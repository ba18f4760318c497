#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tunora {

// A character encoding as web pages name it, with the labels and the decoders browsers use:
// "iso-8859-1", "latin1" and "us-ascii" all name Windows-1252, "iso-8859-9" names
// Windows-1254, "utf-16" without a byte-order mark is little-endian, and the 7-bit
// encodings that can hide markup in plain letters decode to a single U+FFFD.
class PageEncoding
{
public:
    enum class Kind
    {
        Utf8,
        Utf16LE,
        Utf16BE,
        Windows1252,
        UserDefined,
        Replacement,
        Other
    };

    // The encoding a label names (blanks around it and letter case do not count); nothing for
    // a label browsers do not know or that this system cannot decode.
    static std::optional<PageEncoding> forLabel(QByteArrayView label);
    static PageEncoding utf8() { return PageEncoding(Kind::Utf8, "UTF-8"); }
    static PageEncoding windows1252() { return PageEncoding(Kind::Windows1252, "windows-1252"); }

    Kind kind() const { return m_kind; }
    // The encoding's name as the encoding standard writes it ("windows-1252").
    QByteArray name() const { return m_name; }
    // The bytes as text; bytes that are no character of the encoding give U+FFFD.
    QString decode(QByteArrayView bytes) const;

private:
    PageEncoding(Kind kind, const char *name) : m_kind(kind), m_name(name) {}

    Kind m_kind;
    const char *m_name;
};

} // namespace tunora
