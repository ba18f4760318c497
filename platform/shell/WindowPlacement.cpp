#include "platform/shell/WindowPlacement.h"

#include "platform/shell/Twips.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tunora {

namespace {

// Far beyond any screen, yet safe to turn into an int.
constexpr double kPixelLimit = 1.0e6;

std::optional<int> toPixels(const std::optional<double> &twips)
{
    if (!twips || !std::isfinite(*twips))
        return std::nullopt;
    const double pixels = *twips / kTwipsPerPixel;
    if (std::abs(pixels) > kPixelLimit)
        return std::nullopt;
    return static_cast<int>(std::lround(pixels));
}

bool onSomeScreen(const QRect &place, const QList<QRect> &screens)
{
    for (const QRect &screen : screens)
        if (screen.intersects(place))
            return true;
    return false;
}

QMargins frameMargins(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// A window that is not on the screen has no frame (the window manager takes it back on
// hiding), yet it will get one like the others when it is shown. Until then its place is
// reckoned with the frame that the program's windows on the screen have. Nothing where no
// window on the screen has a frame, or where this window has its own.
QMargins assumedFrame(const QWidget *window)
{
    if (window->isVisible() || !frameMargins(window).isNull())
        return QMargins();
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible())
            continue;
        const QMargins frame = frameMargins(other);
        if (!frame.isNull())
            return frame;
    }
    return QMargins();
}

// The window's outer place in pixels. Asks the window itself for its frame: the widget's own
// idea of it can lag behind just after the window manager has framed the window.
QRect outerGeometry(const QWidget *window)
{
    if (!window->windowHandle())
        return window->frameGeometry();
    const QMargins own = frameMargins(window);
    return window->geometry().marginsAdded(own.isNull() ? assumedFrame(window) : own);
}

// Puts the window's outer top-left corner at the point. Qt is told the inner place of a
// window it has made, reckoned with the frame the window has or will get: asked for the
// outer place of a window without a frame now, Qt takes it for the inner place, and the
// title bar lands above the point, off the screen at its top. A window not made yet is
// placed by its frame once the window manager has given it one.
void moveOuter(QWidget *window, QPoint outer)
{
    if (!window->testAttribute(Qt::WA_WState_Created) || !window->windowHandle()) {
        window->move(outer);
        return;
    }
    const QMargins own = frameMargins(window);
    const QMargins frame = own.isNull() ? assumedFrame(window) : own;
    window->setGeometry(QRect(outer + QPoint(frame.left(), frame.top()), window->size()));
}

// Looks every few milliseconds whether the windows are on the screen: the window manager
// tells no one when it has framed a window.
class FrameWatch : public QObject
{
public:
    FrameWatch(const QList<QWidget *> &windows, QObject *context, std::function<void()> then,
               int timeoutMs)
        : QObject(context), m_then(std::move(then)), m_deadline(timeoutMs)
    {
        for (QWidget *window : windows) {
            const QMargins margins = frameMargins(window);
            m_windows.push_back({window, margins, margins});
        }
        connect(&m_timer, &QTimer::timeout, this, &FrameWatch::check);
        m_timer.start(10);
    }

private:
    struct Watched
    {
        QPointer<QWidget> window;
        QMargins before;
        QMargins lastSeen;
    };

    void check()
    {
        size_t framed = 0;
        for (Watched &w : m_windows) {
            if (!w.window) {
                finish();
                return;
            }
            const QWindow *handle = w.window->windowHandle();
            if (!w.window->isVisible() || !handle || !handle->isExposed()) {
                if (m_deadline.hasExpired())
                    finish();
                return;
            }
            // A frame counts once it differs from the start and two readings in a row
            // agree: while the window manager reparents a window, the margins read can be
            // half-way values.
            const QMargins now = frameMargins(w.window);
            if (now != w.before && now == w.lastSeen)
                ++framed;
            w.lastSeen = now;
        }
        if (framed == m_windows.size()) {
            finish();
            m_then();
            return;
        }
        // On the screen, but the news of a frame may still be on its way: wait a little
        // before taking the windows that have none for frameless.
        if (!m_onScreen.isValid())
            m_onScreen.start();
        if (m_onScreen.hasExpired(kFrameNewsMs) || m_deadline.hasExpired()) {
            finish();
            if (framed > 0)
                m_then();
        }
    }

    void finish()
    {
        m_timer.stop();
        deleteLater();
    }

    static constexpr int kFrameNewsMs = 1000;

    std::function<void()> m_then;
    QDeadlineTimer m_deadline;
    QElapsedTimer m_onScreen;
    QTimer m_timer;
    std::vector<Watched> m_windows;
};

} // namespace

void resizeOuter(QWidget *window, int widthPixels, int heightPixels)
{
    const QSize old = window->size();
    const QRect frame = outerGeometry(window);
    const int chromeWidth = frame.width() - window->width();
    const int chromeHeight = frame.height() - window->height();
    window->resize(std::max(0, widthPixels - chromeWidth),
                   std::max(0, heightPixels - chromeHeight));
    // Qt delivers a hidden window's resize only when it is shown; the layout expects it at
    // once.
    if (!window->isVisible() && window->size() != old) {
        QResizeEvent event(window->size(), old);
        QApplication::sendEvent(window, &event);
    }
}

WindowPlace windowPlace(const QWidget *window)
{
    const QRect frame = outerGeometry(window);
    return {pixelsToTwips(frame.top()), pixelsToTwips(frame.left()), pixelsToTwips(frame.height()),
            pixelsToTwips(frame.width())};
}

void setWindowTop(QWidget *window, int twips)
{
    moveOuter(window, QPoint(outerGeometry(window).left(), twipsToPixels(twips)));
}

void setWindowLeft(QWidget *window, int twips)
{
    moveOuter(window, QPoint(twipsToPixels(twips), outerGeometry(window).top()));
}

void setWindowTopLeftOnScreen(QWidget *window, int topTwips, int leftTwips)
{
    QRect outer = outerGeometry(window);
    // Not made yet: the frame it will get is not in its outer place.
    if (!window->windowHandle())
        outer.setSize(window->size().grownBy(assumedFrame(window)));
    outer.moveTopLeft(QPoint(twipsToPixels(leftTwips), twipsToPixels(topTwips)));
    const QScreen *screen = QGuiApplication::screenAt(outer.topLeft());
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect room = screen->availableGeometry();
        // The right and bottom edges first, so that a window larger than the screen keeps
        // its title bar and left edge on it.
        outer.moveRight(std::min(outer.right(), room.right()));
        outer.moveBottom(std::min(outer.bottom(), room.bottom()));
        outer.moveLeft(std::max(outer.left(), room.left()));
        outer.moveTop(std::max(outer.top(), room.top()));
    }
    moveOuter(window, outer.topLeft());
}

void setWindowHeight(QWidget *window, int twips)
{
    resizeOuter(window, outerGeometry(window).width(), twipsToPixels(twips));
}

void setWindowWidth(QWidget *window, int twips)
{
    resizeOuter(window, twipsToPixels(twips), outerGeometry(window).height());
}

void restoreWindowState(QWidget *window)
{
    const Qt::WindowStates state = window->windowState();
    if (state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        window->setWindowState(state &
                               ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

int screenHeightTwips(const QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? pixelsToTwips(screen->geometry().height()) : 0;
}

void afterWindowManagerFrames(const QList<QWidget *> &windows, QObject *context,
                              std::function<void()> then, int timeoutMs)
{
    new FrameWatch(windows, context, std::move(then), timeoutMs);
}

QRect placeFromStored(const QRect &current, const StoredPlace &stored, const QList<QRect> &screens)
{
    int widest = 0;
    int tallest = 0;
    for (const QRect &screen : screens) {
        widest = std::max(widest, screen.width());
        tallest = std::max(tallest, screen.height());
    }

    QRect place = current;
    if (const auto width = toPixels(stored.width); width && *width > 0 && *width <= widest)
        place.setWidth(*width);
    if (const auto height = toPixels(stored.height); height && *height > 0 && *height <= tallest)
        place.setHeight(*height);

    QRect moved = place;
    if (const auto left = toPixels(stored.left))
        moved.moveLeft(*left);
    if (const auto top = toPixels(stored.top))
        moved.moveTop(*top);
    return onSomeScreen(moved, screens) ? moved : place;
}

QList<QRect> screenGeometries()
{
    QList<QRect> geometries;
    for (const QScreen *screen : QGuiApplication::screens())
        geometries << screen->geometry();
    return geometries;
}

} // namespace tunora
