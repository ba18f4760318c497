#pragma once

#include <QStyledItemDelegate>

// Draws a cell's text up to its first NUL, as a list control that ends text at NUL does:
// tag fields padded with NUL bytes show their text, not a run of replacement glyphs. The
// item's text itself is left whole.
class TextToFirstNulDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &locale) const override;
};
