#include "platform/web/AnswerText.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <string_view>

namespace tunora {

namespace {

QString decoded(const QByteArray &body, const QByteArray &contentType, bool html)
{
    const qsizetype at = contentType.toLower().indexOf("charset=");
    if (at >= 0) {
        QByteArray charset = contentType.mid(at + 8);
        if (const qsizetype end = charset.indexOf(';'); end >= 0)
            charset.truncate(end);
        charset = charset.trimmed();
        if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2)
            charset = charset.mid(1, charset.size() - 2);
        QStringDecoder decoder(charset.constData());
        if (!charset.isEmpty() && decoder.isValid())
            return decoder.decode(body);
    }
    if (html) {
        if (const auto encoding = QStringConverter::encodingForHtml(body))
            return QStringDecoder(*encoding).decode(body);
    }
    return QString::fromUtf8(body);
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u':' || c == u'_';
}

// Elements whose content is not text a browser shows.
bool isHidden(QStringView name)
{
    static constexpr std::array<std::u16string_view, 6> names = {
        u"script", u"style", u"head", u"title", u"template", u"noscript"};
    for (const auto n : names)
        if (name.compare(QStringView(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Elements that start a line of their own.
bool isBlock(QStringView name)
{
    static constexpr std::array<std::u16string_view, 24> names = {
        u"br", u"p",   u"div",   u"tr",   u"li",         u"ul",      u"ol",      u"dl",
        u"dt", u"dd",  u"h1",    u"h2",   u"h3",         u"h4",      u"h5",      u"h6",
        u"hr", u"pre", u"table", u"form", u"blockquote", u"section", u"article", u"body"};
    for (const auto n : names)
        if (name.compare(QStringView(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

struct Entity
{
    std::u16string_view name;
    char16_t value;
};

// The references an answer page is likely to use; any other stays as written.
constexpr std::array<Entity, 12> kEntities = {{{u"amp", u'&'},
                                               {u"lt", u'<'},
                                               {u"gt", u'>'},
                                               {u"quot", u'"'},
                                               {u"apos", u'\''},
                                               {u"nbsp", u' '},
                                               {u"copy", u'\u00a9'},
                                               {u"reg", u'\u00ae'},
                                               {u"eacute", u'\u00e9'},
                                               {u"uuml", u'\u00fc'},
                                               {u"ndash", u'\u2013'},
                                               {u"hellip", u'\u2026'}}};

// Builds the shown text: runs of blanks become one blank, line ends come only from
// blocks, and no line begins or ends with a blank.
class TextOut
{
public:
    void character(QChar c)
    {
        if (isSpace(c)) {
            m_space = !m_text.isEmpty() && !m_text.endsWith(u'\n');
            return;
        }
        // Control characters (a NUL among them) and byte-order marks are not text.
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0) ||
            c.unicode() == 0xfeff)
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

// "&...;" at `at`: the character it stands for and the index after it, or nothing.
bool reference(QStringView s, qsizetype at, QString &value, qsizetype &next)
{
    // References are short: only a near ";" ends one.
    const qsizetype semicolon =
        s.sliced(at + 1, std::min<qsizetype>(12, s.size() - at - 1)).indexOf(u';');
    if (semicolon < 0)
        return false;
    const qsizetype end = at + 1 + semicolon;
    const QStringView body = s.sliced(at + 1, end - at - 1);
    if (body.startsWith(u'#')) {
        bool ok = false;
        const uint code = body.size() > 1 && (body[1] == u'x' || body[1] == u'X')
                              ? body.sliced(2).toUInt(&ok, 16)
                              : body.sliced(1).toUInt(&ok, 10);
        if (!ok)
            return false;
        const bool usable = code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        const char32_t c = usable ? char32_t(code) : char32_t(0xFFFD);
        value = QString::fromUcs4(&c, 1);
        next = end + 1;
        return true;
    }
    for (const Entity &e : kEntities) {
        if (body == QStringView(e.name)) {
            value = QChar(e.value);
            next = end + 1;
            return true;
        }
    }
    return false;
}

// Where the next occurrence of a text lies, remembered, so that a page repeating an
// element whose end is far or missing is still read in one pass.
class NextOccurrence
{
public:
    NextOccurrence(QStringView s, QString what) : m_s(s), m_what(std::move(what)) {}
    qsizetype from(qsizetype at)
    {
        if (at < m_searchedFrom || (m_found >= 0 && m_found < at)) {
            m_found = m_s.indexOf(m_what, at, Qt::CaseInsensitive);
            m_searchedFrom = at;
        }
        return m_found;
    }

private:
    QStringView m_s;
    QString m_what;
    qsizetype m_searchedFrom = std::numeric_limits<qsizetype>::max();
    qsizetype m_found = -1;
};

QString htmlText(QStringView s)
{
    TextOut out;
    std::map<QString, NextOccurrence> endTags;
    NextOccurrence bodyStart(s, QStringLiteral("<body"));
    NextOccurrence commentEnd(s, QStringLiteral("-->"));
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c == u'&') {
            QString value;
            qsizetype next = 0;
            if (reference(s, i, value, next)) {
                out.text(value);
                i = next;
                continue;
            }
            out.character(c);
            ++i;
            continue;
        }
        if (c != u'<' || i + 1 >= n) {
            out.character(c);
            ++i;
            continue;
        }
        const QChar after = s[i + 1];
        if (s.sliced(i).startsWith(u"<!--")) {
            const qsizetype end = commentEnd.from(i + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        const bool closing = after == u'/';
        const qsizetype nameStart = i + (closing ? 2 : 1);
        if (!closing && after != u'!' && after != u'?' && !after.isLetter()) {
            // A "<" that opens no tag is text.
            out.character(c);
            ++i;
            continue;
        }
        qsizetype nameEnd = nameStart;
        while (nameEnd < n && isNameChar(s[nameEnd]))
            ++nameEnd;
        const QStringView name = s.sliced(nameStart, nameEnd - nameStart);
        // The tag ends at the first ">" outside quotes.
        qsizetype j = nameEnd;
        QChar quote;
        while (j < n && (s[j] != u'>' || !quote.isNull())) {
            if (quote.isNull() && (s[j] == u'"' || s[j] == u'\''))
                quote = s[j];
            else if (s[j] == quote)
                quote = QChar();
            ++j;
        }
        i = j < n ? j + 1 : n;
        if (isBlock(name) || name.compare(u"td", Qt::CaseInsensitive) == 0 ||
            name.compare(u"th", Qt::CaseInsensitive) == 0) {
            if (isBlock(name))
                out.lineEnd();
            else
                out.character(u' ');
        }
        if (!closing && isHidden(name)) {
            // Its content is skipped up to its own end tag.
            const QString lower = name.toString().toLower();
            auto found = endTags.find(lower);
            if (found == endTags.end())
                found =
                    endTags.emplace(lower, NextOccurrence(s, QStringLiteral("</") + lower)).first;
            const qsizetype end = found->second.from(i);
            if (end < 0) {
                // A head that is never closed ends where the body starts.
                const qsizetype body = lower == u"head" ? bodyStart.from(i) : -1;
                i = body < 0 ? n : body;
            } else {
                i = end;
            }
        }
    }
    return out.take();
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
