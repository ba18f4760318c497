#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tunora {

// A settings file as its lines. Setting a value changes one line, or adds one (and, for a
// new section, its header); every other byte stays as it was: comments, blank lines, lines
// that are no setting, unknown keys, bytes that are not UTF-8, a byte-order mark, CR LF or
// LF line ends.
//
// Lines end at CR LF, LF or CR. A line is a section header ("[name]", "[General]" for keys
// outside any section), a comment (";" or "#" first), or "key=value"; any other line is
// kept and means nothing. Sections may repeat. Of several lines that name one key the one
// earlier versions of the program read is taken: a key in a section beats the same key
// written under [General] as "section\key", and the later line of one section beats the
// earlier.
class IniDocument
{
public:
    explicit IniDocument(QByteArray bytes = QByteArray());

    const QByteArray &bytes() const { return m_bytes; }

    // The value the file gives `key` of `section`, or nullopt when it gives none.
    std::optional<QString> value(const QString &section, const QString &key) const;

    // Makes the file give `value` to `key` of `section`: the line that gave the key its value
    // is rewritten (its key, the blanks after its "=" and a comment after the value kept);
    // a key without one gets a new line after the last key line of the section's last
    // block, or a new section at the end. False when the file already gave that value:
    // nothing changed.
    bool setValue(const QString &section, const QString &key, const QString &value);

private:
    struct Line
    {
        qsizetype start = 0;
        qsizetype end = 0;  // where the line's end (CR, LF or CR LF) begins
        qsizetype next = 0; // where the next line begins
    };
    struct Entry
    {
        qsizetype line = 0;
        QString path;       // section and key as one name: "Buttons/cmdShowOptionsTop"
        QString sectionKey; // "" for [General], else the section's name and "/"
        qsizetype valueStart = 0;
    };
    struct Block
    {
        qsizetype header = -1; // -1: the lines before the first header
        QString sectionKey;
        qsizetype lastEntry = -1;
    };

    void parse();
    const Entry *find(const QString &path) const;
    QByteArray lineEnd(qsizetype line) const;

    QByteArray m_bytes;
    std::vector<Line> m_lines;
    std::vector<Entry> m_entries;
    std::vector<Block> m_blocks;
};

} // namespace tunora
