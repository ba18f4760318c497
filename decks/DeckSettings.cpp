/*
 * Reads and saves the deck windows' stored settings as text, under an application name built from
 * the product name and the window title. The tunora helpers parse text with the C locale into
 * optional values, returning nothing for a non-number or an out-of-range value, and format values
 * back. GetSettings passes most values through giveStoredValue into their controls, falling back
 * to each key's default, and runs the control's change handler. SaveSettings writes the variables
 * back under the same sections and keys. Each window's own keys go through getOwnSettings and
 * saveOwnSettings, for example frmPlayer2's WaitSong.
 */
#include "decks/DeckSettings.h"

#include "decks/DeckLayout.h"
#include "decks/DeckWindow.h"
#include "decks/frmPlayer2.h"
#include "platform/settingsstore/SettingsStore.h"

#include <QAction>
#include <QCheckBox>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <cmath>
#include <limits>

namespace tunora {

namespace {
std::optional<double> settingNumber(const QString &text)
{
    bool ok = false;
    // The C locale makes "1.5" parse on any desktop, while "1,5" fails. Surrounding spaces are
    // trimmed, and infinity and NaN are refused.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

template <typename T> std::optional<T> settingWhole(const QString &text)
{
    const auto number = settingNumber(text);
    if (!number)
        return std::nullopt;
    // Rounds to nearest, with ties to even in the default rounding mode, before the range check.
    // So "2.5" gives 2, and "40000" gives nothing for int16_t.
    const double rounded = std::nearbyint(*number);
    if (rounded < std::numeric_limits<T>::min() || rounded > std::numeric_limits<T>::max())
        return std::nullopt;
    return static_cast<T>(rounded);
}
} // namespace

QString deckSettingsAppName(const QString &caption)
{
    return QLatin1String(kProductName) + caption;
}

std::optional<int32_t> settingWhole32(const QString &text)
{
    return settingWhole<int32_t>(text);
}

std::optional<int16_t> settingWhole16(const QString &text)
{
    return settingWhole<int16_t>(text);
}

std::optional<float> settingSingle(const QString &text)
{
    const auto number = settingNumber(text);
    // A magnitude above the largest float gives nothing, so "1e39" fails instead of becoming
    // infinity.
    if (!number || std::fabs(*number) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(*number);
}

std::optional<bool> settingTruth(const QString &text)
{
    const QString trimmed = text.trimmed();
    // "True" and "False" match in any case. Otherwise any number counts, with non-zero as true:
    // "0" is false, "-1" is true and "yes" gives nothing.
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    const auto number = settingNumber(trimmed);
    if (!number)
        return std::nullopt;
    return *number != 0.0;
}

QString settingText(int32_t value)
{
    return QString::number(value);
}

QString settingText(float value)
{
    // Seven significant digits, so a stored position of 264 is written as "264" and 264.5 as
    // "264.5".
    return QString::number(static_cast<double>(value), 'g', 7);
}

QString settingText(bool value)
{
    // These are the same words settingTruth accepts first.
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace tunora

// The deck windows' GetSettings and SaveSettings. Values go into the controls so that
// their handlers run as an operator's change would.

using tunora::GetSetting;
using tunora::giveStoredValue;
using tunora::kDefaultCut;
using tunora::SaveSetting;
using tunora::settingSingle;
using tunora::settingText;
using tunora::settingTruth;
using tunora::settingWhole16;
using tunora::settingWhole32;

namespace {

const QString kTransitions = QStringLiteral("Transitions");
const QString kTrimming = QStringLiteral("Trimming");
const QString kBasicAudio = QStringLiteral("BasicAudio");
const QString kRandomPlayback = QStringLiteral("RandomPlayback");
const QString kButtons = QStringLiteral("Buttons");
const QString kWindow = QStringLiteral("Window");
const QString kSettings = QStringLiteral("Settings");
const QString kShowOptions = QStringLiteral("ShowOptions");

// A check box as a control that holds 0 (unchecked) to 1 (checked).
struct CheckBoxValue
{
    // Lets giveStoredValue treat a check box like a slider or spin box. setValue checks only for
    // exactly 1, so 0 unchecks the box.
    QCheckBox &box;
    int minimum() const { return 0; }
    int maximum() const { return 1; }
    int value() const { return box.isChecked() ? 1 : 0; }
    void setValue(int value) { box.setChecked(value == 1); }
};

// A 16-bit reading as the controls take it; nothing stays nothing.
std::optional<int32_t> narrowed16(std::optional<int16_t> value)
{
    if (!value)
        return std::nullopt;
    // Widens a 16-bit reading to the int32_t the controls' calls take.
    return int32_t{*value};
}

// A stored position in whole twips or pixels; a number beyond the range of a position
// leaves the window or button where it is.
std::optional<int> positionSetting(const QString &text)
{
    const auto value = settingSingle(text);
    // Rounded with qRound, so "264.6" gives 265. A magnitude of INT_MAX or more, or a non-number,
    // gives nothing.
    if (!value || std::fabs(double{*value}) >= double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return qRound(*value);
}

} // namespace

QString DeckWindow::settingsAppName() const
{
    return tunora::deckSettingsAppName(windowTitle());
}

void DeckWindow::GetSettings()
{
    const QString app = settingsAppName();
    // Each default is passed as text, so a missing key parses the same way as a stored one.
    auto get = [&app](const QString &section, const QString &key, const QString &def) {
        return GetSetting(app, section, key, def);
    };

    auto whole = [&get](const QString &section, const QString &key, int32_t keyDefault) {
        return settingWhole32(get(section, key, QString::number(keyDefault)));
    };
    // The key is read within int16_t before widening, so a stored "70000" gives nothing rather
    // than a clipped value.
    auto whole16 = [&get](const QString &section, const QString &key, int32_t keyDefault) {
        return narrowed16(settingWhole16(get(section, key, QString::number(keyDefault))));
    };

    // Every value goes through its control: one the control does not accept, or a text that
    // is no number, gives the key's default, and the variable follows the control.
    setTransitionTime(
        whole(kTransitions, QStringLiteral("TransitionTime"), tunora::kDefaultTransitionTime));
    setTransitionType(
        whole16(kTransitions, QStringLiteral("TransitionType"), tunora::kDefaultTransitionType));
    giveStoredValue(*spinCutFirst, whole16(kTrimming, QStringLiteral("CutFirst"), kDefaultCut),
                    kDefaultCut, [this] { spinCutFirst_Change(); });
    giveStoredValue(*spinCutLast, whole16(kTrimming, QStringLiteral("CutLast"), kDefaultCut),
                    kDefaultCut, [this] { spinCutLast_Change(); });

    // Both deck faders start at their own maximum before the master level is applied.
    vscVolume[0]->setValue(vscVolume[0]->maximum());
    vscVolume[1]->setValue(vscVolume[1]->maximum());

    // The current deck's fader follows the master level, whatever the slider keeps.
    giveStoredValue(*hscVolume,
                    whole16(kBasicAudio, QStringLiteral("Volume"), tunora::kDefaultVolume),
                    tunora::kDefaultVolume, [this] { hscVolume_Change(); });
    giveStoredValue(CheckBoxValue{*chkRndPlay},
                    whole16(kRandomPlayback, QStringLiteral("rnd"), tunora::kDefaultSwitch),
                    tunora::kDefaultSwitch, [] {});

    // A missing or unreadable top leaves the button where it is. The caption is taken as text
    // without any check.
    if (const auto top = positionSetting(
            get(kButtons, QStringLiteral("cmdShowOptionsTop"), QStringLiteral("264"))))
        cmdShowOptions->move(cmdShowOptions->x(), *top);
    cmdShowOptions->setText(
        get(kButtons, QStringLiteral("cmdShowOptionsCaption"), QStringLiteral("Hide Options")));

    if (const auto top =
            positionSetting(get(kWindow, QStringLiteral("Top"), QStringLiteral("100"))))
        tunora::setWindowTop(this, *top);
    if (const auto left =
            positionSetting(get(kWindow, QStringLiteral("Left"), QStringLiteral("100"))))
        tunora::setWindowLeft(this, *left);
    // A negative height is skipped, and the window keeps its current height.
    if (const auto height =
            positionSetting(get(kWindow, QStringLiteral("Height"), QStringLiteral("7000"))))
        if (*height >= 0)
            tunora::setWindowHeight(this, *height);

    // The folder text is stored as given, with an empty default.
    strLogPath = get(kSettings, QStringLiteral("LogFolder"), QString());
    // A text that is neither a truth value nor a number reads as the default, off.
    WriteLogEnabled = settingTruth(get(kSettings, QStringLiteral("WriteLog"), settingText(false)))
                          .value_or(false);
    mnuWriteLog->setChecked(WriteLogEnabled);

    getOwnSettings(app);

    // Only the variable is set here; the panel's height is not changed. An unreadable or
    // out-of-range value gives kDefaultShowOptions.
    ShowOptions = settingWhole16(get(kShowOptions, QStringLiteral("ShowOptions"),
                                     QString::number(tunora::kDefaultShowOptions)))
                      .value_or(tunora::kDefaultShowOptions);
}

void DeckWindow::SaveSettings()
{
    const QString app = settingsAppName();
    auto save = [&app](const QString &section, const QString &key, const QString &value) {
        SaveSetting(app, section, key, value);
    };

    save(kTransitions, QStringLiteral("TransitionTime"), settingText(TransitionTime));
    // TransitionType is widened so it is written through the int32_t overload as a whole number.
    save(kTransitions, QStringLiteral("TransitionType"), settingText(int32_t{TransitionType}));
    save(kTrimming, QStringLiteral("CutFirst"), settingText(CutFirst));
    save(kTrimming, QStringLiteral("CutLast"), settingText(CutLast));
    save(kRandomPlayback, QStringLiteral("rnd"), settingText(int32_t{chkRndPlay->isChecked()}));
    save(kBasicAudio, QStringLiteral("Volume"), settingText(int32_t{hscVolume->value()}));
    // Positions are saved as float text, which positionSetting reads back and rounds.
    save(kButtons, QStringLiteral("cmdShowOptionsTop"),
         settingText(static_cast<float>(cmdShowOptions->y())));
    save(kButtons, QStringLiteral("cmdShowOptionsCaption"), cmdShowOptions->text());
    save(kSettings, QStringLiteral("LogFolder"), strLogPath);
    save(kSettings, QStringLiteral("WriteLog"), settingText(WriteLogEnabled));

    saveOwnSettings(app);

    // A window at the screen's top edge or above it, as a minimised one was, keeps the
    // place stored before.
    const tunora::WindowPlace place = tunora::windowPlace(this);
    if (tunora::storesWindowPlace(place.top)) {
        save(kWindow, QStringLiteral("Top"), settingText(static_cast<float>(place.top)));
        save(kWindow, QStringLiteral("Left"), settingText(static_cast<float>(place.left)));
        save(kWindow, QStringLiteral("Height"), settingText(static_cast<float>(place.height)));
    }
    // ShowOptions is saved even when the window's place is not.
    save(kShowOptions, QStringLiteral("ShowOptions"), settingText(int32_t{ShowOptions}));
}

void frmPlayer2::getOwnSettings(const QString &appName)
{
    // A stored value other than 1 leaves the box unchecked. chkWaitForSong_Click then runs so the
    // window's state follows the box.
    giveStoredValue(
        CheckBoxValue{*chkWaitForSong},
        narrowed16(settingWhole16(GetSetting(appName, kSettings, QStringLiteral("WaitSong"),
                                             QString::number(tunora::kDefaultSwitch)))),
        tunora::kDefaultSwitch, [this] { chkWaitForSong_Click(); });
}

void frmPlayer2::saveOwnSettings(const QString &appName)
{
    // Saves the WaitForCurrentSongToEnd variable rather than the check box's state.
    SaveSetting(appName, kSettings, QStringLiteral("WaitSong"),
                settingText(int32_t{WaitForCurrentSongToEnd}));
}
