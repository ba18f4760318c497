#pragma once

#include <QPushButton>

// A push button whose caption breaks between words to fit the button, centred, as the
// insert strip's tall narrow buttons are drawn ("Back To" over "Music").
class WrappingPushButton : public QPushButton
{
public:
    explicit WrappingPushButton(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
