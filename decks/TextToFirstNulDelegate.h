#pragma once

#include <QStyledItemDelegate>

// Draws a cell's text as every list of the program shows it: up to its first NUL, as a list
// control that ends text at NUL does (tag fields padded with NUL bytes show their text, not a
// run of replacement glyphs), and a file name's bytes that are not UTF-8 each as its
// Windows-1252 character (platform/files' displayFileName), not as boxes. The item's text
// itself is left whole: it still names the file by its bytes.
class TextToFirstNulDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &locale) const override;
};
