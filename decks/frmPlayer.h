#pragma once

#include "decks/DeckWindow.h"
#include "services/cVolume.h"

// The music window: its list never ends, it drives the insert hand-over of the
// time-priority window and feeds the now-playing window.
class frmPlayer : public DeckWindow
{
    Q_OBJECT
public:
    explicit frmPlayer(QWidget *parent = nullptr);

    // Seconds subtracted from the time left shown.
    int16_t TransitionLead = 0;

    // The file name the now-playing window gets: the path without its folders.
    static QString NowPlayingFileName(const QString &path);

    void spinTransitionTime_Change() override;
    void setTransitionTime(std::optional<int32_t> seconds) override;

    // While paused with a current deck that holds no song that can play (a cue with nothing
    // selected, a failed open), cues the row the insert control's cue would take: the
    // row after ItemPlaying, or row 1. The song is logged when it resumes.
    void cueSongToResume();

    // "PlayingNow Live365": shows the now-playing window.
    QPushButton *cmdLive365id3 = nullptr;
    void cmdLive365id3_Click();

protected:
    void resumeCurrentDeck() override;
    int16_t timeLeftLead() const override { return TransitionLead; }
    bool cuesWhilePaused() const override { return true; }
    void listRanOut() override;
    void nowPlayingHandOff(QTreeWidgetItem *item, double length) override;
    void showInsertCountDown() override;
    void songDue() override;
    void nothingCouldPlay() override;

    // Settings, layout, start-up and shut-down
public:
    std::unique_ptr<cVolume> Mixer;
    QCheckBox *chkLinMute = nullptr;
    QCheckBox *chkMicMute = nullptr;
    QPushButton *cmdShowPlayer2 = nullptr; // never shown
    QMenu *mnuView = nullptr;
    QAction *mnuLineUpWindows = nullptr;
    QMenu *mnuHelp = nullptr;
    QAction *mnuOnlineHelp = nullptr;

    void Form_Load() override;
    void chkLinMute_Click();
    void chkMicMute_Click();
    void cmdShowPlayer2_Click();
    void mnuLineUpWindows_Click();
    void mnuOnlineHelp_Click();

private:
    // The switches, the hidden button and the View and Help menus; run once by the
    // constructor.
    void createStartupControls();
};
