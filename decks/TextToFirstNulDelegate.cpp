/*
 * Cuts a cell's display text at its first NUL and shows what is left as a file name.
 */
#include "decks/TextToFirstNulDelegate.h"

#include "platform/files/LocalFileName.h"

QString TextToFirstNulDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    const QString text = QStyledItemDelegate::displayText(value, locale);
    const qsizetype nul = text.indexOf(QChar(0));
    return tunora::displayFileName(nul < 0 ? text : text.left(nul));
}
