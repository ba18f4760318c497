#include "app/Forms.h"

#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "timing/frmEvent.h"
#include "timing/frmOptions.h"
#include "timing/frmTiming.h"
#include "tools/WinSeek.h"
#include "tools/frmAbout.h"
#include "tools/frmLive365.h"
#include "tools/frmTunoraOptions.h"

#include <cassert>

namespace {
Forms *g_current = nullptr;

// Creates the window and stores it before its load step runs, so that a load step which
// reaches back to its own window finds it.
template <typename Window> Window &loaded(std::unique_ptr<Window> &slot)
{
    if (!slot) {
        slot = std::make_unique<Window>();
        slot->Form_Load();
    }
    return *slot;
}

// For windows without a load step of their own.
template <typename Window> Window &created(std::unique_ptr<Window> &slot)
{
    if (!slot)
        slot = std::make_unique<Window>();
    return *slot;
}

// The window is still inside its own close handling: it goes once that has returned.
template <typename Window> void unloaded(std::unique_ptr<Window> &slot, Window *window)
{
    if (slot.get() == window)
        slot.release()->deleteLater();
}
} // namespace

Forms::Forms()
{
    g_current = this;
}

Forms::~Forms()
{
    // Windows go in reverse order of their declaration, while forms() still answers.
    m_live365.reset();
    m_about.reset();
    m_tunoraOptions.reset();
    m_seek.reset();
    m_options.reset();
    m_event.reset();
    m_timing.reset();
    m_player2.reset();
    m_player.reset();
    if (g_current == this)
        g_current = nullptr;
}

void Forms::setLogClock(std::function<QDateTime()> clock)
{
    m_logClock = std::move(clock);
}

QDateTime Forms::logTime() const
{
    return m_logClock ? m_logClock() : QDateTime::currentDateTime();
}

Forms *Forms::current()
{
    return g_current;
}

frmPlayer &Forms::player()
{
    return loaded(m_player);
}

frmPlayer2 &Forms::player2()
{
    return loaded(m_player2);
}

frmTiming &Forms::timing()
{
    return loaded(m_timing);
}

frmEvent &Forms::event()
{
    return created(m_event);
}

frmOptions &Forms::options()
{
    return created(m_options);
}

WinSeek &Forms::seek()
{
    return loaded(m_seek);
}

void Forms::unloadSeek(WinSeek *window)
{
    unloaded(m_seek, window);
}

frmTunoraOptions &Forms::tunoraOptions()
{
    return created(m_tunoraOptions);
}

void Forms::unloadTunoraOptions(frmTunoraOptions *window)
{
    unloaded(m_tunoraOptions, window);
}

frmAbout &Forms::about()
{
    return loaded(m_about);
}

void Forms::unloadAbout(frmAbout *window)
{
    unloaded(m_about, window);
}

frmLive365 &Forms::live365()
{
    return created(m_live365);
}

Forms &forms()
{
    assert(g_current);
    return *g_current;
}
