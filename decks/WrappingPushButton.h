#pragma once

#include <QPushButton>

class QAbstractButton;
class QColor;

// Gives a button a face of the given colour with a black caption, through its palette. A style
// sheet colour hands the style a freshly made palette at every repaint, and the style caches the
// face it draws under each palette, so every repaint would fill the pixmap cache further.
void setButtonFace(QAbstractButton &button, const QColor &colour);

// A push button whose caption breaks between words to fit the button, centred, as the
// insert strip's tall narrow buttons are drawn ("Back To" over "Music").
class WrappingPushButton : public QPushButton
{
public:
    explicit WrappingPushButton(const QString &text, QWidget *parent = nullptr);

    // A face of the given colour with a black caption (see setButtonFace).
    void setFaceColour(const QColor &colour) { setButtonFace(*this, colour); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
