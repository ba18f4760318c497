#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>

class frmPlayer;
class frmPlayer2;
class frmTiming;
class frmEvent;
class frmOptions;
class WinSeek;
class frmTunoraOptions;
class frmAbout;
class frmLive365;

// Owns the single instance of every window. A window is created on first access and runs
// its load step once; windows reach one another through forms(). Tests create a fresh
// Forms for every test.
class Forms : public QObject
{
    Q_OBJECT
public:
    Forms();
    ~Forms() override;
    Forms(const Forms &) = delete;
    Forms &operator=(const Forms &) = delete;

    static Forms *current();

    frmPlayer &player();
    frmPlayer2 &player2();
    frmTiming &timing();
    using QObject::event;
    frmEvent &event();
    frmOptions &options();
    WinSeek &seek();
    frmTunoraOptions &tunoraOptions();
    frmAbout &about();
    frmLive365 &live365();

    bool isPlayerLoaded() const { return m_player != nullptr; }
    bool isPlayer2Loaded() const { return m_player2 != nullptr; }
    bool isTimingLoaded() const { return m_timing != nullptr; }
    bool isSeekLoaded() const { return m_seek != nullptr; }
    bool isTunoraOptionsLoaded() const { return m_tunoraOptions != nullptr; }
    bool isAboutLoaded() const { return m_about != nullptr; }

    // A window closed as a window is destroyed once its close has run; the next use builds
    // it anew.
    void unloadSeek(WinSeek *window);
    void unloadTunoraOptions(frmTunoraOptions *window);
    void unloadAbout(frmAbout *window);
    bool isLive365Loaded() const { return m_live365 != nullptr; }

    // The clock the deck windows' daily logs read: the system's, unless a test gives another
    // (an empty one gives the system's back). Every Forms starts with the system's.
    void setLogClock(std::function<QDateTime()> clock);
    QDateTime logTime() const;

private:
    std::function<QDateTime()> m_logClock;
    std::unique_ptr<frmPlayer> m_player;
    std::unique_ptr<frmPlayer2> m_player2;
    std::unique_ptr<frmTiming> m_timing;
    std::unique_ptr<frmEvent> m_event;
    std::unique_ptr<frmOptions> m_options;
    std::unique_ptr<WinSeek> m_seek;
    std::unique_ptr<frmTunoraOptions> m_tunoraOptions;
    std::unique_ptr<frmAbout> m_about;
    std::unique_ptr<frmLive365> m_live365;
};

Forms &forms();
