/*
 * Paints the button through the style with its caption removed, then draws the caption itself,
 * word-wrapped and centred in the style's contents rectangle; setButtonFace recolours a copy of
 * the button's palette.
 */
#include "decks/WrappingPushButton.h"

#include <QPalette>
#include <QStyleOptionButton>
#include <QStylePainter>

WrappingPushButton::WrappingPushButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
}

void setButtonFace(QAbstractButton &button, const QColor &colour)
{
    QPalette face = button.palette();
    face.setColor(QPalette::Button, colour);
    face.setColor(QPalette::ButtonText, Qt::black);
    button.setPalette(face);
}

void WrappingPushButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // Cleared so the style draws only the bevel, not a second caption that does not wrap.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                         option.palette, isEnabled(), caption, QPalette::ButtonText);
}
