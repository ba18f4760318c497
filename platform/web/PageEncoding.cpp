/*
 * Maps the labels web pages give for their character encoding onto one entry of a fixed table, and
 * turns bytes into text with that entry. forLabel trims and lower-cases a label and searches the
 * labels of every family. For a family decoded by a named Qt converter, it also checks that the
 * converter can be built before it returns the family's kind and standard name. decode handles
 * UTF-8, both UTF-16 byte orders, windows-1252, x-user-defined and replacement itself. Any other
 * kind finds its family again by name and uses the converter the table gives, which can differ
 * from that name, as GBK does with gb18030.
 */
#include "platform/web/PageEncoding.h"

#include "platform/ansi/Ansi.h"

#include <QStringDecoder>

#include <array>
#include <string_view>

namespace tunora {

namespace {

struct Family
{
    // Kind::Other sends decode to the named converter. Every other kind has its own branch in
    // decode and a null decoder.
    PageEncoding::Kind kind;
    const char *name;    // as the encoding standard writes it
    // forLabel rejects a label whose non-null converter this Qt cannot build.
    const char *decoder; // the converter that decodes it here
    // The size is set by the largest family, windows-1252, with 17 labels. Shorter lists are
    // padded with empty views, which never match because forLabel rejects an empty label before it
    // searches.
    std::array<std::string_view, 17> labels;
};

using K = PageEncoding::Kind;

// Every label of the encoding standard browsers follow, by the encoding it names.
constexpr Family kFamilies[] = {
    {K::Utf8,
     "UTF-8",
     nullptr,
     {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"}},
    {K::Other, "IBM866", "IBM866", {"866", "cp866", "csibm866", "ibm866"}},
    {K::Other,
     "ISO-8859-2",
     "ISO-8859-2",
     {"csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2",
      "iso_8859-2:1987", "l2", "latin2"}},
    {K::Other,
     "ISO-8859-3",
     "ISO-8859-3",
     {"csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3",
      "iso_8859-3:1988", "l3", "latin3"}},
    {K::Other,
     "ISO-8859-4",
     "ISO-8859-4",
     {"csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4",
      "iso_8859-4:1988", "l4", "latin4"}},
    {K::Other,
     "ISO-8859-5",
     "ISO-8859-5",
     {"csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595",
      "iso_8859-5", "iso_8859-5:1988"}},
    {K::Other,
     "ISO-8859-6",
     "ISO-8859-6",
     {"arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114",
      "iso-8859-6", "iso-8859-6-e", "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596",
      "iso_8859-6", "iso_8859-6:1987"}},
    {K::Other,
     "ISO-8859-7",
     "ISO-8859-7",
     {"csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126",
      "iso8859-7", "iso88597", "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"}},
    {K::Other,
     "ISO-8859-8",
     "ISO-8859-8",
     {"csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8", "iso-8859-8-e", "iso-ir-138",
      "iso8859-8", "iso88598", "iso_8859-8", "iso_8859-8:1988", "visual"}},
    {K::Other, "ISO-8859-8-I", "ISO-8859-8", {"csiso88598i", "iso-8859-8-i", "logical"}},
    {K::Other,
     "ISO-8859-10",
     "ISO-8859-10",
     {"csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6"}},
    {K::Other, "ISO-8859-13", "ISO-8859-13", {"iso-8859-13", "iso8859-13", "iso885913"}},
    {K::Other, "ISO-8859-14", "ISO-8859-14", {"iso-8859-14", "iso8859-14", "iso885914"}},
    {K::Other,
     "ISO-8859-15",
     "ISO-8859-15",
     {"csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"}},
    {K::Other, "ISO-8859-16", "ISO-8859-16", {"iso-8859-16"}},
    {K::Other, "KOI8-R", "KOI8-R", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"}},
    {K::Other, "KOI8-U", "KOI8-U", {"koi8-ru", "koi8-u"}},
    {K::Other, "macintosh", "macintosh", {"csmacintosh", "mac", "macintosh", "x-mac-roman"}},
    {K::Other,
     "windows-874",
     "windows-874",
     {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"}},
    {K::Other, "windows-1250", "windows-1250", {"cp1250", "windows-1250", "x-cp1250"}},
    {K::Other, "windows-1251", "windows-1251", {"cp1251", "windows-1251", "x-cp1251"}},
    {K::Windows1252,
     "windows-1252",
     nullptr,
     {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1",
      "iso-ir-100", "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1",
      "us-ascii", "windows-1252", "x-cp1252"}},
    {K::Other, "windows-1253", "windows-1253", {"cp1253", "windows-1253", "x-cp1253"}},
    {K::Other,
     "windows-1254",
     "windows-1254",
     {"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599", "iso_8859-9",
      "iso_8859-9:1989", "l5", "latin5", "windows-1254", "x-cp1254"}},
    {K::Other, "windows-1255", "windows-1255", {"cp1255", "windows-1255", "x-cp1255"}},
    {K::Other, "windows-1256", "windows-1256", {"cp1256", "windows-1256", "x-cp1256"}},
    {K::Other, "windows-1257", "windows-1257", {"cp1257", "windows-1257", "x-cp1257"}},
    {K::Other, "windows-1258", "windows-1258", {"cp1258", "windows-1258", "x-cp1258"}},
    {K::Other, "x-mac-cyrillic", "x-mac-cyrillic", {"x-mac-cyrillic", "x-mac-ukrainian"}},
    {K::Other,
     "GBK",
     "gb18030",
     {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk",
      "iso-ir-58", "x-gbk"}},
    {K::Other, "gb18030", "gb18030", {"gb18030"}},
    {K::Other, "Big5", "Big5-HKSCS", {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"}},
    {K::Other, "EUC-JP", "EUC-JP", {"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"}},
    {K::Other, "ISO-2022-JP", "ISO-2022-JP", {"csiso2022jp", "iso-2022-jp"}},
    {K::Other,
     "Shift_JIS",
     "windows-31j",
     {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j",
      "x-sjis"}},
    {K::Other,
     "EUC-KR",
     "windows-949",
     {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987",
      "ks_c_5601-1989", "ksc5601", "ksc_5601", "windows-949"}},
    {K::Replacement,
     "replacement",
     nullptr,
     {"csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr", "replacement"}},
    {K::Utf16BE, "UTF-16BE", nullptr, {"unicodefffe", "utf-16be"}},
    {K::Utf16LE,
     "UTF-16LE",
     nullptr,
     {"csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"}},
    {K::UserDefined, "x-user-defined", nullptr, {"x-user-defined"}},
};

// Searches by standard name, not by label, so "ISO-8859-8-I" and "ISO-8859-8" stay apart although
// both use the same converter. Returns null for a name that is not in the table.
const Family *familyOf(const char *name)
{
    for (const Family &family : kFamilies)
        if (std::string_view(family.name) == name)
            return &family;
    return nullptr;
}

bool isLabelBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

} // namespace

std::optional<PageEncoding> PageEncoding::forLabel(QByteArrayView label)
{
    // Blanks are stripped only at the two ends. A blank inside, as in "latin 1", stays and makes
    // the lookup fail.
    while (!label.isEmpty() && isLabelBlank(label.front()))
        label = label.sliced(1);
    while (!label.isEmpty() && isLabelBlank(label.back()))
        label.chop(1);
    // The longest label has 19 characters.
    if (label.isEmpty() || label.size() > 24)
        return std::nullopt;
    // wanted views into lower, so lower must outlive the search below.
    const QByteArray lower = label.toByteArray().toLower();
    const std::string_view wanted(lower.constData(), size_t(lower.size()));
    // The first equal label wins. Example: "  Latin1\n" trims to "Latin1", lowers to "latin1" and
    // is found among the windows-1252 labels, giving Kind::Windows1252 named "windows-1252".
    for (const Family &family : kFamilies) {
        for (const std::string_view known : family.labels) {
            if (known != wanted)
                continue;
            // A family whose converter this Qt build lacks is treated as unknown, so a returned
            // Other encoding had a working converter at lookup time.
            if (family.decoder && !QStringDecoder(family.decoder).isValid())
                return std::nullopt;
            // The name is a string literal from the table, which lives for the whole program, so
            // the PageEncoding can keep the bare pointer.
            return PageEncoding(family.kind, family.name);
        }
    }
    return std::nullopt;
}

// Each special kind returns from the switch. Only Kind::Other falls through to the converter
// lookup after it.
QString PageEncoding::decode(QByteArrayView bytes) const
{
    switch (m_kind) {
    case Kind::Utf8:
        return QString::fromUtf8(bytes);
    case Kind::Utf16LE:
        // The byte order comes from the kind alone. The label "utf-16" maps to Utf16LE in the
        // table.
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes);
    case Kind::Utf16BE:
        return QStringDecoder(QStringConverter::Utf16BE).decode(bytes);
    case Kind::Windows1252:
        return ansiToString(bytes);
    case Kind::UserDefined: {
        // There is one character per byte, so the text is sized to the byte count and the loop
        // fills every position.
        QString text(bytes.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            // ASCII bytes keep their value. Bytes 0x80 to 0xFF land on U+F780 to U+F7FF: 0x80
            // gives 0xF780 + 0 and 0xFF gives 0xF780 + 0x7F = U+F7FF.
            text[i] = QChar(byte < 0x80 ? char16_t(byte) : char16_t(0xF780 + byte - 0x80));
        }
        return text;
    }
    case Kind::Replacement:
        // Any non-empty input, whatever its length, becomes exactly one U+FFFD. Empty input gives
        // an empty string.
        return bytes.isEmpty() ? QString() : QString(QChar(QChar::ReplacementCharacter));
    case Kind::Other:
        break;
    }
    // The table is searched by the stored name to find the converter, so "Shift_JIS" decodes with
    // "windows-31j" and "EUC-KR" with "windows-949". A name missing from the table is tried as a
    // converter name itself.
    const Family *family = familyOf(m_name);
    QStringDecoder decoder(family ? family->decoder : m_name);
    // When no converter can be built, the bytes are read as UTF-8 instead.
    return decoder.isValid() ? decoder.decode(bytes) : QString::fromUtf8(bytes);
}

} // namespace tunora
