#pragma once

#include <QFrame>
#include <QString>

namespace tunora {

// A status bar panel of one line that takes the width it is given and never asks for more:
// a text too long for it is cut at its end with an ellipsis, cut again whenever the panel's
// width or font changes, and the whole text is the panel's tooltip. A long message therefore
// never widens the window that holds the panel. Line breaks in the text (a file name may
// hold them) are shown as the symbols for CR and LF, in the panel and the tooltip alike, so
// the panel stays one line high.
class StatusPanel : public QFrame
{
    Q_OBJECT
public:
    explicit StatusPanel(QWidget *parent = nullptr);

    void setText(const QString &text);
    // The whole text, as given.
    QString text() const { return m_text; }
    // What the panel shows at its present width.
    QString shownText() const { return m_shown; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The room for text inside the frame, less the indent a framed label keeps.
    QRect textRect() const;
    void recut();

    QString m_text;
    QString m_shown;
};

} // namespace tunora
