/*
 * Plays the window's playlist through two decks that take turns. LoadCurrentSong builds a fresh
 * player for row ItemPlaying (numbered from 1) on deck ChannelPlaying, trims it by CutFirst and
 * CutLast, and sets the position slider and fader. DoTransition flips the deck before each load
 * and starts the transition timer. tmrPosition_Timer advances the row once the position nears the
 * trimmed end. CurrentStatus is shared by the button handlers: 0 is stopped, 1 playing and 2
 * paused, as showStatus is called. The paths that fail to open are gathered in failedFiles, so
 * each failing file is logged once per run, and nothingCouldPlay is called once every row has
 * failed.
 */
#include "decks/DeckWindow.h"

#include "decks/NumberRanges.h"
#include "decks/RandomDraw.h"
#include "platform/mediagraph/MediaGraph.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <limits>

using tunora::fitsInt16;
using tunora::truncated;

namespace {

// Pads only the magnitude and then puts the sign in front, so -5 gives "-05" rather than "0-5".
// Values of three digits or more keep all their digits, so 125 gives "125".
QString twoDigits(int64_t value)
{
    const QString digits =
        QStringLiteral("%1").arg(value < 0 ? -value : value, 2, 10, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

} // namespace

void DeckWindow::setTotLength(QTreeWidgetItem *item, double seconds)
{
    item->setText(ColTotLength, QString::number(seconds, 'f', QLocale::FloatingPointShortest));
}

// The seconds are what is left after the whole minutes. For example, 125 seconds gives 2 and 5,
// shown as "02:05".
QString DeckWindow::SegToMin(const double &Segundos) const
{
    const int64_t minutes = truncated(Segundos / 60.0);
    const int64_t seconds = truncated(Segundos - double(minutes) * 60.0);
    return twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
}

int DeckWindow::rowCount() const
{
    return lstClipList->topLevelItemCount();
}

// Rows are numbered from 1, like ItemPlaying. A row of 0, a negative row or a row past the end
// gives nullptr, and callers test for it.
QTreeWidgetItem *DeckWindow::row(int n) const
{
    if (n < 1 || n > rowCount())
        return nullptr;
    return lstClipList->topLevelItem(n - 1);
}

// The current item wins only while it is also selected; otherwise the first selected item is used.
// The result is a row numbered from 1, or 0 when nothing is selected.
int DeckWindow::selectedRow() const
{
    QTreeWidgetItem *item = lstClipList->currentItem();
    if (!item || !item->isSelected()) {
        const QList<QTreeWidgetItem *> selected = lstClipList->selectedItems();
        item = selected.isEmpty() ? nullptr : selected.first();
    }
    return item ? lstClipList->indexOfTopLevelItem(item) + 1 : 0;
}

// A value outside int16_t leaves ItemPlaying unchanged and returns false, so stepping past 32767
// never wraps to a negative row.
bool DeckWindow::setItemPlaying(int value)
{
    if (!fitsInt16(value))
        return false;
    ItemPlaying = static_cast<int16_t>(value);
    return true;
}

bool DeckWindow::stepItemPlaying(int delta)
{
    return setItemPlaying(int(ItemPlaying) + delta);
}

void DeckWindow::showStatus(int16_t status, const QString &text)
{
    CurrentStatus = status;
    lblStatus->setText(text);
}

void DeckWindow::writeLogLine(int16_t logActivation, const QString &strError,
                              const QString &logLine)
{
    WriteLog(logActivation, strError, logLine);
}

// Only the lowest bit of ChannelPlaying picks the deck, so the index is always 0 or 1.
void DeckWindow::LoadCurrentSong()
{
    const int ch = ChannelPlaying & 1;
    LogOnResume = false;
    if (Players[ch])
        Players[ch]->StopFile();
    // Release the old deck's graph before building the next one.
    Players[ch].reset();
    Players[ch] = std::make_unique<Player>();
    Player &player = *Players[ch];

    if (cmbOutputDevices->currentIndex() >= 0)
        player.setOutputDevice(cmbOutputDevices->currentText());

    // A row below 1 or beyond the list starts over at row 1, so the list loops. An empty list
    // leaves item null, and the player gets no file name.
    if (ItemPlaying < 1)
        ItemPlaying = 1;
    if (ItemPlaying > rowCount())
        ItemPlaying = 1;
    QTreeWidgetItem *item = row(ItemPlaying);

    const QString path = item ? item->text(ColLocation) : QString();
    if (item)
        player.setFileName(path);
    // A load the tick did not start begins a new run of attempts.
    if (!tickHandingOver)
        failedFiles.clear();
    // A positive result from OpenFile counts as a failure.
    const bool failed = player.OpenFile() > 0;
    deckOpenFailed[ch] = failed;
    failedAgain = false;
    // A success ends the run, so a later failure of the same file is logged again.
    if (!failed) {
        failedFiles.clear();
    } else if (failedFiles.contains(path)) {
        // Logged already in this run: a list that cannot play writes one line per file.
        failedAgain = true;
    } else {
        failedFiles.insert(path);
        writeLogLine(0, QStringLiteral("**ERROR**"), QString());
    }
    // This is true only for a failed load that tmrPosition_Timer started; that method then checks
    // everyRowFailed.
    tickLoadFailed = tickHandingOver && failed;

    const int32_t duration = player.Duration();
    // Computed in 64 bits so the subtraction cannot overflow. For example, a duration of 200 with
    // CutFirst 5 and CutLast 10 plays 5 to 190, and the length is 185, shown as "03:05".
    const int64_t endPos = int64_t(duration) - CutLast;
    if (endPos >= std::numeric_limits<int32_t>::min() &&
        endPos <= std::numeric_limits<int32_t>::max()) {
        StartPos = CutFirst;
        EndPos = static_cast<int32_t>(endPos);
    } else {
        StartPos = 0;
        EndPos = 0;
    }
    if (item) {
        setTotLength(item, duration);
    } else {
        StartPos = 0;
        EndPos = 0;
    }
    // Trims that leave nothing play the whole file. For example, a duration of 8 with CutFirst 5
    // and CutLast 10 gives an end of -2, so 0 to 8 is used. A missing row also falls back to 0 to
    // duration here.
    if (StartPos >= EndPos) {
        StartPos = 0;
        EndPos = duration;
    }
    const double length = double(EndPos) - double(StartPos);
    if (item)
        item->setText(ColLength, SegToMin(length));

    player.setPosition(StartPos);

    // The fader is set to full and its change handler runs, so the new player takes that level.
    vscVolume[ch]->setValue(FaderMax);
    vscVolume_Change(ch);

    if (!tmrPosition->isActive())
        tmrPosition->start();

    PositionUpdating = 1;
    hscPosition->setValue(0);
    // The slider's maximum is the trimmed length in whole seconds. It is set only when it fits in
    // int16_t and is not negative; otherwise the old maximum stays.
    const int64_t maximum = truncated(length);
    if (fitsInt16(maximum) && maximum >= 0)
        hscPosition->setMaximum(static_cast<int>(maximum));
    PositionUpdating = 0;

    nowPlayingHandOff(item, length);
}

void DeckWindow::nowPlayingHandOff(QTreeWidgetItem *, double) {}

// From pause this resumes the current deck, and from stop it starts at row 1. While playing it
// only rewrites the status text, which ends as Play in every case.
void DeckWindow::btnPlay_Click()
{
    if (CurrentStatus == 2) {
        resumeCurrentDeck();
    } else if (CurrentStatus == 0) {
        ItemPlaying = 1;
        DoTransition();
    }
    showStatus(1, PlayText);
}

void DeckWindow::resumeCurrentDeck()
{
    Player *player = currentPlayer();
    if (!player)
        return;
    player->PlayFile();
    // LogOnResume is cleared before the write, so the file line is written once per setting of the
    // flag.
    if (LogOnResume) {
        LogOnResume = false;
        writeLogLine(0, QString(), player->FileName());
    }
}

void DeckWindow::btnPause_Click()
{
    // Pause while paused acts as Play, so the button toggles.
    if (CurrentStatus == 2) {
        btnPlay_Click();
        return;
    }
    if (Player *player = currentPlayer())
        player->PauseFile();
    showStatus(2, PauseText);
}

void DeckWindow::btnStop_Click()
{
    // Both decks are stopped, so neither keeps sounding.
    if (Player *player = currentPlayer())
        player->StopFile();
    if (Player *player = otherPlayer())
        player->StopFile();
    showStatus(0, StopText);
}

void DeckWindow::btnNext_Click()
{
    // A paused window is resumed first. The row then moves by one and DoTransition loads it on the
    // other deck; a step outside int16_t leaves the row as it is.
    if (CurrentStatus == 2)
        btnPlay_Click();
    stepItemPlaying(+1);
    DoTransition();
}

void DeckWindow::btnBack_Click()
{
    if (CurrentStatus == 2)
        btnPlay_Click();
    stepItemPlaying(-1);
    DoTransition();
}

// Loads the selected row on the current deck without flipping decks and leaves it paused. The
// status becomes paused even when no row is selected.
void DeckWindow::mnuCueSelectedItem_Click()
{
    const int ch = ChannelPlaying & 1;
    LogOnResume = false;
    Players[ch].reset();
    Players[ch] = std::make_unique<Player>();
    deckOpenFailed[ch] = false;

    const int n = selectedRow();
    if (n >= 1 && n <= rowCount() && fitsInt16(n)) {
        row(n)->setSelected(false);
        ItemPlaying = static_cast<int16_t>(n);
        LoadCurrentSong();
        Players[ch]->PlayFile();
        Players[ch]->PauseFile();
        hscVolume_Change();
    }
    showStatus(2, PauseText);
    mnuShowItemInPlay_Click();
}

void DeckWindow::mnuPlaySelectedItem_Click()
{
    const int n = selectedRow();
    if (n >= 1 && n <= rowCount() && fitsInt16(n)) {
        row(n)->setSelected(false);
        ItemPlaying = static_cast<int16_t>(n);
        DoTransition();
    }
    showStatus(1, PlayText);
}

void DeckWindow::listRanOut()
{
    ItemPlaying = 0;
}

void DeckWindow::prepareNextSong()
{
    // In random mode the next row is unknown, so nothing is prepared.
    if (chkRndPlay->checkState() == Qt::Checked)
        return;
    if (QTreeWidgetItem *next = row(ItemPlaying + 1))
        tunora::prepareMediaFile(next->text(ColLocation));
}

void DeckWindow::DoTransition()
{
    // A row of -1 marks a list that was found empty, and this returns until something sets the row
    // again.
    if (ItemPlaying == -1)
        return;
    if (rowCount() == 0) {
        btnStop_Click();
        ItemPlaying = -1;
        tmrTransition->stop();
        return;
    }
    // A row past the end goes to listRanOut, which sets the row to 0; the next load then wraps it
    // to 1.
    if (ItemPlaying > rowCount()) {
        listRanOut();
        return;
    }

    // Flips between deck 0 and deck 1, so the new file loads on the deck that is not the current
    // one.
    ChannelPlaying = static_cast<int16_t>(1 - ChannelPlaying);
    LoadCurrentSong();

    Player &player = *currentPlayer();
    const bool cuePaused = CurrentStatus == 2 && cuesWhilePaused();
    player.PlayFile();
    if (cuePaused)
        player.PauseFile();

    // failedAgain is set when this file has already been logged as failed in the run, so it gets
    // no second line.
    if (!failedAgain)
        writeLogLine(0, QString(), player.FileName());
    mnuShowItemInPlay_Click();
    DoingTransition = 0;
    prepareNextSong();

    if (TransitionTime == 0) {
        tmrTransition_Timer();
        return;
    }

    // A level of 0 or an interval beyond the timer's 16-bit range keeps the old interval.
    const int level = hscVolume->value();
    if (level != 0) {
        // The interval in milliseconds is TransitionTime × 1000 / level. For example, a
        // TransitionTime of 1 at level 64 gives 15.625 before truncation.
        const int64_t interval = truncated(double(TransitionTime) * 1000.0 / double(level));
        if (interval >= 0 && interval <= 65535)
            tmrTransition->setInterval(static_cast<int>(interval));
    }

    // When the song is cued while paused, one fade step runs at once and the other deck's fader
    // goes back to full instead of the timer starting.
    if (cuePaused) {
        tmrTransition_Timer();
        vscVolume[(1 - ChannelPlaying) & 1]->setValue(FaderMax);
        hscVolume_Change();
        return;
    }
    if (!tmrTransition->isActive())
        tmrTransition->start();
}

void DeckWindow::tmrPosition_Timer()
{
    lblTotal->setText(SegToMin(double(EndPos) - double(StartPos)));

    Player *player = currentPlayer();
    if (!player)
        return;

    // One reading per tick: each asks the whole pipeline, and the labels, the thumb and the
    // change point then agree on the same second.
    const int32_t position = player->Position();
    lblTimeLeft->setText(SegToMin(double(EndPos) - double(position) - double(timeLeftLead())));
    lblPosition->setText(SegToMin(double(position) - double(StartPos)));

    showInsertCountDown();

    // The thumb the operator holds stays under the mouse.
    PositionUpdating = 1;
    const int64_t value = int64_t(position) - StartPos;
    if (value >= hscPosition->minimum() && value <= hscPosition->maximum() &&
        !hscPosition->isSliderDown())
        hscPosition->setValue(static_cast<int>(value));
    PositionUpdating = 0;

    // A deck whose file could not be opened is due at once; a stopped window tries no
    // further row by itself.
    if (CurrentStatus == 0 && deckOpenFailed[ChannelPlaying & 1])
        return;
    // The handover fires at EndPos - TransitionTime. For example, with EndPos 190 and
    // TransitionTime 1 it fires once the position reaches 189.
    if (int64_t(position) < int64_t(EndPos) - TransitionTime)
        return;

    if (chkRndPlay->checkState() == Qt::Checked) {
        const double r = tunora::randomDraw();
        // The draw is scaled to the row count and shifted to start at 1; for example, a draw of
        // 0.5 with 10 rows gives row 6. The cap keeps the +1 from overflowing int.
        setItemPlaying(static_cast<int>(std::min<int64_t>(truncated(r * rowCount()),
                                                          std::numeric_limits<int>::max() - 1)) +
                       1);
    } else {
        stepItemPlaying(+1);
    }
    // This marks the load as the tick's own, so LoadCurrentSong keeps failedFiles across
    // consecutive failing rows.
    tickHandingOver = true;
    tickLoadFailed = false;
    songDue();
    tickHandingOver = false;
    if (tickLoadFailed && everyRowFailed())
        nothingCouldPlay();
    tickLoadFailed = false;
}

void DeckWindow::showNothingCouldPlay()
{
    showStatusBarText(
        QStringLiteral("None of the %1 file(s) of the list could be opened; play stopped.")
            .arg(rowCount()));
}

// Checks each row once, starting after ItemPlaying and wrapping around, and stops at the first
// path not in failedFiles. An empty list gives false.
bool DeckWindow::everyRowFailed() const
{
    const int count = rowCount();
    for (int k = 0; k < count; ++k) {
        const int r = (std::max<int>(ItemPlaying, 0) + k) % count + 1;
        if (!failedFiles.contains(row(r)->text(ColLocation)))
            return false;
    }
    return count > 0;
}
