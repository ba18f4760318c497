#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The text forms of names and values in a settings file. Files written by earlier versions
// of the program (by Qt's INI writer) read as they always did: names with "%XX", "%UXXXX"
// and "\" for "/", values quoted when they hold ";", "," or "=" or begin or end with a space,
// with C-style escapes ("\\", "\"", "\n", "\xNNNN", "\0"), and "@"-forms for values that
// are not plain text. Values typed by hand read as they were typed: a "," is part of the
// text (never a list), a backslash that starts no escape stays a backslash. Bytes that are
// not UTF-8 are kept as LocalFileName keeps them (U+DC80 + byte) and written back as the
// bytes they were.
namespace tunora {

// The section or key name `bytes` stands for ("TUNORA%20Timing%20Events" is
// "TUNORA Timing Events"; "a\b" is "a/b").
QString iniNameFromBytes(QByteArrayView bytes);
// The written form of a section or key name; iniNameFromBytes gives the name back.
QByteArray iniNameBytes(const QString &name);

// Where the value in `bytes` (everything after the "=" up to the line's end) ends: at a ";"
// outside quotes that begins a comment, or at the end.
qsizetype iniValueEnd(QByteArrayView bytes);
// The value written as `bytes` (everything after the "=" up to the line's end, a comment
// included), or nullopt for a value that stands for no value ("@Invalid()", or an
// "@Variant(...)" that is not plain text, which is never decoded).
std::optional<QString> iniValueFromBytes(QByteArrayView bytes);
// The written form of a value: iniValueFromBytes gives `value` back, whatever it holds.
// Qt's own reader reads it as the same text unless it holds kept bytes.
QByteArray iniValueBytes(const QString &value);

} // namespace tunora
