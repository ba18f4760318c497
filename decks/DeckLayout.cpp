// The layout arithmetic of the deck windows and the members that apply it.
#include "decks/DeckLayout.h"

#include "app/Forms.h"
#include "decks/DeckWindow.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/shell/Twips.h"
#include "timing/frmTiming.h"

#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTreeWidget>
#include <QWindow>

namespace tunora {

namespace {
// Measured from the window's height alone, unlike the panel, which also allows for the chrome.
constexpr int kProgressFromBottom = 830;
} // namespace

// For example, a 7000 window with chrome 1000, a 4335 panel and listTop 0 gives a list height of
// 1665, panelTop 1665 and progressTop 6170. A 5000 window gives -335, so listHeight stays empty.
// listWidth keeps a margin of kListLeft on each side.
DeckFit deckFit(int innerWidth, int windowHeight, int panelHeight, int listTop, int chrome)
{
    DeckFit fit;
    fit.listWidth = innerWidth - 2 * kListLeft;
    const int listHeight = windowHeight - chrome - panelHeight - listTop;
    if (listHeight >= 0)
        fit.listHeight = listHeight;
    fit.progressTop = windowHeight - kProgressFromBottom;
    fit.panelTop = windowHeight - chrome - panelHeight;
    return fit;
}

// A panel taller than collapsed is collapsed, with ">>" and showOptions 0. Any other height is
// expanded, with "<<" and 1.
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

// The time-priority window shares the music window's top and starts at its right edge.
WindowPlace lineUpTimePriority(int screenHeight, const WindowPlace &music)
{
    return {music.top, music.left + music.width, screenHeight - 4060, kDeckWindowWidth};
}

// The timing window goes directly below the time-priority window, at the same left.
WindowPlace lineUpTiming(const WindowPlace &timePriority)
{
    return {timePriority.top + timePriority.height, timePriority.left, 0, 0};
}

} // namespace tunora

namespace {

// What the title bar and frame, the menu bar and the status bar take of the window's height
// on this desktop, in twips.
int measuredChrome(const DeckWindow &window)
{
    const QWindow *handle = window.windowHandle();
    // Without a native window the frame counts as zero, so the allowance falls back on
    // kWindowChrome unless the bars alone exceed it.
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    // QWidget::heightForWidth returns -1 when the widget has no height-for-width, and then the
    // size hint is used instead.
    int menu = window.menuBar()->heightForWidth(window.width());
    if (menu < 0)
        menu = window.menuBar()->sizeHint().height();
    return tunora::pixelsToTwips(frame.top() + frame.bottom() + menu +
                                 window.StatusBar1->sizeHint().height());
}

} // namespace

void DeckWindow::Form_Resize()
{
    using tunora::pixelsToTwips;
    // Widget sizes are converted to twips, fitted, and then converted back to pixels.
    const tunora::DeckFit fit = tunora::deckFit(
        pixelsToTwips(width()), tunora::windowPlace(this).height, pixelsToTwips(Picture1->height()),
        pixelsToTwips(lstClipList->y()), tunora::chromeAllowance(measuredChrome(*this)));
    // A negative width leaves the playlist's width unchanged.
    if (fit.listWidth >= 0)
        lstClipList->resize(tunora::twipsToPixels(fit.listWidth), lstClipList->height());
    // Too small a window keeps the playlist's height; the panel still moves.
    if (fit.listHeight)
        lstClipList->resize(lstClipList->width(), tunora::twipsToPixels(*fit.listHeight));
    // The progress bar and the panel move even when the list cannot shrink.
    ProgressBar1->move(ProgressBar1->x(), tunora::twipsToPixels(fit.progressTop));
    Picture1->move(Picture1->x(), tunora::twipsToPixels(fit.panelTop));
}

void DeckWindow::resizeEvent(QResizeEvent *event)
{
    // The base handler runs first so the new size is in place before the layout reads width().
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void DeckWindow::cmdShowOptions_Click()
{
    const tunora::OptionsToggle toggle =
        tunora::optionsToggle(tunora::pixelsToTwips(Picture1->height()));
    Picture1->resize(Picture1->width(), tunora::twipsToPixels(toggle.panelHeight));
    cmdShowOptions->setText(toggle.caption);
    ShowOptions = toggle.showOptions;
    cmdShowOptions->move(cmdShowOptions->x(), toggle.buttonTopPixels);
    // Form_Resize then moves the panel so its new height still ends above the chrome.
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
    // windowPlace is read back after this window is set, so the next window follows the place the
    // desktop actually gave it.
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
