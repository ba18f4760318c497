// The insert strip of the time-priority window: preparing an insert, the count-down, the
// insert fade that takes the music window down and the return fade that brings it back.
#include "decks/frmPlayer2.h"

#include "app/Forms.h"
#include "decks/InsertFade.h"
#include "decks/WrappingPushButton.h"
#include "decks/frmPlayer.h"
#include "platform/shell/Twips.h"
#include "timing/frmTiming.h"

#include <QCheckBox>
#include <QFont>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <limits>

using tunora::twipsRect;

namespace {

QFont stripFont(double points)
{
    QFont font;
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

QPushButton *stripButton(QWidget *parent, const QString &caption, const char *backColour,
                         const QRect &twips)
{
    auto *button = new WrappingPushButton(caption, parent);
    button->setGeometry(twipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    button->setFont(stripFont(8.25));
    button->setFaceColour(QColor(QLatin1String(backColour)));
    return button;
}

QCheckBox *stripCheckBox(QWidget *parent, const QString &caption, const QRect &twips)
{
    auto *box = new QCheckBox(caption, parent);
    box->setGeometry(twipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    box->setFont(stripFont(8.25));
    // Colours through the palette: a style sheet background would also fill the box of the
    // indicator, leaving an empty box black on black.
    QPalette palette = box->palette();
    palette.setColor(box->backgroundRole(), Qt::black);
    palette.setColor(QPalette::WindowText, QColor(0x00, 0xff, 0x00));
    box->setPalette(palette);
    box->setAutoFillBackground(true);
    return box;
}

// A fader takes only positions within its range; any other leaves it where it is.
void setFader(QSlider *fader, int position)
{
    if (fader && position >= fader->minimum() && position <= fader->maximum())
        fader->setValue(position);
}

QSlider *currentFader(DeckWindow &window)
{
    return window.vscVolume[window.ChannelPlaying & 1];
}

// A deck whose file opened and has something to play.
bool canPlay(const Player *player)
{
    return player && !player->FileName().isEmpty() && player->Duration() > 0;
}

} // namespace

void frmPlayer2::createInsertControls()
{
    QWidget *strip = centralWidget();
    cmdInsertNow =
        stripButton(strip, QStringLiteral("Insert Now"), "#ffff00", QRect(120, 120, 855, 615));
    cmdBackToMusic =
        stripButton(strip, QStringLiteral("Back To Music"), "#00ff00", QRect(1080, 120, 855, 615));
    cmdPrepareInsert =
        stripButton(strip, QStringLiteral("Prepare Insert"), "#00ffff", QRect(2520, 120, 855, 615));
    chkPlayOverMusic =
        stripCheckBox(strip, QStringLiteral("Play Ads Over Music"), QRect(3480, 30, 2895, 225));
    chkWaitForSong = stripCheckBox(strip, QStringLiteral("Wait for current song to end"),
                                   QRect(3480, 270, 2895, 225));

    lblReady = new QLabel(QStringLiteral("READY"), strip);
    lblReady->setGeometry(twipsRect(3480, 480, 1095, 345));
    lblReady->setFont(stripFont(13.5));
    lblReady->setAlignment(Qt::AlignCenter);
    lblReady->setStyleSheet(QStringLiteral("QLabel { color: white; background-color: red; }"));
    lblReady->hide();

    lblCountDown[0]->setText(QString());
    lblCountDown[0]->setFont(stripFont(13.5));
    lblCountDown[0]->setAlignment(Qt::AlignCenter);
    lblCountDown[0]->setStyleSheet(
        QStringLiteral("QLabel { color: red; background-color: black; }"));

    cmdAbortInsert =
        stripButton(strip, QStringLiteral("ABORT"), "#ff0000", QRect(5520, 480, 855, 345));
    cmdAbortInsert->hide();

    tmrCountDown = new QTimer(this);
    tmrCountDown->setInterval(1000);
    tmrTransition2 = new QTimer(this);
    tmrTransition2->setInterval(100);
    tmrTransition3 = new QTimer(this);
    tmrTransition3->setInterval(100);

    connect(cmdInsertNow, &QPushButton::clicked, this, [this] { cmdInsertNow_Click(); });
    connect(cmdBackToMusic, &QPushButton::clicked, this, [this] { cmdBackToMusic_Click(); });
    connect(cmdPrepareInsert, &QPushButton::clicked, this, [this] { cmdPrepareInsert_Click(); });
    connect(cmdAbortInsert, &QPushButton::clicked, this, [this] { cmdAbortInsert_Click(); });
    connect(chkPlayOverMusic, &QCheckBox::toggled, this, [this] { chkPlayOverMusic_Click(); });
    connect(chkWaitForSong, &QCheckBox::toggled, this, [this] { chkWaitForSong_Click(); });
    connect(tmrCountDown, &QTimer::timeout, this, [this] { tmrCountDown_Timer(); });
    connect(tmrTransition2, &QTimer::timeout, this, [this] { tmrTransition2_Timer(); });
    connect(tmrTransition3, &QTimer::timeout, this, [this] { tmrTransition3_Timer(); });
}

double frmPlayer2::preLoadTime() const
{
    return forms().timing().PreLoadTime;
}

void frmPlayer2::cmdPrepareInsert_Click()
{
    DelayBeforePlay = preLoadTime();
    lblReady->show();
    cmdAbortInsert->show();
    PrepareInsert();
    // Prepared while a break holds the music down and nothing of this window is on air (an
    // "Ads" event stops this window first): the music comes back until the insert starts.
    bringMusicBackIfSilent();
}

void frmPlayer2::PrepareInsert()
{
    if (WaitForCurrentSongToEnd == 0 && DelayBeforePlay == 0.0) {
        cmdInsertNow_Click();
    } else if (WaitForCurrentSongToEnd == 0) {
        Countdown = tunora::countdownFor(DelayBeforePlay);
        tmrCountDown->start(); // a running count starts again
    } else {
        // The music window fills the count-down label and presses Insert Now at its
        // song's transition point.
        InsertReady = 1;
    }
}

void frmPlayer2::tmrCountDown_Timer()
{
    if (Countdown > std::numeric_limits<int16_t>::min())
        --Countdown;
    lblCountDown[0]->setText(QString::number(Countdown));
    if (Countdown <= 0) {
        cmdInsertNow_Click();
        tmrCountDown->stop();
    }
}

void frmPlayer2::hideInsertReady()
{
    lblReady->hide();
    lblCountDown[0]->setText(QString());
    cmdAbortInsert->hide();
}

void frmPlayer2::cmdAbortInsert_Click()
{
    tmrCountDown->stop();
    InsertReady = 0;
    hideInsertReady();
}

void frmPlayer2::chkPlayOverMusic_Click()
{
    const int16_t before = PlayOverMusic;
    PlayOverMusic = chkPlayOverMusic->isChecked() ? 1 : 0;
    if (before == 0 && PlayOverMusic != 0)
        releaseMusicFromFade();
    else if (before != 0 && PlayOverMusic == 0 && tmrTransition2->isActive()) {
        // From now on the fade takes the music down: only for an insert that plays.
        if (CurrentStatus == 1)
            takeOverMusicTransition();
        else
            dropInsertFade();
    }
}

void frmPlayer2::releaseMusicFromFade()
{
    // A fade that stops moving the music half-way would leave it far below its level for
    // the rest of the song: it goes back to its level now, and an outgoing song the insert
    // fade had taken over stops.
    if (musicOutgoingFrom >= 0)
        stopMusicOutgoing();
    frmPlayer &music = forms().player();
    if (tmrTransition2->isActive() || tmrTransition3->isActive())
        music.hscVolume_Change();
}

// Inserts play over the music for playlists named "mo-...". Checking the box runs its
// handler, which copies the value into PlayOverMusic.
void frmPlayer2::playlistOpened(const QString &FileName)
{
    if (!chkPlayOverMusic)
        return;
    const qsizetype slash =
        std::max(FileName.lastIndexOf(QLatin1Char('\\')), FileName.lastIndexOf(QLatin1Char('/')));
    const QString name = FileName.mid(slash + 1);
    chkPlayOverMusic->setChecked(name.left(3).toLower() == QLatin1String("mo-"));
}

void frmPlayer2::chkWaitForSong_Click()
{
    WaitForCurrentSongToEnd = chkWaitForSong->isChecked() ? 1 : 0;
}

bool frmPlayer2::breakHoldsMusic() const
{
    if (GoingBackToMusic != 0)
        return false;
    if (tmrTransition2->isActive() && PlayOverMusic == 0)
        return true;
    // Music a break left cued and paused waits for the break's end also when the inserts
    // have since been set to play over it.
    return musicHeld && forms().player().CurrentStatus == 2;
}

void frmPlayer2::resumeHeldMusic()
{
    frmPlayer &music = forms().player();
    if (!musicHeld || music.CurrentStatus != 2)
        return;
    musicHeld = false;
    music.cueSongToResume();
    music.btnPause_Click();
    music.hscVolume_Change();
}

void frmPlayer2::bringMusicBackIfSilent()
{
    if (breakHoldsMusic() && CurrentStatus != 1)
        cmdBackToMusic_Click();
}

void frmPlayer2::cmdInsertNow_Click()
{
    cmdAbortInsert_Click();
    // With no insert to play, fading the music out would leave the station silent: the
    // insert is dropped and the music goes on as it is, or comes back when a break has
    // taken it down.
    if (rowCount() == 0) {
        bringMusicBackIfSilent();
        return;
    }
    // A paused insert resumes where it stood; a pause with nothing loaded has nothing to
    // resume.
    const bool resume = CurrentStatus == 2 && canPlay(currentPlayer());
    if (!resume) {
        btnStop_Click();
        if (!loadPlayableInsert()) {
            // Not one row opens: the same, and a fade already running has nothing to bring
            // up either.
            bringMusicBackIfSilent();
            dropInsertFade();
            return;
        }
    }
    // A return fade still running would stop the new insert at its end while the insert
    // fade leaves the music cued and paused: it gives way to the insert.
    if (tmrTransition3->isActive()) {
        tmrTransition3->stop();
        GoingBackToMusic = 0;
        fadeStep = 0;
    }
    if (!tmrTransition2->isActive())
        fadeStep = 0;

    if (!resume) {
        Player *player = currentPlayer();
        // The insert is heard from its first sample at the level the fade starts it at,
        // not at its master level until the first step takes it down again.
        setFader(currentFader(*this), insertStartPosition());
        player->PlayFile();
        writeLogLine(0, QString(), player->FileName());
    } else {
        // Resumed, it starts where the fade starts it too, not at the level it was paused at.
        setFader(currentFader(*this), insertStartPosition());
        btnPause_Click();
    }
    InsertReady = 2;
    showStatus(1, PlayText);
    if (PlayOverMusic == 0) {
        takeOverMusicTransition();
        musicAtLevelUnderMix();
    } else {
        resumeHeldMusic();
    }
    setUpFade(tmrTransition2);
    tmrTransition2->start();
}

void frmPlayer2::dropInsertFade()
{
    if (!tmrTransition2->isActive())
        return;
    tmrTransition2->stop();
    fadeStep = 0;
    InsertReady = 0;
}

bool frmPlayer2::loadPlayableInsert()
{
    // The current row first, then the rows after it round the list, each once.
    const int rows = rowCount();
    for (int tried = 0; tried < rows; ++tried) {
        if (tried > 0 && !setItemPlaying(ItemPlaying >= rows ? 1 : ItemPlaying + 1))
            return false;
        LoadCurrentSong();
        if (canPlay(currentPlayer()))
            return true;
    }
    return false;
}

int frmPlayer2::insertStartPosition() const
{
    const frmPlayer &music = forms().player();
    tunora::InsertFadeLevels levels;
    levels.insertLevel = hscVolume->value();
    levels.insertTop = hscVolume->maximum();
    levels.musicLevel = music.hscVolume->value();
    levels.musicTop = music.hscVolume->maximum();
    levels.musicFollows = false;
    return tunora::insertStartPosition(TransitionType, levels, fadeStep + 1);
}

void frmPlayer2::takeOverMusicTransition()
{
    frmPlayer &music = forms().player();
    if (!music.tmrTransition->isActive())
        return;
    // The music's own transition would keep its outgoing song on air under the insert, and
    // its steps would bring the incoming song back up: the insert fade takes both decks down.
    music.tmrTransition->stop();
    music.DoingTransition = 0;
    QSlider *outgoing = music.vscVolume[(1 - music.ChannelPlaying) & 1];
    musicOutgoingFrom = outgoing->value();
    fadeMusicOutgoing();
    musicAtLevelUnderMix();
}

void frmPlayer2::musicAtLevelUnderMix()
{
    // A Mix fade leaves the music where it stands until its end: music that a transition or a
    // return fade had only begun to bring up would stay near silence all through it.
    frmPlayer &music = forms().player();
    if (TransitionType == tunora::Mix && music.CurrentStatus != 0)
        music.hscVolume_Change();
}

void frmPlayer2::fadeMusicOutgoing()
{
    if (musicOutgoingFrom < 0)
        return;
    frmPlayer &music = forms().player();
    const int steps = std::max(1, int(hscVolume->value()));
    const int from = musicOutgoingFrom;
    // From where it stood to silence over the fade's steps, never louder than it is.
    const int target =
        std::min(FaderMax, from + ((FaderMax - from) * fadeStep + steps - 1) / steps);
    QSlider *outgoing = music.vscVolume[(1 - music.ChannelPlaying) & 1];
    if (target > outgoing->value())
        setFader(outgoing, target);
    // Silent now: it has nothing left to play.
    if (outgoing->value() >= FaderMax)
        stopMusicOutgoing();
}

void frmPlayer2::stopMusicOutgoing()
{
    frmPlayer &music = forms().player();
    musicOutgoingFrom = -1;
    const int outgoing = (1 - music.ChannelPlaying) & 1;
    setFader(music.vscVolume[outgoing], FaderMax);
    if (Player *player = music.Players[outgoing].get())
        player->StopFile();
}

void frmPlayer2::silenceMusicOutgoing()
{
    frmPlayer &music = forms().player();
    if (music.tmrTransition->isActive()) {
        music.tmrTransition->stop();
        music.DoingTransition = 0;
    }
    stopMusicOutgoing();
}

void frmPlayer2::setUpFade(QTimer *timer)
{
    const int level = hscVolume->value();
    if (const auto ratio = tunora::volumeRatioFor(forms().player().hscVolume->value(), level))
        VolumeRatio = *ratio;
    if (const auto interval = tunora::insertFadeInterval(TransitionTime, level))
        timer->setInterval(*interval);
}

bool frmPlayer2::fadeTick(bool returning)
{
    using What = tunora::InsertFadeAction::What;
    frmPlayer &music = forms().player();

    if (fadeStep < std::numeric_limits<int16_t>::max())
        ++fadeStep;

    tunora::InsertFadeLevels levels;
    levels.step = fadeStep;
    levels.insertLevel = hscVolume->value();
    levels.insertTop = hscVolume->maximum();
    levels.musicLevel = music.hscVolume->value();
    levels.musicTop = music.hscVolume->maximum();
    levels.ratio = VolumeRatio;
    levels.musicFollows = PlayOverMusic == 0;

    const tunora::InsertFadeStep step = returning ? tunora::returnFadeStep(TransitionType, levels)
                                                  : tunora::insertFadeStep(TransitionType, levels);
    if (step.ends)
        return false;

    fadeMusicOutgoing();
    for (int i = 0; i < step.count; ++i) {
        const tunora::InsertFadeAction &action = step.actions[i];
        switch (action.what) {
        case What::SetInsert:
            setFader(currentFader(*this), action.value);
            break;
        case What::SetMusic: {
            // The insert fade only ever takes the music down and the return fade only ever
            // brings it up, whatever else has moved its fader meanwhile.
            QSlider *fader = currentFader(music);
            if (returning ? action.value <= fader->value() : action.value >= fader->value())
                setFader(fader, action.value);
            break;
        }
        case What::ApplyInsertLevel:
            hscVolume_Change();
            break;
        case What::ApplyMusicLevel:
            music.hscVolume_Change();
            break;
        case What::SetCounter:
            if (action.value <= std::numeric_limits<int16_t>::max())
                fadeStep = static_cast<int16_t>(action.value);
            break;
        case What::StopIdleInsert:
            if (Player *idle = otherPlayer())
                idle->StopFile();
            break;
        }
    }
    return true;
}

void frmPlayer2::tmrTransition2_Timer()
{
    if (!fadeTick(false))
        endInsertFade();
}

void frmPlayer2::endInsertFade()
{
    fadeStep = 0;
    tmrTransition2->stop();
    frmPlayer &music = forms().player();
    if (PlayOverMusic == 0) {
        setFader(currentFader(music), FaderMax);
        silenceMusicOutgoing();
    }

    InsertReady = 0;
    // Every kind ends with the insert at its level; a kind changed during the fade may have
    // left it far below, for the rest of the insert. The window's own transition, when one
    // runs, brings its incoming insert there itself.
    if (CurrentStatus == 1 && !tmrTransition->isActive())
        hscVolume_Change();
    // An insert prepared during the fade keeps its READY and its count-down.
    if (!tmrCountDown->isActive())
        hideInsertReady();
    mnuShowItemInPlay_Click();

    if (PlayOverMusic != 0)
        return;
    // The music's next song waits cued: the row after the one on air, or row 1 after the
    // last row.
    const int rows = music.rowCount();
    const int next = int(music.ItemPlaying) + 1;
    QTreeWidgetItem *item = music.row(next >= 1 && next <= rows ? next : 1);
    if (!item)
        return;
    music.lstClipList->setCurrentItem(item, 0,
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    item->setSelected(true);
    music.mnuCueSelectedItem_Click();
    // The cue writes no log line; the song is logged when it goes on air.
    music.LogOnResume = true;
    musicHeld = true;
    music.mnuShowItemInPlay_Click();
}

void frmPlayer2::resumeCurrentDeck()
{
    // The end of a break leaves the insert's fader silent and its deck stopped; Pause and then
    // Play would run it unheard under "Play". Nothing else brings it up, so it comes back at
    // the window's level. A list cleared since has nothing to resume.
    if (rowCount() == 0) {
        btnStop_Click();
        return;
    }
    if (!tmrTransition->isActive() && !tmrTransition2->isActive() && !tmrTransition3->isActive() &&
        currentPlayer() && currentFader(*this)->value() >= FaderMax)
        hscVolume_Change();
    DeckWindow::resumeCurrentDeck();
}

void frmPlayer2::nothingCouldPlay()
{
    // A break that holds the music down, or an insert fade on its way, ends as the end of the
    // list ends it: Back To Music. Music the break does not hold plays on as it is; a return
    // fade already running keeps its course.
    const bool breakRuns = breakHoldsMusic() || InsertReady == 2 || tmrTransition2->isActive();
    btnStop_Click();
    showNothingCouldPlay();
    if (breakRuns)
        cmdBackToMusic_Click();
}

void frmPlayer2::cmdBackToMusic_Click()
{
    frmPlayer &music = forms().player();
    // A return fade already on its way keeps its course: starting it again would put the
    // music back to silence half-way up, and the steps that bring it up may be behind it.
    // Only a music window that is not playing is set going again.
    if (GoingBackToMusic == 1 && tmrTransition3->isActive()) {
        if (music.CurrentStatus == 2)
            music.btnPause_Click();
        else if (music.CurrentStatus == 0)
            music.btnPlay_Click();
        return;
    }
    // An insert fade still running would share the step counter with the return fade and
    // could end after it, leaving the music silent: it stops here.
    if (tmrTransition2->isActive() || InsertReady == 2) {
        tmrTransition2->stop();
        InsertReady = 0;
        // An insert prepared since keeps its READY and its count-down.
        if (!tmrCountDown->isActive())
            hideInsertReady();
        fadeStep = 0;
    }
    musicHeld = false;

    GoingBackToMusic = 1;
    setUpFade(tmrTransition3);
    // A music window whose deck was emptied or holds a song that cannot play (its list was
    // replaced while it waited) takes up its list again, from the row its cue would take.
    music.cueSongToResume();
    if (PlayOverMusic == 0)
        setFader(currentFader(music), FaderMax);
    if (music.CurrentStatus == 2)
        music.btnPause_Click();
    else
        music.btnPlay_Click();
    // Over the music the return fade leaves the music alone: it plays at its level, also
    // when an earlier break left its fader down.
    if (PlayOverMusic != 0)
        music.hscVolume_Change();
    tmrTransition3->start();
}

void frmPlayer2::tmrTransition3_Timer()
{
    if (!fadeTick(true))
        endReturnFade();
}

void frmPlayer2::endReturnFade()
{
    fadeStep = 0;
    tmrTransition3->stop();
    if (musicOutgoingFrom >= 0)
        silenceMusicOutgoing();
    setFader(currentFader(*this), FaderMax);
    btnStop_Click();
    GoingBackToMusic = 0;
    // Back from the break the music plays at its level, wherever a fade cut short or an
    // odd step left it.
    frmPlayer &music = forms().player();
    if (music.CurrentStatus == 1)
        music.hscVolume_Change();
}
