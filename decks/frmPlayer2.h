#pragma once

#include "decks/DeckWindow.h"

class QTimer;

// The time-priority window: its list of inserts ends, and it hands over only while playing.
class frmPlayer2 : public DeckWindow
{
    Q_OBJECT
public:
    explicit frmPlayer2(QWidget *parent = nullptr);

    int16_t PlayOverMusic = 0;
    int16_t InsertReady = 0; // 0 idle, 1 armed, 2 insert fade running
    int16_t GoingBackToMusic = 0;
    int16_t WaitForCurrentSongToEnd = 0;
    double DelayBeforePlay = 0.0;

    double VolumeRatio = 0.0;
    int16_t Countdown = 0;
    // Step counter of the insert and return fades, apart from DoingTransition, which this
    // window's own song-to-song transition counts with and resets at every hand-over.
    int16_t fadeStep = 0;

    // Insert strip above the playlist.
    QPushButton *cmdInsertNow = nullptr;
    QPushButton *cmdBackToMusic = nullptr;
    QPushButton *cmdPrepareInsert = nullptr;
    QCheckBox *chkPlayOverMusic = nullptr;
    QCheckBox *chkWaitForSong = nullptr;
    QLabel *lblReady = nullptr;
    std::array<QLabel *, 1> lblCountDown{};
    QPushButton *cmdAbortInsert = nullptr;
    QTimer *tmrCountDown = nullptr;
    QTimer *tmrTransition2 = nullptr;
    QTimer *tmrTransition3 = nullptr;

    void cmdInsertNow_Click();
    void cmdBackToMusic_Click();

    void spinTransitionTime_Change() override;
    // Also keeps the search window at this window's right edge.
    void Form_Resize() override;
    void optTransition_Click(int Index) override;

protected:
    void songDue() override;
    // Ends the inserts as the end of the list does, also in shuffle mode, which never ends.
    void nothingCouldPlay() override;
    // Play's resume is heard: a deck the end of a break left silent comes to its level.
    void resumeCurrentDeck() override;
    void playlistOpened(const QString &FileName) override;
    int16_t logFolderCallerNumber() const override { return 2; }

private:
    // Builds and connects the insert strip's controls other than lblCountDown.
    void createInsertControls();

    // Insert control
public:
    void cmdPrepareInsert_Click();
    void PrepareInsert();
    void cmdAbortInsert_Click();
    void tmrCountDown_Timer();
    void tmrTransition2_Timer();
    void tmrTransition3_Timer();
    void chkPlayOverMusic_Click();
    void chkWaitForSong_Click();

private:
    // The timing window's preload in seconds.
    double preLoadTime() const;
    // Ratio and interval of a fade that is about to start on the given timer.
    void setUpFade(QTimer *timer);
    // One tick of either fade; returns false when the fade has ended.
    bool fadeTick(bool returning);
    void endInsertFade();
    void endReturnFade();
    void hideInsertReady();
    // A break holds the music down: the insert fade runs, or it has left the music waiting
    // cued and paused, and no return fade has started since.
    bool breakHoldsMusic() const;
    // Back To Music when a break holds the music and nothing of this window plays.
    void bringMusicBackIfSilent();
    // Music a break left cued and paused plays on at its level, as inserts over the music
    // leave it.
    void resumeHeldMusic();
    // The fades no longer move the music: it goes back to its level.
    void releaseMusicFromFade();
    // Loads the current row, or the first row after it round the list that opens; false
    // when none does.
    bool loadPlayableInsert();
    // The insert fader's position for a new insert before the fade's next step.
    int insertStartPosition() const;
    // Stops an insert fade that has no insert to bring up.
    void dropInsertFade();
    // Insert Now stops a music transition that is running; its outgoing deck then fades
    // with the insert fade and stops at the fade's end.
    void takeOverMusicTransition();
    // Music playing or paused goes to its level when a Mix fade is to leave it alone.
    void musicAtLevelUnderMix();
    void fadeMusicOutgoing();
    void stopMusicOutgoing();
    // Also stops a music transition still running.
    void silenceMusicOutgoing();

    bool musicHeld = false;
    int musicOutgoingFrom = -1; // the outgoing music fader's position when taken over

    // Settings, layout, start-up and shut-down
public:
    // The help menu's names are swapped against the music window's.
    QMenu *mnuOnlineHelp = nullptr;
    QAction *mnuHelp = nullptr;

    void Form_Load() override;
    void mnuHelp_Click();

protected:
    void getOwnSettings(const QString &appName) override;
    void saveOwnSettings(const QString &appName) override;

private:
    // The Help menu; run once by the constructor.
    void createStartupControls();
};
