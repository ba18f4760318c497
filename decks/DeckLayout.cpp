#include "decks/DeckLayout.h"

namespace tunora {

namespace {
// Title bar, menu bar and status bar together.
constexpr int kWindowChrome = 1000;
constexpr int kProgressFromBottom = 830;
} // namespace

DeckFit deckFit(int innerWidth, int windowHeight, int panelHeight, int listTop)
{
    DeckFit fit;
    fit.listWidth = innerWidth - 2 * kListLeft;
    const int listHeight = windowHeight - kWindowChrome - panelHeight - listTop;
    if (listHeight >= 0)
        fit.listHeight = listHeight;
    fit.progressTop = windowHeight - kProgressFromBottom;
    fit.panelTop = windowHeight - kWindowChrome - panelHeight;
    return fit;
}

OptionsToggle optionsToggle(int panelHeight)
{
    // The panel's height alone decides, not the stored ShowOptions.
    if (panelHeight > kPanelCollapsedHeight)
        return {kPanelCollapsedHeight, kToggleCollapsedTopPixels, QStringLiteral(">>"), 0};
    return {kPanelExpandedHeight, kToggleExpandedTopPixels, QStringLiteral("<<"), 1};
}

WindowPlace lineUpMusic(int screenHeight)
{
    return {100, 100, screenHeight - 1000, kDeckWindowWidth};
}

WindowPlace lineUpTimePriority(int screenHeight, const WindowPlace &music)
{
    return {music.top, music.left + music.width, screenHeight - 4060, kDeckWindowWidth};
}

WindowPlace lineUpTiming(const WindowPlace &timePriority)
{
    return {timePriority.top + timePriority.height, timePriority.left, 0, 0};
}

} // namespace tunora

#include "app/Forms.h"
#include "decks/DeckWindow.h"
#include "decks/Twips.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "timing/frmTiming.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTreeWidget>

namespace tunora {

namespace {
constexpr int kTwipsPerPixel = 15;

int toTwips(int pixels)
{
    return pixels * kTwipsPerPixel;
}

// Qt delivers a hidden window's resize only when it is shown; the layout expects it at once.
void resizeOuter(QWidget *window, int widthPixels, int heightPixels)
{
    const QSize old = window->size();
    const QRect frame = window->frameGeometry();
    const int chromeWidth = frame.width() - window->width();
    const int chromeHeight = frame.height() - window->height();
    window->resize(std::max(0, widthPixels - chromeWidth),
                   std::max(0, heightPixels - chromeHeight));
    if (!window->isVisible() && window->size() != old) {
        QResizeEvent event(window->size(), old);
        QApplication::sendEvent(window, &event);
    }
}
} // namespace

WindowPlace windowPlace(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    return {toTwips(frame.top()), toTwips(frame.left()), toTwips(frame.height()),
            toTwips(frame.width())};
}

void setWindowTop(QWidget *window, int twips)
{
    window->move(window->pos().x(), twipsToPixels(twips));
}

void setWindowLeft(QWidget *window, int twips)
{
    window->move(twipsToPixels(twips), window->pos().y());
}

void setWindowHeight(QWidget *window, int twips)
{
    resizeOuter(window, window->frameGeometry().width(), twipsToPixels(twips));
}

void setWindowWidth(QWidget *window, int twips)
{
    resizeOuter(window, twipsToPixels(twips), window->frameGeometry().height());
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
    return screen ? toTwips(screen->geometry().height()) : 0;
}

} // namespace tunora

void DeckWindow::Form_Resize()
{
    const tunora::DeckFit fit = tunora::deckFit(width() * 15, tunora::windowPlace(this).height,
                                                Picture1->height() * 15, lstClipList->y() * 15);
    if (fit.listWidth >= 0)
        lstClipList->resize(tunora::twipsToPixels(fit.listWidth), lstClipList->height());
    // Too small a window keeps the playlist's height; the panel still moves.
    if (fit.listHeight)
        lstClipList->resize(lstClipList->width(), tunora::twipsToPixels(*fit.listHeight));
    ProgressBar1->move(ProgressBar1->x(), tunora::twipsToPixels(fit.progressTop));
    Picture1->move(Picture1->x(), tunora::twipsToPixels(fit.panelTop));
}

void DeckWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void DeckWindow::cmdShowOptions_Click()
{
    const tunora::OptionsToggle toggle = tunora::optionsToggle(Picture1->height() * 15);
    Picture1->resize(Picture1->width(), tunora::twipsToPixels(toggle.panelHeight));
    cmdShowOptions->setText(toggle.caption);
    ShowOptions = toggle.showOptions;
    cmdShowOptions->move(cmdShowOptions->x(), toggle.buttonTopPixels);
    Form_Resize();
}

void frmPlayer::mnuLineUpWindows_Click()
{
    const int screen = tunora::screenHeightTwips(this);

    const tunora::WindowPlace music = tunora::lineUpMusic(screen);
    tunora::restoreWindowState(this);
    tunora::setWindowTop(this, music.top);
    tunora::setWindowLeft(this, music.left);
    tunora::setWindowHeight(this, music.height);
    tunora::setWindowWidth(this, music.width);

    frmPlayer2 &player2 = forms().player2();
    const tunora::WindowPlace second =
        tunora::lineUpTimePriority(screen, tunora::windowPlace(this));
    tunora::restoreWindowState(&player2);
    tunora::setWindowTop(&player2, second.top);
    tunora::setWindowLeft(&player2, second.left);
    tunora::setWindowHeight(&player2, second.height);
    tunora::setWindowWidth(&player2, second.width);

    frmTiming &timing = forms().timing();
    const tunora::WindowPlace third = tunora::lineUpTiming(tunora::windowPlace(&player2));
    tunora::restoreWindowState(&timing);
    tunora::setWindowTop(&timing, third.top);
    tunora::setWindowLeft(&timing, third.left);
}
