#include "platform/shell/MessageBox.h"

namespace tunora {

namespace {
MessageBoxHandler &handlerRef()
{
    static MessageBoxHandler handler;
    return handler;
}
} // namespace

QMessageBox::StandardButton showMessage(QWidget *parent, const QString &text, const QString &title,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::Icon icon)
{
    if (const auto &handler = handlerRef())
        return handler(MessageRequest{text, title, buttons, icon});
    QMessageBox box(icon, title, text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void setMessageBoxHandler(MessageBoxHandler handler)
{
    handlerRef() = std::move(handler);
}

} // namespace tunora
