#include "platform/web/AnswerText.h"

#include "platform/ansi/Ansi.h"
#include "platform/web/PageEncoding.h"

#include <QList>

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string_view>

namespace tunora {

namespace {

// libxml2 reads the page from memory with these options: recovering from every fault as
// browsers do, never touching the network, no error text on the terminal, and no internal
// charset switch (the text it gets is already decoded). Its default limits stay on: no
// HTML_PARSE_HUGE.
constexpr int kParseOptions = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                              HTML_PARSE_NOWARNING | HTML_PARSE_IGNORE_ENC;

// Browsers look for a <meta> charset in the first 1024 bytes only.
constexpr qsizetype kPrescanBytes = 1024;

// Stands where a NUL or a bogus comment was: no character of a tag name, never shown.
constexpr char16_t kNothing = 0xFEFF;

void initLibxml()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isNamed(const char *name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), std::string_view(name)) != names.end();
}

// Elements whose content a browser does not show.
bool isHidden(const char *name)
{
    return isNamed(name, {"script", "style", "head", "title", "template", "noscript"});
}

// Elements that start a line of their own.
bool isBlock(const char *name)
{
    return isNamed(name, {"address", "article",   "aside",  "blockquote", "body",       "br",
                          "caption", "center",    "dd",     "details",    "dialog",     "dir",
                          "div",     "dl",        "dt",     "fieldset",   "figcaption", "figure",
                          "footer",  "form",      "h1",     "h2",         "h3",         "h4",
                          "h5",      "h6",        "header", "hgroup",     "hr",         "legend",
                          "li",      "listing",   "main",   "menu",       "nav",        "ol",
                          "p",       "plaintext", "pre",    "section",    "summary",    "table",
                          "tr",      "ul",        "xmp"});
}

// Cells stand side by side.
bool isCell(const char *name)
{
    return isNamed(name, {"td", "th"});
}

// The charset parameter of a Content-Type value, quotes taken off.
QByteArray charsetParameter(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        const qsizetype eq = part.indexOf('=');
        if (eq < 0 || part.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return QByteArray();
}

// The charset a <meta http-equiv="Content-Type" content="..."> names in its content.
QByteArray charsetOfContent(QByteArrayView content)
{
    const QByteArray lower = content.toByteArray().toLower();
    qsizetype at = 0;
    while ((at = lower.indexOf("charset", at)) >= 0) {
        qsizetype i = at + 7;
        while (i < lower.size() && isSpace(QChar(lower[i])))
            ++i;
        if (i >= lower.size() || lower[i] != '=') {
            at = i;
            continue;
        }
        ++i;
        while (i < lower.size() && isSpace(QChar(lower[i])))
            ++i;
        if (i >= lower.size())
            return QByteArray();
        const char quote = lower[i];
        if (quote == '"' || quote == '\'') {
            const qsizetype end = lower.indexOf(quote, i + 1);
            return end < 0 ? QByteArray() : content.sliced(i + 1, end - i - 1).toByteArray();
        }
        qsizetype end = i;
        while (end < lower.size() && !isSpace(QChar(lower[end])) && lower[end] != ';')
            ++end;
        return content.sliced(i, end - i).toByteArray();
    }
    return QByteArray();
}

struct Prescan
{
    xmlParserCtxtPtr context = nullptr;
    std::optional<PageEncoding> found;
};

// The first <meta> that names an encoding browsers know decides.
void metaSeen(void *data, const xmlChar *name, const xmlChar **attributes)
{
    auto *scan = static_cast<Prescan *>(data);
    if (scan->found || std::strcmp(reinterpret_cast<const char *>(name), "meta") != 0 ||
        !attributes)
        return;
    QByteArray charset;
    QByteArray content;
    bool contentType = false;
    for (const xmlChar **at = attributes; at[0]; at += 2) {
        const QByteArray key = QByteArray(reinterpret_cast<const char *>(at[0])).toLower();
        const QByteArray value(at[1] ? reinterpret_cast<const char *>(at[1]) : "");
        if (key == "charset" && charset.isNull())
            charset = value;
        else if (key == "content" && content.isNull())
            content = value;
        else if (key == "http-equiv")
            contentType = contentType || value.trimmed().toLower() == "content-type";
    }
    if (charset.isNull() && contentType)
        charset = charsetOfContent(content);
    std::optional<PageEncoding> encoding = PageEncoding::forLabel(charset);
    if (!encoding)
        return;
    // A page that says it is UTF-16 in ASCII letters is not.
    if (encoding->kind() == PageEncoding::Kind::Utf16LE ||
        encoding->kind() == PageEncoding::Kind::Utf16BE)
        encoding = PageEncoding::utf8();
    else if (encoding->kind() == PageEncoding::Kind::UserDefined)
        encoding = PageEncoding::windows1252();
    scan->found = encoding;
    xmlStopParser(scan->context);
}

std::optional<PageEncoding> metaEncoding(QByteArrayView bytes)
{
    const QByteArrayView start = bytes.first(std::min(bytes.size(), kPrescanBytes));
    if (start.isEmpty())
        return std::nullopt;
    initLibxml();
    Prescan scan;
    htmlParserCtxtPtr context = htmlCreateMemoryParserCtxt(start.data(), int(start.size()));
    if (!context)
        return std::nullopt;
    std::memset(context->sax, 0, sizeof(*context->sax));
    context->sax->startElement = metaSeen;
    context->userData = &scan;
    scan.context = context;
    htmlCtxtUseOptions(context, kParseOptions);
    // Every byte stands for itself: the labels are ASCII whatever the encoding.
    xmlSwitchEncoding(context, XML_CHAR_ENCODING_8859_1);
    htmlParseDocument(context);
    htmlFreeParserCtxt(context);
    return scan.found;
}

// A UTF-8 sequence cut short by the end of the bytes: where it starts, else the size.
qsizetype cutSequenceStart(QByteArrayView bytes)
{
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? bytes.size() - back : bytes.size();
    }
    return bytes.size();
}

// The page's text: a byte-order mark decides first, then the type's charset, then for HTML
// the charset its own <meta> names; failing all, UTF-8 when the bytes are UTF-8 (a last
// character cut by a size limit allowed) and Windows-1252 when they are not.
QString decoded(QByteArrayView body, const QByteArray &contentType, bool html)
{
    if (body.startsWith("\xEF\xBB\xBF"))
        return PageEncoding::utf8().decode(body.sliced(3));
    if (body.startsWith("\xFF\xFE"))
        return PageEncoding::forLabel("utf-16le")->decode(body.sliced(2));
    if (body.startsWith("\xFE\xFF"))
        return PageEncoding::forLabel("utf-16be")->decode(body.sliced(2));
    std::optional<PageEncoding> encoding = PageEncoding::forLabel(charsetParameter(contentType));
    if (!encoding && html)
        encoding = metaEncoding(body);
    if (!encoding) {
        const QByteArrayView whole = body.first(cutSequenceStart(body));
        encoding = whole.isValidUtf8() ? PageEncoding::utf8() : PageEncoding::windows1252();
    }
    if (encoding->kind() == PageEncoding::Kind::Utf8)
        body = body.first(cutSequenceStart(body));
    return encoding->decode(body);
}

// The character a numeric reference stands for in a browser: the numbers 128 to 159 as
// Windows-1252 has them, U+FFFD for what is no character.
char32_t referencedCharacter(char32_t code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0xFFFD;
    if (code >= 0x80 && code <= 0x9F) {
        const char byte = char(code);
        return ansiToString(QByteArrayView(&byte, 1)).at(0).unicode();
    }
    return code;
}

// The names a browser also takes without their ";" ("&amp", "&copy2024").
constexpr std::array<std::string_view, 106> kNamesWithoutSemicolon = {
    "AElig",  "AMP",    "Aacute", "Acirc",  "Agrave", "Aring",  "Atilde", "Auml",   "COPY",
    "Ccedil", "ETH",    "Eacute", "Ecirc",  "Egrave", "Euml",   "GT",     "Iacute", "Icirc",
    "Igrave", "Iuml",   "LT",     "Ntilde", "Oacute", "Ocirc",  "Ograve", "Oslash", "Otilde",
    "Ouml",   "QUOT",   "REG",    "THORN",  "Uacute", "Ucirc",  "Ugrave", "Uuml",   "Yacute",
    "aacute", "acirc",  "acute",  "aelig",  "agrave", "amp",    "aring",  "atilde", "auml",
    "brvbar", "ccedil", "cedil",  "cent",   "copy",   "curren", "deg",    "divide", "eacute",
    "ecirc",  "egrave", "eth",    "euml",   "frac12", "frac14", "frac34", "gt",     "iacute",
    "icirc",  "iexcl",  "igrave", "iquest", "iuml",   "laquo",  "lt",     "macr",   "micro",
    "middot", "nbsp",   "not",    "ntilde", "oacute", "ocirc",  "ograve", "ordf",   "ordm",
    "oslash", "otilde", "ouml",   "para",   "plusmn", "pound",  "quot",   "raquo",  "reg",
    "sect",   "shy",    "sup1",   "sup2",   "sup3",   "szlig",  "thorn",  "times",  "uacute",
    "ucirc",  "ugrave", "uml",    "uuml",   "yacute", "yen",    "yuml"};
constexpr std::size_t kLongestNameWithoutSemicolon = 6;

// The character a named reference stands for: the names libxml2's HTML parser knows, and
// the capital forms browsers know of "&amp;", "&copy;", "&gt;", "&lt;", "&quot;", "&reg;".
std::optional<char32_t> namedCharacter(std::string_view name)
{
    static constexpr std::pair<std::string_view, char32_t> kCapitals[] = {
        {"AMP", U'&'}, {"COPY", U'\u00A9'}, {"GT", U'>'},
        {"LT", U'<'},  {"QUOT", U'"'},      {"REG", U'\u00AE'}};
    for (const auto &[capital, value] : kCapitals)
        if (name == capital)
            return value;
    const std::string zeroEnded(name);
    if (const htmlEntityDesc *entity =
            htmlEntityLookup(reinterpret_cast<const xmlChar *>(zeroEnded.c_str())))
        return char32_t(entity->value);
    return std::nullopt;
}

void appendReference(QString &out, char32_t code)
{
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    out += u"&#x";
    int shift = 20;
    while (shift > 0 && ((code >> shift) & 0xF) == 0)
        shift -= 4;
    for (; shift >= 0; shift -= 4)
        out += QChar(kHex[(code >> shift) & 0xF]);
    out += u';';
}

// The reference at `at` ("&..."), written for the parser as the hexadecimal reference of
// the character a browser reads there, or a bare "&" as "&#x26;": the parser never meets a
// reference it could read otherwise. Returns where the text goes on.
qsizetype rewriteReference(QStringView s, qsizetype at, QString &out)
{
    const qsizetype n = s.size();
    qsizetype i = at + 1;
    if (i < n && s[i] == u'#') {
        ++i;
        const bool hex = i < n && (s[i] == u'x' || s[i] == u'X');
        if (hex)
            ++i;
        const qsizetype digits = i;
        char32_t code = 0;
        while (i < n && (hex ? isHexDigit(s[i]) : isAsciiDigit(s[i]))) {
            const QChar c = s[i];
            const int digit = isAsciiDigit(c) ? c.unicode() - '0' : (c.unicode() | 0x20) - 'a' + 10;
            // Past the last character every value reads the same: no character.
            code = std::min<char32_t>(code * (hex ? 16 : 10) + digit, 0x110000);
            ++i;
        }
        if (i > digits) {
            if (i < n && s[i] == u';')
                ++i;
            appendReference(out, referencedCharacter(code));
            return i;
        }
    } else {
        std::string name;
        while (i < n && name.size() < 40 && (isAsciiLetter(s[i]) || isAsciiDigit(s[i])))
            name += char(s[i++].unicode());
        if (!name.empty() && i < n && s[i] == u';') {
            if (const std::optional<char32_t> code = namedCharacter(name)) {
                appendReference(out, *code);
                return i + 1;
            }
        }
        for (std::size_t length = std::min(name.size(), kLongestNameWithoutSemicolon); length >= 2;
             --length) {
            const std::string_view prefix = std::string_view(name).substr(0, length);
            if (std::find(kNamesWithoutSemicolon.begin(), kNamesWithoutSemicolon.end(), prefix) !=
                kNamesWithoutSemicolon.end()) {
                appendReference(out, *namedCharacter(prefix));
                return at + 1 + qsizetype(length);
            }
        }
    }
    appendReference(out, U'&');
    return at + 1;
}

// Where a character next stands from a place on, remembered while the places grow, so that
// a page of many openings without their end is still read in one pass.
class NextOf
{
public:
    NextOf(QStringView s, QChar c) : m_s(s), m_c(c) {}
    qsizetype from(qsizetype at)
    {
        if (m_known && (m_found < 0 || m_found >= at) && at >= m_searchedFrom)
            return m_found;
        m_found = m_s.indexOf(m_c, at);
        m_searchedFrom = at;
        m_known = true;
        return m_found;
    }

private:
    QStringView m_s;
    QChar m_c;
    bool m_known = false;
    qsizetype m_searchedFrom = 0;
    qsizetype m_found = -1;
};

// The page as libxml2 is to read it, changed only where its HTML parser reads otherwise
// than browsers do; nothing changed here can make or unmake the end of a script or style.
QString forParser(QStringView s)
{
    QString out;
    out.reserve(s.size() + s.size() / 4);
    const qsizetype n = s.size();
    NextOf nextOpen(s, u'<');
    NextOf nextClose(s, u'>');
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == u'&') {
            i = rewriteReference(s, i, out);
            continue;
        }
        if (c == u'\0') {
            out += QChar(kNothing);
            ++i;
            continue;
        }
        if (c == u'\f') {
            out += u' ';
            ++i;
            continue;
        }
        if (c != u'<') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 >= n || (s[i + 1] == u'/' && i + 2 >= n)) {
            appendReference(out, U'<');
            ++i;
            continue;
        }
        const QStringView rest = s.sliced(i);
        const QChar next = s[i + 1];
        // A "<" that opens no tag is text to browsers; libxml2 takes some as tags ("<é")
        // or puts them outside the page.
        if (!isAsciiLetter(next) && next != u'!' && next != u'/' && next != u'?') {
            appendReference(out, U'<');
            ++i;
            continue;
        }
        if (rest.startsWith(u"<!-->") || rest.startsWith(u"<!--->")) {
            // Empty comments, which libxml2 would run on to the next "-->".
            out += u"<!---->";
            i += rest.startsWith(u"<!-->") ? 5 : 6;
            continue;
        }
        const bool bogus = (next == u'!' && !rest.startsWith(u"<!--")) || next == u'?' ||
                           (next == u'/' && i + 2 < n && !isAsciiLetter(s[i + 2]));
        // A bogus comment ("<!x>", "<?x>", "</ x>") ends at the first ">"; it is taken out
        // only when nothing in it could be a tag of its own.
        const qsizetype close = bogus ? nextClose.from(i + 2) : -1;
        const qsizetype end = close < 0 ? n : close + 1;
        const qsizetype open = bogus ? nextOpen.from(i + 1) : 0;
        if (!bogus || (open >= 0 && open < end)) {
            out += c;
            ++i;
            continue;
        }
        out += QChar(kNothing);
        i = end;
    }
    return out;
}

// Builds the shown text: runs of blanks become one blank, line ends come only from
// blocks, and no line begins or ends with a blank.
class TextOut
{
public:
    void character(QChar c)
    {
        // A no-break space shows as a blank.
        if (isSpace(c) || c.unicode() == 0xA0) {
            m_space = !m_text.isEmpty() && !m_text.endsWith(u'\n');
            return;
        }
        // Control characters (a NUL among them) and byte-order marks are not text.
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0) ||
            c.unicode() == kNothing)
            return;
        if (m_space)
            m_text += u' ';
        m_space = false;
        m_text += c;
    }
    void text(QStringView s)
    {
        for (const QChar c : s)
            character(c);
    }
    void lineEnd()
    {
        m_space = false;
        if (!m_text.isEmpty() && !m_text.endsWith(u'\n'))
            m_text += u'\n';
    }
    QString take()
    {
        while (m_text.endsWith(u'\n'))
            m_text.chop(1);
        return m_text;
    }

private:
    QString m_text;
    bool m_space = false;
};

struct Reader
{
    TextOut out;
    int hidden = 0;
};

// An element's start or end: hidden content is counted in and out; a block's edges are line
// ends, a cell's are blanks.
void elementEdge(Reader &reader, const xmlChar *tag, int hiddenStep)
{
    const char *name = reinterpret_cast<const char *>(tag);
    if (isHidden(name))
        reader.hidden = std::max(0, reader.hidden + hiddenStep);
    else if (reader.hidden > 0)
        return;
    else if (isBlock(name))
        reader.out.lineEnd();
    else if (isCell(name))
        reader.out.character(u' ');
}

void elementStarts(void *data, const xmlChar *name, const xmlChar **)
{
    elementEdge(*static_cast<Reader *>(data), name, 1);
}

void elementEnds(void *data, const xmlChar *name)
{
    elementEdge(*static_cast<Reader *>(data), name, -1);
}

void characters(void *data, const xmlChar *text, int length)
{
    auto *reader = static_cast<Reader *>(data);
    if (reader->hidden == 0)
        reader->out.text(QString::fromUtf8(reinterpret_cast<const char *>(text), length));
}

QString htmlText(QStringView page)
{
    QByteArray bytes = forParser(page).toUtf8();
    if (bytes.isEmpty())
        return QString();
    if (bytes.size() > INT_MAX)
        bytes.truncate(INT_MAX);
    initLibxml();
    Reader reader;
    htmlParserCtxtPtr context = htmlCreateMemoryParserCtxt(bytes.constData(), int(bytes.size()));
    if (!context)
        return QString();
    // Only the text is wanted: no tree is built, and nothing outside the page is loaded.
    std::memset(context->sax, 0, sizeof(*context->sax));
    context->sax->startElement = elementStarts;
    context->sax->endElement = elementEnds;
    context->sax->characters = characters;
    context->sax->ignorableWhitespace = characters;
    context->userData = &reader;
    htmlCtxtUseOptions(context, kParseOptions);
    xmlSwitchEncoding(context, XML_CHAR_ENCODING_UTF8);
    htmlParseDocument(context);
    htmlFreeParserCtxt(context);
    return reader.out.take();
}

QString plainText(QStringView s)
{
    TextOut out;
    for (const QChar c : s) {
        if (c == u'\n')
            out.lineEnd();
        else
            out.character(c);
    }
    return out.take();
}

} // namespace

QString answerText(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray type = contentType.toLower();
    // No type given: a page that starts like HTML is read as HTML.
    const QByteArray start = body.left(256).trimmed().toLower();
    const bool html =
        type.contains("html") ||
        (type.isEmpty() && (start.startsWith("<!doctype html") || start.startsWith("<html")));
    const QString text = decoded(body, contentType, html);
    return html ? htmlText(text) : plainText(text);
}

} // namespace tunora
