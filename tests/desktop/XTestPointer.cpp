#include "XTestPointer.h"

// Last: Xlib defines macros (Bool, None, Status) that clash with names in Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

Display *dpy(void *display)
{
    return static_cast<Display *>(display);
}

} // namespace

XTestPointer::XTestPointer(const QString &display)
{
    Display *opened = XOpenDisplay(display.toLocal8Bit().constData());
    if (!opened) {
        m_error = QStringLiteral("cannot connect to the X server %1").arg(display);
        return;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(opened, &eventBase, &errorBase, &major, &minor)) {
        m_error = QStringLiteral("the X server %1 has no XTest extension").arg(display);
        XCloseDisplay(opened);
        return;
    }
    m_display = opened;
}

XTestPointer::~XTestPointer()
{
    if (!m_display)
        return;
    // A button left down would hold the pointer for whatever comes next on the desktop.
    if (m_pressed)
        release();
    XCloseDisplay(dpy(m_display));
}

void XTestPointer::moveTo(QPoint global)
{
    if (!m_display)
        return;
    XTestFakeMotionEvent(dpy(m_display), -1, global.x(), global.y(), CurrentTime);
    XFlush(dpy(m_display));
}

void XTestPointer::press()
{
    if (!m_display)
        return;
    XTestFakeButtonEvent(dpy(m_display), 1, True, CurrentTime);
    XFlush(dpy(m_display));
    m_pressed = true;
}

void XTestPointer::release()
{
    if (!m_display)
        return;
    XTestFakeButtonEvent(dpy(m_display), 1, False, CurrentTime);
    XFlush(dpy(m_display));
    m_pressed = false;
}
