#include "platform/shell/MessageBox.h"

#include "platform/shell/WindowPlacement.h"

#include <QApplication>
#include <QGridLayout>
#include <QSpacerItem>
#include <QStyle>
#include <QWindow>

#include <algorithm>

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

// The width a title bar of the given height needs to show the whole title. Window managers
// draw titles in a bold face of the desktop's sans-serif family, and no taller than the bar
// less a little padding: the largest such face is taken, so the width is never too small.
// Beside the title sit the window's icon and its buttons, each about as wide as the bar is
// high.
int titleWidth(const QString &title, const QFont &boxFont, int barHeight)
{
    QFont bold = boxFont;
    bold.setBold(true);
    QFont sans(QStringLiteral("Sans Serif"));
    sans.setBold(true);
    for (int pixels = barHeight; pixels > 6; --pixels) {
        sans.setPixelSize(pixels);
        if (QFontMetrics(sans).height() <= barHeight - 4)
            break;
    }
    const int text = std::max(QFontMetrics(bold).horizontalAdvance(title),
                              QFontMetrics(sans).horizontalAdvance(title));
    return text + 5 * barHeight;
}

// A message box sizes itself for its text, and a short text leaves the title bar too
// narrow for the title: room is made by the title bar of a window that is framed already.
void makeRoomForTitle(QMessageBox &box, const QWidget *parent)
{
    const int width =
        titleWidth(box.windowTitle(), box.font(), titleBarHeight(parent, box.style()));
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

// Once the window manager has framed the box, its own title bar says what the title
// needs; the box grows to that when it is narrower.
void fitTitleOnceFramed(QMessageBox &box)
{
    afterWindowManagerFrames({&box}, &box, [&box] {
        const QWindow *handle = box.windowHandle();
        const int bar = handle ? handle->frameMargins().top() : 0;
        if (bar <= 0)
            return;
        const int width = titleWidth(box.windowTitle(), box.font(), bar);
        if (box.width() < width)
            box.setFixedWidth(width);
    });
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
    fitTitleOnceFramed(box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void setMessageBoxHandler(MessageBoxHandler handler)
{
    handlerRef() = std::move(handler);
}

} // namespace tunora
