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
};

using MessageBoxHandler = std::function<QMessageBox::StandardButton(const MessageRequest &)>;

// Every message box of the program goes through here. With a handler installed (tests,
// headless runs) the handler answers instead of a modal box.
QMessageBox::StandardButton showMessage(QWidget *parent, const QString &text, const QString &title,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::Icon icon = QMessageBox::NoIcon);

void setMessageBoxHandler(MessageBoxHandler handler);

} // namespace tunora
