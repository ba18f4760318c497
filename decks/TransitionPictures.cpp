#include "decks/TransitionPictures.h"

#include "decks/TransitionSteps.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>

namespace tunora {

namespace {

constexpr int kTop = 3;     // full level
constexpr int kBottom = 21; // silence
constexpr int kRight = 75;

struct Shape
{
    QPolygon current;
    QPolygon next;
};

// The loudness envelope of each song, as a closed area down to the silence line.
Shape shapeOf(int kind)
{
    switch (kind) {
    case CrossDissolve: // crossing slopes
        return {QPolygon({{0, kTop}, {28, kTop}, {50, kBottom}, {0, kBottom}}),
                QPolygon({{25, kBottom}, {47, kTop}, {kRight, kTop}, {kRight, kBottom}})};
    case UpDown: // the next song is up before the current one goes down: an overlapping peak
        return {QPolygon({{0, kTop}, {46, kTop}, {56, kBottom}, {0, kBottom}}),
                QPolygon({{19, kBottom}, {29, kTop}, {kRight, kTop}, {kRight, kBottom}})};
    case DownUp: // the current song is down before the next one comes up: a silent gap
        return {QPolygon({{0, kTop}, {24, kTop}, {33, kBottom}, {0, kBottom}}),
                QPolygon({{42, kBottom}, {51, kTop}, {kRight, kTop}, {kRight, kBottom}})};
    case Mix: // both play at full level for a while: an overlapping block
        return {QPolygon({{0, kTop}, {46, kTop}, {46, kBottom}, {0, kBottom}}),
                QPolygon({{29, kTop}, {kRight, kTop}, {kRight, kBottom}, {29, kBottom}})};
    case Cut: // one song ends where the other starts
    default:
        return {QPolygon({{0, kTop}, {37, kTop}, {37, kBottom}, {0, kBottom}}),
                QPolygon({{38, kTop}, {kRight, kTop}, {kRight, kBottom}, {38, kBottom}})};
    }
}

void drawSelectionMark(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPointF centre(7.5, 11.5);
    painter.setPen(QPen(Qt::black, 1.2));
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, 5.5, 5.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(centre, 2.5, 2.5);
}

} // namespace

QImage transitionPicture(int kind, bool selected)
{
    QImage image(kTransitionPictureSize, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);

    const Shape shape = shapeOf(kind);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(kCurrentSongColour));
    painter.drawPolygon(shape.current);
    painter.setBrush(QColor::fromRgb(kNextSongColour));
    painter.drawPolygon(shape.next);
    // The current song's outline on top, so that where both sound it still shows.
    painter.setPen(QPen(QColor::fromRgb(kCurrentSongColour), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(shape.current);
    if (kind == Cut) {
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(QPoint(37, 0), QPoint(37, kTransitionPictureSize.height() - 1));
    }
    // The silence line under both songs.
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.drawLine(QPoint(0, kBottom), QPoint(kRight - 1, kBottom));

    if (selected)
        drawSelectionMark(painter);
    painter.end();
    return image;
}

} // namespace tunora
