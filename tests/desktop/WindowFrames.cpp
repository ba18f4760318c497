/*
 * Reads window geometry straight from the X server through one Xlib connection, opened on first
 * use, for tests that need what the window manager did rather than Qt's cached copy. managerFrame
 * climbs the window tree to the ancestor just below the root and measures that ancestor.
 * managerClient translates the window's own origin into root coordinates. settledFrames polls both
 * until they match Qt's handles and stay unchanged. windowManagerCaughtUp takes the framing of a
 * marker window as a sign that earlier requests were handled.
 */
#include "WindowFrames.h"

#include "support/DesktopSession.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <X11/Xlib.h>

namespace tunora::test {

namespace {

Display *display()
{
    // Initialised once. With no desktop it stays null, and the functions below give empty
    // rectangles, an empty list, a null image or false.
    static Display *opened = desktop() ? XOpenDisplay(desktop()->display().toLocal8Bit()) : nullptr;
    return opened;
}

// The window's ancestor just below the root, or the window itself when it has no frame.
Window topAncestor(Display *dpy, Window window)
{
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        // A failed query returns 0, which managerFrame treats as no frame.
        if (!XQueryTree(dpy, window, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        // Stops at the root's child. A frameless window returns itself, and a reparented window
        // returns its frame.
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
}

} // namespace

QRect managerFrame(const QWidget &window)
{
    Display *dpy = display();
    if (!dpy || !window.windowHandle())
        return QRect();
    const Window top = topAncestor(dpy, Window(window.winId()));
    XWindowAttributes attributes;
    if (!top || !XGetWindowAttributes(dpy, top, &attributes))
        return QRect();
    // X reports the size without the border, so twice border_width is added to each dimension. The
    // position is relative to the parent, which for this ancestor is the root.
    return QRect(attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                 attributes.height + 2 * attributes.border_width);
}

QRect managerClient(const QWidget &window)
{
    Display *dpy = display();
    if (!dpy || !window.windowHandle())
        return QRect();
    const Window client = Window(window.winId());
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, client, &attributes))
        return QRect();
    int x = 0, y = 0;
    Window child = 0;
    // The client's position from XGetWindowAttributes is relative to its frame, so its origin is
    // translated into root coordinates to get a screen position.
    if (!XTranslateCoordinates(dpy, client, attributes.root, 0, 0, &x, &y, &child))
        return QRect();
    return QRect(x, y, attributes.width, attributes.height);
}

std::vector<QRect> settledFrames(const std::vector<const QWidget *> &windows, int timeoutMs)
{
    std::vector<QRect> last;
    int sameFor = 0;
    const bool settled = QTest::qWaitFor(
        [&] {
            std::vector<QRect> now;
            for (const QWidget *window : windows) {
                const QWindow *handle = window->windowHandle();
                if (!window->isVisible() || !handle || !handle->isExposed())
                    return false;
                const QRect frame = managerFrame(*window);
                const QRect client = managerClient(*window);
                // Framed, and Qt has processed what the server says of the frame and the
                // client area.
                if (frame.isEmpty() || !frame.contains(client) || frame == client ||
                    handle->geometry() != client || handle->frameGeometry() != frame)
                    return false;
                now.push_back(frame);
                now.push_back(client);
            }
            // A reading counts only when it equals the previous one, and any difference resets the
            // count to 0. It takes ten equal readings in a row to finish.
            sameFor = now == last ? sameFor + 1 : 0;
            last = now;
            return sameFor >= 10;
        },
        timeoutMs);
    if (!settled)
        return {};
    std::vector<QRect> frames;
    // last holds a frame and a client rectangle for each window, so the even indices are the
    // frames, in the order the windows were given.
    for (size_t i = 0; i < last.size(); i += 2)
        frames.push_back(last[i]);
    return frames;
}

QRect settledFrame(const QWidget &window, int timeoutMs)
{
    const std::vector<QRect> frames = settledFrames({&window}, timeoutMs);
    return frames.empty() ? QRect() : frames.front();
}

QImage titleBar(const QWidget &window)
{
    const QRect frame = managerFrame(window);
    // The client area's top on the screen is where the title bar ends.
    const int clientTop = managerClient(window).y();
    // There is no title bar when the client's top is not below the frame's top.
    if (frame.isEmpty() || clientTop <= frame.top())
        return QImage();
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), clientTop - frame.y())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool windowManagerCaughtUp(int timeoutMs)
{
    Display *dpy = display();
    if (!dpy)
        return false;
    // A layout that grows posts its request to the next layout up; each round sends one
    // generation, and no window here nests deeper than this.
    for (int round = 0; round < 16; ++round)
        QCoreApplication::sendPostedEvents();
    // A small tool window that takes no focus, so showing it does not change which window under
    // test is active.
    QWidget marker(nullptr, Qt::Tool | Qt::WindowDoesNotAcceptFocus);
    marker.setAttribute(Qt::WA_ShowWithoutActivating);
    marker.setGeometry(0, 0, 8, 8);
    marker.show();
    const Window own = Window(marker.winId());
    // The marker counts as framed once its top ancestor is no longer the marker itself, meaning
    // the manager has reparented it.
    return QTest::qWaitFor([&] { return topAncestor(dpy, own) != own; }, timeoutMs);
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
