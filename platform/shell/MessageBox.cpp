#include "platform/shell/MessageBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QSpacerItem>
#include <QStyle>
#include <QWindow>

namespace tunora {

namespace {
MessageBoxHandler &handlerRef()
{
    static MessageBoxHandler handler;
    return handler;
}

// The height of the title bar that the window manager draws, measured on a window it has
// framed already; the style's figure where there is none.
int titleBarHeight(const QWidget *parent, const QStyle *style)
{
    const QWidget *framed = parent ? parent->window() : QApplication::activeWindow();
    const QWindow *handle = framed ? framed->windowHandle() : nullptr;
    const int measured = handle ? handle->frameMargins().top() : 0;
    return measured > 0 ? measured : style->pixelMetric(QStyle::PM_TitleBarHeight);
}

// A message box sizes itself for its text, and a short text leaves the title bar too
// narrow for the title. Titles are drawn bold beside the window's icon and its buttons,
// each about as wide as the bar is high.
void makeRoomForTitle(QMessageBox &box, const QWidget *parent)
{
    QFont font = box.font();
    font.setBold(true);
    const int width = QFontMetrics(font).horizontalAdvance(box.windowTitle()) +
                      5 * titleBarHeight(parent, box.style());
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}
} // namespace

QMessageBox::StandardButton showMessage(QWidget *parent, const QString &text, const QString &title,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::Icon icon,
                                        QMessageBox::StandardButton defaultButton)
{
    if (const auto &handler = handlerRef())
        return handler(MessageRequest{text, title, buttons, icon, defaultButton});
    QMessageBox box(icon, title, text, buttons, parent);
    // Set, not left to the desktop's button order, which would make another button the
    // default under some desktops.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    makeRoomForTitle(box, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void setMessageBoxHandler(MessageBoxHandler handler)
{
    handlerRef() = std::move(handler);
}

} // namespace tunora
