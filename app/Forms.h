#pragma once

#include <QObject>

#include <memory>

class frmPlayer;
class frmPlayer2;
class frmTiming;
class frmEvent;
class frmOptions;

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

    bool isPlayerLoaded() const { return m_player != nullptr; }
    bool isPlayer2Loaded() const { return m_player2 != nullptr; }
    bool isTimingLoaded() const { return m_timing != nullptr; }

private:
    std::unique_ptr<frmPlayer> m_player;
    std::unique_ptr<frmPlayer2> m_player2;
    std::unique_ptr<frmTiming> m_timing;
    std::unique_ptr<frmEvent> m_event;
    std::unique_ptr<frmOptions> m_options;
};

Forms &forms();
