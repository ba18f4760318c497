#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <string>

// What the window manager made of a window, read from the X server itself.
namespace tunora::test {

// The frame around a top-level window, in screen coordinates: its ancestor just below the
// root. Empty when the server cannot tell.
QRect managerFrame(const QWidget &window);

// Waits until the window is on the screen in a frame of its own and the frame has stayed
// where it is, at the same size, for a quarter of a second: while the window manager
// reparents, places and resizes a window, readings taken half-way disagree with the next.
// Returns the frame, or an empty one when it did not settle within timeoutMs.
QRect settledFrame(const QWidget &window, int timeoutMs = 8000);

// A rectangle as "x,y wxh", for failure messages.
std::string rectText(const QRect &r);

// The pixels of the title bar the window manager drew above the window.
QImage titleBar(const QWidget &window);

} // namespace tunora::test
