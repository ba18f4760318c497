#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace tunora {

struct MessageRequest
{
    QString text;
    QString title;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon;
    // NoButton leaves the choice to the desktop's button order.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

using MessageBoxHandler = std::function<QMessageBox::StandardButton(const MessageRequest &)>;

// Every message box of the program goes through here. With a handler installed (tests,
// headless runs) the handler answers instead of a modal box.
QMessageBox::StandardButton
showMessage(QWidget *parent, const QString &text, const QString &title,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
            QMessageBox::Icon icon = QMessageBox::NoIcon,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

void setMessageBoxHandler(MessageBoxHandler handler);

} // namespace tunora
