/*
 * Draws the control's picture into a transparent pixmap scaled by the device pixel ratio. The
 * picture is a tan card shaped like a luggage tag, with a white hole near its cut left edge and,
 * at heights of 24 or more, the label "ID3" to the right of the hole. All geometry comes from the
 * logical size, so one routine serves small and large pictures.
 */
#include "ControlPicture.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace tagsmith {

QPixmap controlPicture(QSize size, qreal devicePixelRatio)
{
    QPixmap picture(size * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-pixel pen on pixel rows rather than across two; at 32x32
    // the area runs from 0.5 to 31.5.
    const QRectF area(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    const qreal notch = area.height() / 3.0;

    // A luggage tag: a card with its left corners cut and a hole for the string.
    QPainterPath card;
    card.moveTo(area.left() + notch, area.top());
    card.lineTo(area.right(), area.top());
    card.lineTo(area.right(), area.bottom());
    card.lineTo(area.left() + notch, area.bottom());
    card.lineTo(area.left(), area.bottom() - notch);
    card.lineTo(area.left(), area.top() + notch);
    card.closeSubpath();
    painter.setPen(QPen(QColor(0x80, 0x50, 0x10), 1.0));
    painter.setBrush(QColor(0xF5, 0xD7, 0x8E));
    painter.drawPath(card);

    const qreal hole = qMax(2.0, area.height() / 8.0);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(area.left() + notch * 0.9, area.center().y()), hole / 2, hole / 2);

    if (size.height() >= 24) {
        QFont font;
        font.setBold(true);
        // Text height is 30% of the area: qRound(31 * 0.3) = 9 pixels at a height of 32.
        font.setPixelSize(qRound(area.height() * 0.3));
        painter.setFont(font);
        painter.setPen(QColor(0x40, 0x28, 0x08));
        const QRectF text(area.left() + notch * 1.3, area.top(), area.width() - notch * 1.3,
                          area.height());
        painter.drawText(text, Qt::AlignCenter, QStringLiteral("ID3"));
    }
    return picture;
}

} // namespace tagsmith
