#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <string>
#include <vector>

// What the window manager made of a window, read from the X server itself. QWidget's own
// frameGeometry() is a copy Qt refreshes on move and resize events only: a window shown
// again at its old place, and framed anew, keeps the frameless rectangle there.
namespace tunora::test {

// The frame around a top-level window, in screen coordinates: its ancestor just below the
// root. Empty when the server cannot tell.
QRect managerFrame(const QWidget &window);

// The window's own area inside the frame, in screen coordinates, as the server has it.
QRect managerClient(const QWidget &window);

// Waits until every window is on the screen in a frame of its own, the server's frames and
// client areas have stayed as they are for a quarter of a second (while the window manager
// reparents, places and resizes a window, readings taken half-way disagree with the next),
// and Qt's window handles have heard of both. Returns the frames, read from the server, or
// nothing when that did not happen within timeoutMs.
std::vector<QRect> settledFrames(const std::vector<const QWidget *> &windows,
                                 int timeoutMs = 10000);
// The same for one window; an empty frame when it did not settle.
QRect settledFrame(const QWidget &window, int timeoutMs = 10000);

// Returns once the window manager has dealt with every request this program made of it so
// far, a resize included: it shows a small window of its own and waits until the manager
// has framed it, which it does only after the requests sent before. Posted events (a
// layout's growth, for one) are sent first. False when that did not happen within
// timeoutMs.
bool windowManagerCaughtUp(int timeoutMs = 8000);

// A rectangle as "x,y wxh", for failure messages.
std::string rectText(const QRect &r);

// The pixels of the title bar the window manager drew above the window.
QImage titleBar(const QWidget &window);

} // namespace tunora::test
