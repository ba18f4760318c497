#pragma once

#include <QList>
#include <QRect>

#include <functional>
#include <optional>

class QObject;
class QWidget;

// Placing top-level windows by their outer place (frame, title bar and menu bar included),
// in twips unless a name says pixels, on a desktop whose window manager frames them.
namespace tunora {

struct WindowPlace
{
    int top = 0;
    int left = 0;
    int height = 0;
    int width = 0;
};

// A top-level window's outer place in twips.
WindowPlace windowPlace(const QWidget *window);
// Each sets one side of the outer place. A size change reaches the window's resize
// handling at once, also while the window is hidden.
void setWindowTop(QWidget *window, int twips);
void setWindowLeft(QWidget *window, int twips);
void setWindowHeight(QWidget *window, int twips);
// Puts the outer top-left corner at the place, or as near to it as keeps the whole outer
// place on the screen that holds the place.
void setWindowTopLeftOnScreen(QWidget *window, int topTwips, int leftTwips);
void setWindowWidth(QWidget *window, int twips);
// The outer size in pixels; the window's own part is what is left after its frame.
void resizeOuter(QWidget *window, int widthPixels, int heightPixels);
// Out of a minimised or maximised state, so that the window can be placed.
void restoreWindowState(QWidget *window);
// The height of the screen the window is on, in twips.
int screenHeightTwips(const QWidget *window);

// The window manager puts its frames around the windows only after they are shown, so
// outer places set before that miss the frames. Runs `then` once every one of `windows`
// is on the screen with a frame that differs from what it had at this call; where only
// some of them get one within a second of being on the screen, runs it then. Does nothing
// where the frames were known already or the desktop draws none. Gives up after
// timeoutMs. The wait ends with `context`.
void afterWindowManagerFrames(const QList<QWidget *> &windows, QObject *context,
                              std::function<void()> then, int timeoutMs = 10000);

// Stored sides of a window's outer place, in twips; empty where nothing usable was stored.
struct StoredPlace
{
    std::optional<double> top;
    std::optional<double> left;
    std::optional<double> height;
    std::optional<double> width;
};

// The outer place, in pixels, that a window at `current` takes from stored values. A value
// that would put the window beyond what the screens can show is left out like one that
// could not be read: a size of no pixels or larger than the largest screen, and a place
// with the window entirely off every screen (then both top and left are left out).
QRect placeFromStored(const QRect &current, const StoredPlace &stored, const QList<QRect> &screens);

// The geometries of the screens the desktop has now.
QList<QRect> screenGeometries();

} // namespace tunora
