/*
 * setText stores the whole text, sets the tooltip and accessible name, then recut elides it to
 * textRect's width into m_shown, which paintEvent draws. Resizes and font, style or contents-rect
 * changes run recut again, so the shown text follows the width.
 */
#include "platform/shell/StatusPanel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>

namespace tunora {

namespace {

QString oneLine(QString text)
{
    // These are visible symbol characters, so both the elided text and the tooltip stay one line
    // high.
    text.replace(QLatin1Char('\r'), QChar(0x240D));
    text.replace(QLatin1Char('\n'), QChar(0x240A));
    return text;
}

} // namespace

StatusPanel::StatusPanel(QWidget *parent) : QFrame(parent)
{
    // The width the layout gives; the text's own width plays no part in it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void StatusPanel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Always plain text, also where a file name looks like markup.
    setToolTip(text.isEmpty() ? QString()
                              : Qt::convertFromPlainText(oneLine(text), Qt::WhiteSpaceNormal));
    setAccessibleName(text);
    recut();
}

QRect StatusPanel::textRect() const
{
    // As a framed label sets its text in: half an "x" from the frame.
    const int indent = frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    return contentsRect().adjusted(indent, 0, -indent, 0);
}

void StatusPanel::recut()
{
    // A panel narrower than its frame and indents yields a negative width, hence the clamp;
    // repainting happens only when the visible text changes.
    const QString shown =
        fontMetrics().elidedText(oneLine(m_text), Qt::ElideRight, std::max(0, textRect().width()));
    if (shown == m_shown)
        return;
    m_shown = shown;
    update();
}

QSize StatusPanel::sizeHint() const
{
    return minimumSizeHint();
}

QSize StatusPanel::minimumSizeHint() const
{
    const int frame = 2 * frameWidth();
    // A whole "x" covers the two half-"x" indents of textRect; with a 1 px frame and an 8 px "x",
    // the minimum width is 2 + 8 = 10.
    const int indent = frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) : 0;
    return QSize(frame + indent, frame + fontMetrics().height());
}

void StatusPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    style()->drawItemText(
        &painter, textRect(),
        int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter)) |
            Qt::TextSingleLine,
        palette(), isEnabled(), m_shown, foregroundRole());
}

void StatusPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    recut();
}

void StatusPanel::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::FontChange || type == QEvent::StyleChange ||
        type == QEvent::ContentsRectChange) {
        // The size hints depend on the font and the frame, so the layout must ask again.
        updateGeometry();
        recut();
    }
}

} // namespace tunora
