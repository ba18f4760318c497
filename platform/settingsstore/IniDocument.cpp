/*
 * Reads settings-file bytes into line spans, key entries and section blocks, then answers lookups
 * by a joined "section/key" path and edits the bytes in place. parse() runs in the constructor and
 * again after every edit, so all stored offsets always refer to the current m_bytes; any change to
 * m_bytes must be followed by parse(). setValue takes one of three paths: it rewrites the value
 * bytes of the entry find() picks, inserts a line into the section's last block, or appends a new
 * section.
 */
#include "platform/settingsstore/IniDocument.h"

#include "platform/settingsstore/IniText.h"

#include <QByteArrayView>
#include <QStringList>

namespace tunora {

namespace {

constexpr QByteArrayView kByteOrderMark = "\xef\xbb\xbf";

bool isSpaceOrTab(char c)
{
    // Only space and tab count as blanks; any other whitespace stays part of the text.
    return c == ' ' || c == '\t';
}

// "a//b/" and "/a/b" name what "a/b" names.
QString settingPath(const QString &section, const QString &key)
{
    // Example: ("Buttons", "a") takes the fast join to "Buttons/a", while ("", "a") goes through
    // the split and becomes "a".
    if (!section.isEmpty() && !key.isEmpty() && !section.contains(u'/') && !key.contains(u'/'))
        return section + u'/' + key;
    return (section + u'/' + key).split(u'/', Qt::SkipEmptyParts).join(u'/');
}

} // namespace

IniDocument::IniDocument(QByteArray bytes) : m_bytes(std::move(bytes))
{
    parse();
}

void IniDocument::parse()
{
    m_lines.clear();
    m_entries.clear();
    m_blocks.clear();
    // Block 0 has header -1 and an empty sectionKey, so keys before any header count as [General].
    m_blocks.push_back(Block{});

    const QByteArrayView all(m_bytes);
    const qsizetype size = all.size();
    // A line stops at the first CR or LF, and CR LF counts as one ending. Example: "a\r\nb" gives
    // {0,1,3} and {3,4,4}. A final line with no ending has next equal to end, and a trailing LF
    // adds no empty line.
    for (qsizetype pos = 0; pos < size;) {
        qsizetype end = pos;
        while (end < size && all[end] != '\n' && all[end] != '\r')
            ++end;
        qsizetype next = end;
        if (next < size)
            next += all[next] == '\r' && next + 1 < size && all[next + 1] == '\n' ? 2 : 1;
        m_lines.push_back(Line{pos, end, next});
        pos = next;
    }

    for (qsizetype index = 0; index < qsizetype(m_lines.size()); ++index) {
        const Line &line = m_lines[size_t(index)];
        qsizetype p = line.start;
        // The byte-order mark is skipped only at the start of the first line and stays in m_bytes.
        if (index == 0 && all.sliced(p, line.end - p).startsWith(kByteOrderMark))
            p += kByteOrderMark.size();
        while (p < line.end && isSpaceOrTab(all[p]))
            ++p;
        if (p == line.end)
            continue;
        const QByteArrayView text = all.sliced(p, line.end - p);
        if (text.front() == '[') {
            qsizetype close = text.indexOf(']');
            // A header without ']' takes the rest of the line as its name.
            if (close < 0)
                close = text.size();
            const QByteArrayView name = text.sliced(1, close - 1).trimmed();
            QString sectionKey;
            // "[General]" maps to the same empty key as lines before any header. "[%General]"
            // drops the '%' and becomes its own section, "General/", in the case written.
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                sectionKey = QString();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                sectionKey = QString::fromLatin1(name.sliced(1)) + u'/';
            else
                sectionKey = iniNameFromBytes(name) + u'/';
            m_blocks.push_back(Block{index, sectionKey, -1});
            continue;
        }
        // The comment test comes after leading blanks, so "  ;x=1" is a comment.
        if (text.front() == ';' || text.front() == '#')
            continue;
        const qsizetype equals = text.indexOf('=');
        // Lines without '=' are not entries and do not move the block's lastEntry.
        if (equals < 0)
            continue;
        Block &block = m_blocks.back();
        // The key ends at the first '=', so a value may itself contain '='; valueStart is the byte
        // right after it.
        m_entries.push_back(Entry{index,
                                  block.sectionKey + iniNameFromBytes(text.first(equals).trimmed()),
                                  block.sectionKey, p + equals + 1});
        // Only the current block is updated, so a repeated section keeps separate blocks.
        block.lastEntry = index;
    }
}

const IniDocument::Entry *IniDocument::find(const QString &path) const
{
    const Entry *found = nullptr;
    for (const Entry &entry : m_entries) {
        // Sections in the order of their names, lines of one section in file order: the
        // last of those gives the value.
        if (entry.path == path && (!found || entry.sectionKey.compare(found->sectionKey) >= 0))
            found = &entry;
    }
    return found;
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    const Entry *entry = find(settingPath(section, key));
    if (!entry)
        return std::nullopt;
    const Line &line = m_lines[size_t(entry->line)];
    // The raw bytes from after '=' to the line end go to iniValueFromBytes to be decoded.
    return iniValueFromBytes(
        QByteArrayView(m_bytes).sliced(entry->valueStart, line.end - entry->valueStart));
}

QByteArray IniDocument::lineEnd(qsizetype line) const
{
    const auto ending = [this](const Line &l) { return m_bytes.sliced(l.end, l.next - l.end); };
    // The line's own ending is used when it has one, else the first ending in the file, else LF.
    // Example: "a=1\r\nb=2" asked for its last line gives CR LF.
    if (line >= 0 && m_lines[size_t(line)].next > m_lines[size_t(line)].end)
        return ending(m_lines[size_t(line)]);
    for (const Line &l : m_lines) {
        if (l.next > l.end)
            return ending(l);
    }
    return QByteArray("\n");
}

bool IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString path = settingPath(section, key);
    // A path that is empty or only slashes is refused with false, like an unchanged value.
    if (path.isEmpty())
        return false;
    const QByteArray valueBytes = iniValueBytes(value);

    if (const Entry *entry = find(path)) {
        const Line &line = m_lines[size_t(entry->line)];
        const QByteArrayView written =
            QByteArrayView(m_bytes).sliced(entry->valueStart, line.end - entry->valueStart);
        // The decoded values are compared, so an equal value written differently is left alone.
        if (iniValueFromBytes(written) == value)
            return false;
        qsizetype from = 0;
        // Blanks after '=' are kept. The end comes from iniValueEnd, and blanks before whatever
        // follows the value are kept too; with nothing following, trailing blanks are replaced.
        while (from < written.size() && isSpaceOrTab(written[from]))
            ++from;
        qsizetype to = iniValueEnd(written);
        if (to < written.size()) {
            while (to > from && isSpaceOrTab(written[to - 1]))
                --to;
        }
        m_bytes.replace(entry->valueStart + from, to - from, valueBytes);
        // Reparsing is needed because the replacement shifts every later offset.
        parse();
        return true;
    }

    // The path splits at its first slash: "a/b/c" gives section "a" and key "b/c".
    const qsizetype slash = path.indexOf(u'/');
    const QString sectionName = slash < 0 ? QString() : path.first(slash);
    const QString keyName = slash < 0 ? path : path.sliced(slash + 1);
    const QString sectionKey = sectionName.isEmpty() ? QString() : sectionName + u'/';
    const QByteArray entryBytes = iniNameBytes(keyName) + '=' + valueBytes;

    const Block *target = nullptr;
    for (const Block &block : m_blocks) {
        // The last block of the section that has a header or a key wins, so block 0 with no keys
        // is never a target.
        if (block.sectionKey == sectionKey && (block.header >= 0 || block.lastEntry >= 0))
            target = &block;
    }
    if (target) {
        // Inserting after the last key line, or after the header when there is none, leaves
        // comments and blanks after the keys where they were.
        const qsizetype after = target->lastEntry >= 0 ? target->lastEntry : target->header;
        const Line &line = m_lines[size_t(after)];
        const QByteArray eol = lineEnd(after);
        QByteArray inserted = entryBytes + eol;
        // When that line has no ending, one is put in front so the new entry starts its own line.
        if (line.next == line.end)
            inserted.prepend(eol);
        m_bytes.insert(line.next, inserted);
        parse();
        return true;
    }

    // The last line's own end: after a lone CR, an LF would join it into one CR LF.
    const QByteArray eol = lineEnd(qsizetype(m_lines.size()) - 1);
    // tail collects any missing line end, the blank separator line, the header and the entry, in
    // that order.
    QByteArray tail;
    if (!m_lines.empty()) {
        const Line &last = m_lines.back();
        if (last.next == last.end)
            tail += eol;
        // A blank line before the new section, as the files have always had.
        if (!QByteArrayView(m_bytes).sliced(last.start, last.end - last.start).trimmed().isEmpty())
            tail += eol;
    }
    QByteArray header = iniNameBytes(sectionName);
    // A section actually named "general" gets '%' in front, so parse reads it back as that section
    // and not as top-level keys.
    if (sectionName.isEmpty())
        header = "General";
    else if (header.compare("general", Qt::CaseInsensitive) == 0)
        header.prepend('%');
    tail += '[' + header + ']' + eol + entryBytes + eol;
    // The new section goes at the very end of the file, after any trailing comments.
    m_bytes += tail;
    parse();
    return true;
}

} // namespace tunora
