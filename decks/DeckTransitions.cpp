// The transition options, the transition tick, the master level and deck faders, the
// position slider and the hidden pitch and balance sliders of both deck windows.
#include "decks/DeckSettings.h"
#include "decks/DeckWindow.h"
#include "decks/NumberRanges.h"
#include "decks/TransitionPictures.h"
#include "decks/TransitionSteps.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <limits>

using namespace tunora;

void DeckWindow::setUpTransitionPictures()
{
    // The picture carries its own selection mark, so the button's indicator is hidden.
    for (int i = 0; i < int(optTransition.size()); ++i) {
        QRadioButton *button = optTransition[i];
        button->setText(QString());
        button->setStyleSheet(
            QStringLiteral("QRadioButton { spacing: 0px; }"
                           "QRadioButton::indicator { width: 0px; height: 0px; border: none; }"));
        button->setIconSize(kTransitionPictureSize);
        button->setIcon(QIcon(QPixmap::fromImage(transitionPicture(i, button->isChecked()))));
        connect(button, &QRadioButton::toggled, this, [button, i](bool checked) {
            button->setIcon(QIcon(QPixmap::fromImage(transitionPicture(i, checked))));
        });
    }
}

void DeckWindow::optTransition_Click(int Index)
{
    TransitionType = static_cast<int16_t>(Index);
}

void DeckWindow::spinTransitionTime_Change()
{
    TransitionTime = spinTransitionTime->value();
    lblTransitionTime->setText(QString::number(TransitionTime));
}

void DeckWindow::spinCutFirst_Change()
{
    CutFirst = spinCutFirst->value();
    lblCutFirst->setText(QString::number(CutFirst));
}

void DeckWindow::spinCutLast_Change()
{
    CutLast = spinCutLast->value();
    lblCutLast->setText(QString::number(CutLast));
}

void DeckWindow::setTransitionTime(std::optional<int32_t> seconds)
{
    giveStoredValue(*spinTransitionTime, seconds, kDefaultTransitionTime,
                    [this] { spinTransitionTime_Change(); });
}

// The music window's spinner starts at 1, yet a time of 0 has a meaning of its own: every
// hand-over is a cut in a single tick. The spinner stands at its first value, from which the
// operator's next step up takes over; the variable, the label and the lead say 0.
void frmPlayer::setTransitionTime(std::optional<int32_t> seconds)
{
    if (seconds != 0) {
        DeckWindow::setTransitionTime(seconds);
        return;
    }
    DeckWindow::setTransitionTime(spinTransitionTime->minimum());
    TransitionTime = 0;
    lblTransitionTime->setText(QString::number(TransitionTime));
    TransitionLead = transitionLeadFor(TransitionTime, TransitionType);
}

namespace {

// The option buttons as one control whose value is the index of the selected button.
struct TransitionButtons
{
    const std::array<QRadioButton *, 5> &buttons;
    int minimum() const { return 0; }
    int maximum() const { return int(buttons.size()) - 1; }
    int value() const
    {
        for (int i = 0; i < int(buttons.size()); ++i)
            if (buttons[i]->isChecked())
                return i;
        return -1;
    }
    void setValue(int index) { buttons[index]->setChecked(true); }
};

} // namespace

void DeckWindow::setTransitionType(std::optional<int32_t> kind)
{
    TransitionButtons buttons{optTransition};
    giveStoredValue(buttons, kind, kDefaultTransitionType, [this, &buttons] {
        if (const int selected = buttons.value(); selected >= 0)
            optTransition_Click(selected);
    });
}

void frmPlayer::spinTransitionTime_Change()
{
    DeckWindow::spinTransitionTime_Change();
    TransitionLead = transitionLeadFor(TransitionTime, TransitionType);
}

// In the time-priority window a transition time of 0 is a cut, and a cut is the only kind
// that goes with it.
void frmPlayer2::spinTransitionTime_Change()
{
    DeckWindow::spinTransitionTime_Change();
    if (TransitionTime == 0)
        optTransition[Cut]->setChecked(true);
}

void frmPlayer2::optTransition_Click(int Index)
{
    DeckWindow::optTransition_Click(Index);
    if (Index != Cut && TransitionTime == 0)
        spinTransitionTime->setValue(1);
}

void DeckWindow::tmrTransition_Timer()
{
    if (DoingTransition < std::numeric_limits<int16_t>::max())
        ++DoingTransition;
    const int step = DoingTransition;
    const int incoming = ChannelPlaying & 1;
    const int outgoing = (1 - ChannelPlaying) & 1;

    // A transition of no length runs this single tick only, so whatever the kind it cuts:
    // a first step of a fade would leave the incoming song all but silent.
    const int kind = TransitionTime == 0 ? int(Cut) : int(TransitionType);
    const TransitionStep next =
        transitionStep(kind, step, hscVolume->value(), hscVolume->maximum());
    if (next.ends) {
        DoingTransition = 0;
        tmrTransition->stop();
        if (Players[outgoing])
            Players[outgoing]->StopFile();
        return;
    }
    for (int i = 0; i < next.count; ++i) {
        const TransitionAction &action = next.actions[i];
        switch (action.what) {
        case TransitionAction::What::SetIn:
            vscVolume[incoming]->setValue(action.value);
            break;
        case TransitionAction::What::SetOut:
            vscVolume[outgoing]->setValue(action.value);
            break;
        case TransitionAction::What::ApplyMasterLevel:
            hscVolume_Change();
            break;
        case TransitionAction::What::StopOutgoing:
            if (Players[outgoing])
                Players[outgoing]->StopFile();
            break;
        }
    }
}

void DeckWindow::hscVolume_Change()
{
    const int maximum = hscVolume->maximum();
    const int position = maximum - hscVolume->value();
    vscVolume[ChannelPlaying & 1]->setValue(position);
    const int percent = masterPercent(maximum - position, maximum);
    lblMasterVolume->setText(QString::number(percent) + QLatin1Char('%'));
    prgMasterVolume->setValue(percent);
}

void DeckWindow::hscVolume_Scroll()
{
    hscVolume_Change();
}

void DeckWindow::vscVolume_Change(int Index)
{
    if (Index < 0 || Index > 1)
        return;
    const int position = vscVolume[Index]->value();
    const int percent = deckPercent(position, vscVolume[Index]->maximum());
    if (Players[Index])
        Players[Index]->setVolume(faderVolume(position));
    lblVolume[Index]->setText(QString::number(percent));
    prgVolume[Index]->setValue(percent);
}

void DeckWindow::showPositionTimes(int value)
{
    prgPosition->setValue(positionPercent(value, hscPosition->maximum()));
    lblPosition->setText(SegToMin(double(value)));
    const int64_t left = int64_t(EndPos) - StartPos - value - timeLeftLead();
    if (fitsInt32(left))
        lblTimeLeft->setText(SegToMin(double(left)));
}

void DeckWindow::hscPosition_Change()
{
    const int value = hscPosition->value();
    showPositionTimes(value);
    if (PositionUpdating != 1) {
        const int64_t target = int64_t(value) + StartPos;
        if (Player *player = currentPlayer(); player && fitsInt32(target))
            player->setPosition(static_cast<int32_t>(target));
    }
}

// The drag shows where the thumb stands; the seek follows when it is released.
void DeckWindow::hscPosition_Scroll()
{
    showPositionTimes(hscPosition->sliderPosition());
}

namespace {

QString pitchText(int value)
{
    return QLocale().toString(double(value) / 100.0, 'g', QLocale::FloatingPointShortest);
}

} // namespace

void DeckWindow::hscPitch_Change()
{
    const double rate = double(hscPitch->value()) / 100.0;
    if (Player *player = currentPlayer())
        player->setPitch(rate);
    lblPitch->setText(pitchText(hscPitch->value()));
}

void DeckWindow::hscPitch_Scroll()
{
    lblPitch->setText(pitchText(hscPitch->sliderPosition()));
}

void DeckWindow::hscBalance_Change()
{
    if (Player *player = currentPlayer())
        player->setBalance(hscBalance->value());
    lblBalance->setText(QString::number(hscBalance->value()));
}

void DeckWindow::hscBalance_Scroll()
{
    hscBalance_Change();
}
