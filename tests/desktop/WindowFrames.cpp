#include "WindowFrames.h"

#include "support/DesktopSession.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <X11/Xlib.h>

namespace tunora::test {

namespace {

Display *display()
{
    static Display *opened = desktop() ? XOpenDisplay(desktop()->display().toLocal8Bit()) : nullptr;
    return opened;
}

} // namespace

QRect managerFrame(const QWidget &window)
{
    Display *dpy = display();
    if (!dpy || !window.windowHandle())
        return QRect();
    Window top = Window(window.winId());
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, top, &root, &parent, &children, &count))
            return QRect();
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            break;
        top = parent;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, top, &attributes))
        return QRect();
    return QRect(attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                 attributes.height + 2 * attributes.border_width);
}

QRect settledFrame(const QWidget &window, int timeoutMs)
{
    QRect last;
    int sameFor = 0;
    const bool settled = QTest::qWaitFor(
        [&] {
            if (!window.windowHandle() || !window.windowHandle()->isExposed())
                return false;
            const QRect now = managerFrame(window);
            sameFor = now == last && now.height() > window.height() ? sameFor + 1 : 0;
            last = now;
            return sameFor >= 10;
        },
        timeoutMs);
    return settled ? last : QRect();
}

QImage titleBar(const QWidget &window)
{
    const QRect frame = managerFrame(window);
    // The client area's top on the screen is where the title bar ends.
    const int clientTop = window.mapToGlobal(QPoint(0, 0)).y();
    if (frame.isEmpty() || clientTop <= frame.top())
        return QImage();
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), clientTop - frame.y())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

std::string rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

} // namespace tunora::test
