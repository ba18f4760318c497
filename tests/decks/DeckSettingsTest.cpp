/*
 * Checks how the deck windows read and write their stored settings. The first part tests the text
 * conversions: whole numbers with halves to the even neighbour and 16- and 32-bit range checks,
 * positions as singles, truth words, the written text forms and the per-window application name.
 * The second part stores keys under each window's application name, builds the windows through the
 * fixture or calls GetSettings again, and compares variables, controls and later playback. A table
 * of every key checks that refused texts give the key's default or leave the window unchanged,
 * that SaveSettings writes that default back, and that accepted texts are taken.
 */
#include "decks/DeckSettings.h"
#include "decks/DeckLayout.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/files/LocalFileName.h"
#include "platform/settingsstore/SettingsStore.h"
#include "support/DeckFixture.h"
#include "support/FileBytes.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace tunora;

namespace {

// One converter case. An empty optional means the text must be refused at that width.
struct WholeCase
{
    const char *text;
    std::optional<int32_t> whole32;
    std::optional<int16_t> whole16;
};

// Google Test uses this overload to print the parameter in failure messages, so a failing case
// shows its quoted text.
void PrintTo(const WholeCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

// A test name for a stored setting text: letters and digits kept, other characters spelt out.
std::string spelt(const char *text)
{
    // An empty text would give an empty name, which Google Test does not accept as a test name.
    if (!*text)
        return "Empty";
    std::string name;
    for (const char *p = text; *p; ++p) {
        // The cast keeps a byte above 127 from reaching isalnum as a negative value, which the C
        // library does not allow. For example, "-2.5" becomes "Minus2Point5" and " 7 " becomes
        // "Space7Space".
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
        else if (*p == '-')
            name += "Minus";
        else if (*p == '.')
            name += "Point";
        else if (*p == ' ')
            name += "Space";
        else
            name += '_';
    }
    return name;
}

class SettingWholeTest : public ::testing::TestWithParam<WholeCase>
{
};

TEST_P(SettingWholeTest, ConvertsOrRefuses)
{
    const WholeCase &c = GetParam();
    // Each text goes through both widths, so one case table covers where the 16-bit range ends and
    // the 32-bit one does not.
    EXPECT_EQ(settingWhole32(QString::fromLatin1(c.text)), c.whole32) << c.text;
    EXPECT_EQ(settingWhole16(QString::fromLatin1(c.text)), c.whole16) << c.text;
}

// Spaces around a number are allowed, but trailing letters refuse the whole text. 32767.5 rounds
// to 32768, which only fits 32 bits. 3000000000 is above the 32-bit maximum of 2147483647, so both
// widths refuse it, as they do nan and inf.
INSTANTIATE_TEST_SUITE_P(
    Texts, SettingWholeTest,
    ::testing::Values(
        WholeCase{"64", 64, 64}, WholeCase{" 7 ", 7, 7}, WholeCase{"-3", -3, -3},
        // halves go to the even neighbour
        WholeCase{"2.5", 2, 2}, WholeCase{"3.5", 4, 4}, WholeCase{"-2.5", -2, -2},
        WholeCase{"2.51", 3, 3}, WholeCase{"1e2", 100, 100},
        WholeCase{"abc", std::nullopt, std::nullopt}, WholeCase{"", std::nullopt, std::nullopt},
        WholeCase{"12abc", std::nullopt, std::nullopt},
        // too large for 16 bits, fine for 32
        WholeCase{"32767", 32767, 32767}, WholeCase{"32767.5", 32768, std::nullopt},
        WholeCase{"-32768", -32768, -32768}, WholeCase{"-32769", -32769, std::nullopt},
        WholeCase{"70000", 70000, std::nullopt},
        WholeCase{"3000000000", std::nullopt, std::nullopt},
        WholeCase{"nan", std::nullopt, std::nullopt}, WholeCase{"inf", std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<WholeCase> &info) {
        // Names come out as, for example, TextMinus2Point5 or TextEmpty.
        return "Text" + spelt(info.param.text);
    });

TEST(DeckSettingsConversion, SingleReadsPositions)
{
    EXPECT_EQ(settingSingle(QStringLiteral("264")), 264.0f);
    EXPECT_EQ(settingSingle(QStringLiteral("1665.5")), 1665.5f);
    EXPECT_EQ(settingSingle(QStringLiteral("-15")), -15.0f);
    EXPECT_EQ(settingSingle(QStringLiteral("x")), std::nullopt);
    EXPECT_EQ(settingSingle(QStringLiteral("")), std::nullopt);
    // 1e40 is beyond the largest float, so it is refused and not turned into infinity.
    EXPECT_EQ(settingSingle(QStringLiteral("1e40")), std::nullopt);
}

TEST(DeckSettingsConversion, TruthValues)
{
    // In these cases case does not matter, -1 and 0 are also read as truth values, and any other
    // word such as "yes" is refused.
    EXPECT_EQ(settingTruth(QStringLiteral("True")), true);
    EXPECT_EQ(settingTruth(QStringLiteral("false")), false);
    EXPECT_EQ(settingTruth(QStringLiteral("TRUE")), true);
    EXPECT_EQ(settingTruth(QStringLiteral("-1")), true);
    EXPECT_EQ(settingTruth(QStringLiteral("0")), false);
    EXPECT_EQ(settingTruth(QStringLiteral("yes")), std::nullopt);
    EXPECT_EQ(settingTruth(QStringLiteral("")), std::nullopt);
}

TEST(DeckSettingsConversion, TextForms)
{
    EXPECT_EQ(settingText(int32_t{-12}), QStringLiteral("-12"));
    // A whole float is written without a decimal point, as 264 and not 264.0.
    EXPECT_EQ(settingText(264.0f), QStringLiteral("264"));
    EXPECT_EQ(settingText(1665.5f), QStringLiteral("1665.5"));
    EXPECT_EQ(settingText(true), QStringLiteral("True"));
    EXPECT_EQ(settingText(false), QStringLiteral("False"));
    // What is written reads back as the same value.
    for (float v : {0.0f, 105.0f, 7460.0f, 143.0f, 1234.25f})
        EXPECT_EQ(settingSingle(settingText(v)), v);
}

TEST(DeckSettingsConversion, AppNameIsProductThenCaption)
{
    // The product name and the caption are joined with no separator.
    EXPECT_EQ(deckSettingsAppName(QStringLiteral("Tunora Broadcast Music")),
              QStringLiteral("Tunora BroadcastTunora Broadcast Music"));
    EXPECT_EQ(deckSettingsAppName(QStringLiteral("Tunora Broadcast - Time Priority")),
              QStringLiteral("Tunora BroadcastTunora Broadcast - Time Priority"));
}

} // namespace

// The windows' GetSettings and SaveSettings

namespace {

// These match what deckSettingsAppName gives for the two windows' captions. The two windows keep
// their settings under these separate names.
const QString kMusicApp = QStringLiteral("Tunora BroadcastTunora Broadcast Music");
const QString kTimePriorityApp = QStringLiteral("Tunora BroadcastTunora Broadcast - Time Priority");

class DeckSettingsWindowTest : public DeckFixture
{
protected:
    static void store(const QString &app, const char *section, const char *key, const char *value)
    {
        tunora::SaveSetting(app, QString::fromLatin1(section), QString::fromLatin1(key),
                            QString::fromLatin1(value));
    }
    // "<missing>" comes back for an absent key, so it can never equal a written value.
    static QString stored(const QString &app, const char *section, const char *key)
    {
        return tunora::GetSetting(app, QString::fromLatin1(section), QString::fromLatin1(key),
                                  QStringLiteral("<missing>"));
    }
};

TEST_F(DeckSettingsWindowTest, FirstRunGivesEveryDefault)
{
    frmPlayer &player = windows->player();
    frmPlayer2 &player2 = windows->player2();
    // Nothing is stored yet, so each window must fall back to every default.
    for (DeckWindow *w : std::initializer_list<DeckWindow *>{&player, &player2}) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        EXPECT_EQ(w->TransitionTime, 1);
        EXPECT_EQ(w->spinTransitionTime->value(), 1);
        EXPECT_EQ(w->lblTransitionTime->text(), QStringLiteral("1"));
        EXPECT_EQ(w->TransitionType, 0);
        EXPECT_TRUE(w->optTransition[0]->isChecked());
        EXPECT_EQ(w->CutFirst, 0);
        EXPECT_EQ(w->spinCutFirst->value(), 0); // built at 100
        EXPECT_EQ(w->lblCutFirst->text(), QStringLiteral("0"));
        EXPECT_EQ(w->CutLast, 0);
        EXPECT_EQ(w->hscVolume->value(), 64);
        EXPECT_EQ(w->lblMasterVolume->text(), QStringLiteral("75%"));
        // The playing deck's fader is 85 less the master level: 85 - 64 = 21. The other deck sits
        // at 85.
        EXPECT_EQ(w->vscVolume[w->ChannelPlaying]->value(), 21);
        EXPECT_EQ(w->vscVolume[1 - w->ChannelPlaying]->value(), 85);
        EXPECT_FALSE(w->chkRndPlay->isChecked());
        EXPECT_EQ(w->cmdShowOptions->y(), 264);
        EXPECT_EQ(w->cmdShowOptions->text(), QStringLiteral("Hide Options"));
        EXPECT_FALSE(w->WriteLogEnabled);
        EXPECT_FALSE(w->mnuWriteLog->isChecked());
        EXPECT_EQ(w->ShowOptions, 1);
    }
    // With no type stored, the lead equals the whole transition time.
    EXPECT_EQ(player.TransitionLead, 1);
    EXPECT_EQ(player2.WaitForCurrentSongToEnd, 0);
    ASSERT_TRUE(player2.chkWaitForSong);
    EXPECT_FALSE(player2.chkWaitForSong->isChecked());
}

TEST_F(DeckSettingsWindowTest, StoredValuesGoThroughTheHandlersInOrder)
{
    store(kMusicApp, "Transitions", "TransitionTime", "5");
    store(kMusicApp, "Transitions", "TransitionType", "2");
    // 3.5 lies halfway, and 4 is the even neighbour.
    store(kMusicApp, "Trimming", "CutFirst", "3.5"); // rounds to the even neighbour
    store(kMusicApp, "Trimming", "CutLast", "7");
    // A master level of 40 puts the playing fader at 85 - 40 = 45.
    store(kMusicApp, "BasicAudio", "Volume", "40");
    store(kMusicApp, "RandomPlayback", "rnd", "1");
    store(kMusicApp, "Buttons", "cmdShowOptionsTop", "200");
    store(kMusicApp, "Buttons", "cmdShowOptionsCaption", "Options");
    store(kMusicApp, "Settings", "LogFolder", "/var/log/tunora/");
    store(kMusicApp, "Settings", "WriteLog", "True");
    // Keys under the time priority name reach only that window.
    store(kTimePriorityApp, "Settings", "WaitSong", "1");
    store(kTimePriorityApp, "Transitions", "TransitionTime", "9");

    frmPlayer &player = windows->player();
    EXPECT_EQ(player.TransitionTime, 5);
    EXPECT_EQ(player.lblTransitionTime->text(), QStringLiteral("5"));
    // The time is applied before the kind is known: the lead is the whole time.
    EXPECT_EQ(player.TransitionLead, 5);
    EXPECT_EQ(player.TransitionType, 2);
    EXPECT_TRUE(player.optTransition[2]->isChecked());
    EXPECT_EQ(player.CutFirst, 4);
    EXPECT_EQ(player.lblCutFirst->text(), QStringLiteral("4"));
    EXPECT_EQ(player.CutLast, 7);
    EXPECT_EQ(player.hscVolume->value(), 40);
    EXPECT_EQ(player.vscVolume[player.ChannelPlaying]->value(), 45);
    EXPECT_TRUE(player.chkRndPlay->isChecked());
    EXPECT_EQ(player.cmdShowOptions->y(), 200);
    EXPECT_EQ(player.cmdShowOptions->text(), QStringLiteral("Options"));
    EXPECT_EQ(player.strLogPath, QStringLiteral("/var/log/tunora/"));
    EXPECT_TRUE(player.WriteLogEnabled);
    EXPECT_TRUE(player.mnuWriteLog->isChecked());

    // The two windows keep their own values.
    frmPlayer2 &player2 = windows->player2();
    EXPECT_EQ(player2.TransitionTime, 9);
    // The music window's CutLast 7 and volume 40 did not leak into the second window.
    EXPECT_EQ(player2.CutLast, 0);
    EXPECT_EQ(player2.hscVolume->value(), 64);
    EXPECT_EQ(player2.WaitForCurrentSongToEnd, 1);
    ASSERT_TRUE(player2.chkWaitForSong);
    EXPECT_TRUE(player2.chkWaitForSong->isChecked());
}

TEST_F(DeckSettingsWindowTest, VolumeThatIsNoNumberGivesTheDefaultAndReadsTheRest)
{
    // A volume that is no number gives 64, and the read still goes on to the keys after it.
    store(kMusicApp, "BasicAudio", "Volume", "abc");
    store(kMusicApp, "Transitions", "TransitionTime", "12");
    store(kMusicApp, "RandomPlayback", "rnd", "1");
    store(kMusicApp, "ShowOptions", "ShowOptions", "0");
    frmPlayer &player = windows->player();
    EXPECT_EQ(player.hscVolume->value(), 64);
    EXPECT_EQ(player.lblMasterVolume->text(), QStringLiteral("75%"));
    EXPECT_EQ(player.TransitionTime, 12);
    EXPECT_TRUE(player.chkRndPlay->isChecked());
    EXPECT_EQ(player.ShowOptions, 0);
}

// One stored key and value, with the transition time, type, master level and first cut that both
// windows must then show.
struct OutOfRange
{
    const char *key;
    const char *value;
    int32_t time;
    int16_t type;
    int volume;
    int32_t cutFirst;
};

void PrintTo(const OutOfRange &c, std::ostream *os)
{
    *os << c.key << '=' << c.value;
}

class DeckSettingsOutOfRangeTest : public DeckSettingsWindowTest,
                                   public ::testing::WithParamInterface<OutOfRange>
{
};

// Variable and control agree, and a song plays at the level the master slider shows, in both
// windows.
TEST_P(DeckSettingsOutOfRangeTest, PlaybackFollowsWhatTheWindowShows)
{
    const OutOfRange &c = GetParam();
    const std::string key = c.key;
    // Volume is read from BasicAudio and CutFirst from Trimming. TransitionTime and TransitionType
    // both come from Transitions.
    const char *section = key == "Volume"     ? "BasicAudio"
                          : key == "CutFirst" ? "Trimming"
                                              : "Transitions";
    // The same text goes under both names, so each window reads it.
    store(kMusicApp, section, c.key, c.value);
    store(kTimePriorityApp, section, c.key, c.value);

    for (DeckWindow *w :
         std::initializer_list<DeckWindow *>{&windows->player(), &windows->player2()}) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        EXPECT_EQ(w->TransitionTime, c.time);
        EXPECT_EQ(w->spinTransitionTime->value(), c.time);
        EXPECT_EQ(w->lblTransitionTime->text(), QString::number(c.time));
        EXPECT_EQ(w->TransitionType, c.type);
        EXPECT_TRUE(w->optTransition[c.type]->isChecked());
        EXPECT_EQ(w->hscVolume->value(), c.volume);
        EXPECT_EQ(w->CutFirst, c.cutFirst);
        EXPECT_EQ(w->spinCutFirst->value(), c.cutFirst);
        EXPECT_EQ(w->lblCutFirst->text(), QString::number(c.cutFirst));

        // A 300-second row is played. The transition timer is stepped at most 200 times, so the
        // loop ends even if the timer never stops.
        addRow(*w, QStringLiteral("/music/one.mp3"), 300);
        w->btnPlay_Click();
        // The first song comes in through a transition; let it run to its end.
        for (int tick = 0; tick < 200 && w->tmrTransition->isActive(); ++tick)
            w->tmrTransition_Timer();
        EXPECT_FALSE(w->tmrTransition->isActive());
        auto graph = currentGraph(*w);
        ASSERT_TRUE(graph);
        EXPECT_EQ(graph->runState, tunora::FakeGraphState::Run::Running);
        // Playback starts at the first cut the window shows, in seconds.
        EXPECT_EQ(graph->position, c.cutFirst);
        ASSERT_TRUE(graph->volume.has_value());
        // The graph's volume is minus the square of the playing fader. Level 64 gives 21, so -441;
        // level 85 gives 0; level 0 gives -7225.
        const int fader = 85 - c.volume;
        EXPECT_EQ(*graph->volume, -fader * fader);
        w->btnStop_Click();
    }
}

// Each refused text gives time 1, type 0, level 64 and cut 0. The last four show that the edges
// 100, 85, 0 and 100 are accepted.
INSTANTIATE_TEST_SUITE_P(StoredValues, DeckSettingsOutOfRangeTest,
                         // A value the control does not accept gives the key's default: a time of 1
                         // second, Cross Dissolve, the master level at 64, no trim.
                         ::testing::Values(OutOfRange{"TransitionTime", "-4", 1, 0, 64, 0},
                                           OutOfRange{"TransitionTime", "101", 1, 0, 64, 0},
                                           OutOfRange{"TransitionTime", "70000", 1, 0, 64, 0},
                                           OutOfRange{"TransitionTime", "abc", 1, 0, 64, 0},
                                           OutOfRange{"TransitionType", "5", 1, 0, 64, 0},
                                           OutOfRange{"TransitionType", "-1", 1, 0, 64, 0},
                                           OutOfRange{"Volume", "86", 1, 0, 64, 0},
                                           OutOfRange{"Volume", "-1", 1, 0, 64, 0},
                                           OutOfRange{"Volume", "", 1, 0, 64, 0},
                                           OutOfRange{"CutFirst", "250", 1, 0, 64, 0},
                                           OutOfRange{"CutFirst", "-2", 1, 0, 64, 0},
                                           // in range still goes through
                                           OutOfRange{"TransitionTime", "100", 100, 0, 64, 0},
                                           OutOfRange{"Volume", "85", 1, 0, 85, 0},
                                           OutOfRange{"Volume", "0", 1, 0, 0, 0},
                                           OutOfRange{"CutFirst", "100", 1, 0, 64, 100}),
                         [](const ::testing::TestParamInfo<OutOfRange> &info) {
                             // Names come out as, for example, TransitionTimeMinus4 or
                             // VolumeEmpty.
                             return info.param.key + spelt(info.param.value);
                         });

// The music window's spinner starts at 1, but its stored time 0 keeps its meaning, a cut in a
// single tick, and is written back as it was.
TEST_F(DeckSettingsWindowTest, MusicTimeZeroKeepsItsMeaningAndIsWrittenBack)
{
    store(kMusicApp, "Transitions", "TransitionTime", "0");
    store(kMusicApp, "Transitions", "TransitionType", "1");
    frmPlayer &player = windows->player();
    EXPECT_EQ(player.TransitionTime, 0);
    EXPECT_EQ(player.lblTransitionTime->text(), QStringLiteral("0"));
    // A time of 0 gives a lead of 0 even though the spinner cannot show it.
    EXPECT_EQ(player.TransitionLead, 0);
    EXPECT_EQ(player.spinTransitionTime->value(), 1);
    EXPECT_EQ(player.TransitionType, 1);

    addRows(player, 2, 100);
    player.btnPlay_Click();
    // With time 0, play starts at once with no transition timer running.
    EXPECT_FALSE(player.tmrTransition->isActive());
    tickAt(player, 100);
    ASSERT_EQ(player.ItemPlaying, 2);
    // At 100 seconds the cut hands over to item 2 in one tick. The old deck stops, and the new one
    // plays at -21 * 21.
    EXPECT_EQ(deckGraph(player, 1 - player.ChannelPlaying)->runState,
              tunora::FakeGraphState::Run::Stopped);
    EXPECT_EQ(currentGraph(player)->volume, -21 * 21);

    // Saving uses the variable, so "0" is written and not the spinner's 1.
    player.SaveSettings();
    EXPECT_EQ(stored(kMusicApp, "Transitions", "TransitionTime"), QStringLiteral("0"));
}

// A stored key the deck windows read: how a test puts its control (or variable) in a given
// state, and that state as the window shows and keeps it, as text.
struct StoredKey
{
    // Which windows read the key. The table test skips the others.
    enum Windows
    {
        Both,
        MusicOnly,
        TimePriorityOnly
    };
    const char *section;
    const char *key;
    Windows windows;
    // Puts the window into the state a stored text names, through the control where one exists, so
    // that the control's own handlers run.
    std::function<void(DeckWindow &, const QString &)> set;
    // Renders everything that must agree, for example spinner, variable and label, so one text
    // comparison covers all of them.
    std::function<QString(DeckWindow &)> state;
};

// The key, the state the control is in before the read, stored texts the control does not
// accept, and one it takes with the value it then shows; for a key with a control, the
// default that a refused text gives and the text written back for it at exit (nullptr where
// a refused text leaves the window as it was: its place, the options button's top).
struct StoredKeyCase
{
    StoredKey key;
    const char *was;
    std::vector<const char *> refused;
    const char *accepted;
    const char *shown;
    // When this is null, a refused text must leave the state as it was.
    const char *keyDefault = nullptr;
    const char *written = nullptr;
};

StoredKey spinnerKey(const char *section, const char *key, StoredKey::Windows windows,
                     QSpinBox *DeckWindow::*spinner, int32_t DeckWindow::*variable,
                     QLabel *DeckWindow::*label)
{
    // Only the spinner is set. The variable and label in the state then show whether the window's
    // handlers carried the value on.
    return {section, key, windows,
            [=](DeckWindow &w, const QString &v) { (w.*spinner)->setValue(v.toInt()); },
            [=](DeckWindow &w) {
                return QStringLiteral("spinner %1, variable %2, label %3")
                    .arg((w.*spinner)->value())
                    .arg(w.*variable)
                    .arg((w.*label)->text());
            }};
}

StoredKey placeKey(const char *key, void (*setPlace)(QWidget *, int),
                   int tunora::WindowPlace::*field)
{
    // Place keys live under "Window". State reads back just the one field of windowPlace.
    return {"Window", key, StoredKey::Both,
            [=](DeckWindow &w, const QString &v) { setPlace(&w, v.toInt()); },
            [=](DeckWindow &w) { return QString::number(tunora::windowPlace(&w).*field); }};
}

frmPlayer2 &timePriority(DeckWindow &w)
{
    // A static_cast, valid only on the time priority window. Only the WaitSong key, marked
    // TimePriorityOnly, calls it.
    return static_cast<frmPlayer2 &>(w);
}

QString selectedTransition(DeckWindow &w)
{
    // The indices of all checked buttons are joined, so none checked gives "" and two checked
    // gives, for example, "02". Both differ from any single choice.
    QString selected;
    for (int i = 0; i < int(w.optTransition.size()); ++i)
        if (w.optTransition[i]->isChecked())
            selected += QString::number(i);
    return QStringLiteral("selected %1, variable %2").arg(selected).arg(w.TransitionType);
}

const std::vector<StoredKeyCase> &storedKeys()
{
    using K = StoredKey;
    const auto time = &DeckWindow::spinTransitionTime;
    // The table is built once, on the first call, and kept for the rest of the run.
    static const std::vector<StoredKeyCase> keys = {
        {spinnerKey("Transitions", "TransitionTime", K::MusicOnly, time,
                    &DeckWindow::TransitionTime, &DeckWindow::lblTransitionTime),
         "7",
         {"-1", "101", "70000", "1e12", "abc", ""},
         "5",
         "5",
         "1",
         "1"},
        {spinnerKey("Transitions", "TransitionTime", K::TimePriorityOnly, time,
                    &DeckWindow::TransitionTime, &DeckWindow::lblTransitionTime),
         "7",
         {"-1", "101", "70000", "1e12", "abc", ""},
         "9",
         "9",
         "1",
         "1"},
        {{"Transitions", "TransitionType", K::Both,
          [](DeckWindow &w, const QString &v) { w.optTransition[v.toInt()]->setChecked(true); },
          selectedTransition},
         "3",
         {"5", "-1", "70000", "abc", ""},
         "2",
         "2",
         "0",
         "0"},
        {spinnerKey("Trimming", "CutFirst", K::Both, &DeckWindow::spinCutFirst,
                    &DeckWindow::CutFirst, &DeckWindow::lblCutFirst),
         "7",
         {"-1", "101", "70000", "1e12", "abc", ""},
         "3.5",
         "4",
         "0",
         "0"},
        {spinnerKey("Trimming", "CutLast", K::Both, &DeckWindow::spinCutLast, &DeckWindow::CutLast,
                    &DeckWindow::lblCutLast),
         "7",
         {"-1", "101", "70000", "1e12", "abc", ""},
         "9",
         "9",
         "0",
         "0"},
        {{"BasicAudio", "Volume", K::Both,
          [](DeckWindow &w, const QString &v) { w.hscVolume->setValue(v.toInt()); },
          [](DeckWindow &w) {
              // The current fader is part of the state, so a level read without moving the playing
              // deck's fader shows up as a mismatch.
              return QStringLiteral("slider %1, label %2, current fader %3")
                  .arg(w.hscVolume->value())
                  .arg(w.lblMasterVolume->text())
                  .arg(w.vscVolume[w.ChannelPlaying]->value());
          }},
         "30",
         {"86", "-1", "70000", "1e12", "abc", ""},
         "40",
         "40",
         "64",
         "64"},
        {{"RandomPlayback", "rnd", K::Both,
          [](DeckWindow &w, const QString &v) { w.chkRndPlay->setChecked(v == "1"); },
          [](DeckWindow &w) { return QString::number(w.chkRndPlay->isChecked()); }},
         "1",
         {"2", "-1", "70000", "abc", ""},
         "0",
         "0",
         "0",
         "0"},
        {{"Buttons", "cmdShowOptionsTop", K::Both,
          [](DeckWindow &w, const QString &v) {
              // Only the top moves. The button keeps its x.
              w.cmdShowOptions->move(w.cmdShowOptions->x(), v.toInt());
          },
          [](DeckWindow &w) { return QString::number(w.cmdShowOptions->y()); }},
         "150",
         {"1e12", "abc"},
         "200",
         "200"},
        {{"Buttons", "cmdShowOptionsCaption", K::Both,
          [](DeckWindow &w, const QString &v) { w.cmdShowOptions->setText(v); },
          [](DeckWindow &w) { return w.cmdShowOptions->text(); }},
         "Was",
         {},
         "Options",
         "Options"},
        {placeKey("Top", tunora::setWindowTop, &tunora::WindowPlace::top),
         "300",
         {"1e12", "abc"},
         "1500",
         "1500"},
        {placeKey("Left", tunora::setWindowLeft, &tunora::WindowPlace::left),
         "300",
         {"1e12", "abc"},
         "3000",
         "3000"},
        {placeKey("Height", tunora::setWindowHeight, &tunora::WindowPlace::height),
         "5250",
         {"-5", "1e12", "abc"},
         "6000",
         "6000"},
        {{"Settings", "LogFolder", K::Both,
          [](DeckWindow &w, const QString &v) { w.strLogPath = v; },
          [](DeckWindow &w) { return w.strLogPath; }},
         "/was/",
         {},
         "/var/log/x/",
         "/var/log/x/"},
        {{"Settings", "WriteLog", K::Both,
          [](DeckWindow &w, const QString &v) {
              // Variable and menu check are set together, the way the window keeps them.
              w.WriteLogEnabled = v == "True";
              w.mnuWriteLog->setChecked(w.WriteLogEnabled);
          },
          [](DeckWindow &w) {
              return QStringLiteral("variable %1, menu %2")
                  .arg(w.WriteLogEnabled)
                  .arg(w.mnuWriteLog->isChecked());
          }},
         "True",
         {"maybe", ""},
         "0",
         "False",
         "False",
         "False"},
        {{"Settings", "WaitSong", K::TimePriorityOnly,
          [](DeckWindow &w, const QString &v) {
              timePriority(w).chkWaitForSong->setChecked(v == "1");
          },
          [](DeckWindow &w) {
              return QStringLiteral("box %1, variable %2")
                  .arg(timePriority(w).chkWaitForSong->isChecked())
                  .arg(timePriority(w).WaitForCurrentSongToEnd);
          }},
         "1",
         {"2", "-1", "70000", "abc", ""},
         "0",
         "0",
         "0",
         "0"},
        {{"ShowOptions", "ShowOptions", K::Both,
          [](DeckWindow &w, const QString &v) { w.ShowOptions = int16_t(v.toInt()); },
          [](DeckWindow &w) { return QString::number(w.ShowOptions); }},
         "0",
         {"abc", "70000", ""},
         "1",
         "1",
         "1",
         "1"},
    };
    return keys;
}

// A stored value the control does not accept gives the key's default, in the control and in
// the variable behind it, and that default is what the exit writes back; a value it accepts
// is taken by both.
TEST_F(DeckSettingsWindowTest, EveryStoredKeyTakesAcceptedValuesAndDefaultsForRefusedOnes)
{
    frmPlayer &music = windows->player();
    frmPlayer2 &second = windows->player2();
    for (const StoredKeyCase &c : storedKeys()) {
        const StoredKey &k = c.key;
        for (DeckWindow *w : std::initializer_list<DeckWindow *>{&music, &second}) {
            if ((k.windows == StoredKey::MusicOnly && w != &music) ||
                (k.windows == StoredKey::TimePriorityOnly && w != &second))
                continue;
            // Each window's own application name, so the key goes where that window reads it.
            const QString app = w->settingsAppName();
            QString keyDefault;
            if (c.keyDefault) {
                // The key's default is turned into a state once, for comparing after each refused
                // read.
                k.set(*w, QString::fromLatin1(c.keyDefault));
                keyDefault = k.state(*w);
            }
            for (const char *text : c.refused) {
                SCOPED_TRACE(std::string(k.key) + "=\"" + text + "\" in " +
                             w->windowTitle().toStdString());
                // Each refused text starts from the same "was" state, independent of the text
                // before it.
                k.set(*w, QString::fromLatin1(c.was));
                const QString before = k.state(*w);
                if (c.keyDefault)
                    ASSERT_NE(before, keyDefault);
                store(app, k.section, k.key, text);
                w->GetSettings();
                // A refused text gives the default, or leaves the window as it was when the key
                // has none.
                EXPECT_EQ(k.state(*w), c.keyDefault ? keyDefault : before);
                if (c.written) {
                    // The exit write must store the default, not the refused text, so a later run
                    // reads a valid value.
                    w->SaveSettings();
                    EXPECT_EQ(stored(app, k.section, k.key), QString::fromLatin1(c.written));
                }
            }
            SCOPED_TRACE(std::string(k.key) + "=\"" + c.accepted + "\" in " +
                         w->windowTitle().toStdString());
            // The expected state for the accepted text is made by setting it directly. The window
            // then goes back to "was", so the read must change it.
            k.set(*w, QString::fromLatin1(c.shown));
            const QString taken = k.state(*w);
            k.set(*w, QString::fromLatin1(c.was));
            // As at 846, the read must make a visible change for the check to mean anything.
            ASSERT_NE(k.state(*w), taken);
            store(app, k.section, k.key, c.accepted);
            w->GetSettings();
            EXPECT_EQ(k.state(*w), taken);
        }
    }
}
// A log folder named by bytes that are not UTF-8 comes back from the settings as the same
// name, in both windows; the file holds the folder's bytes.
TEST_F(DeckSettingsWindowTest, LogFolderThatIsNotUtf8ComesBackAsItWas)
{
    frmPlayer &music = windows->player();
    frmPlayer2 &second = windows->player2();
    // Bytes that are not valid UTF-8, turned into a name through the same conversion the program
    // uses for local file names.
    const QByteArray bytes = "/srv/radio/caf\xe9 \xff/";
    const QString folder = tunora::fileNameFromLocal(bytes);
    for (DeckWindow *w : std::initializer_list<DeckWindow *>{&music, &second}) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        w->strLogPath = folder;
        // An earlier failure is cleared first, so only this save can make the check fail.
        tunora::clearSettingsWriteFailure();
        w->SaveSettings();
        EXPECT_TRUE(tunora::settingsWriteFailure().isEmpty())
            << tunora::settingsWriteFailure().toStdString();
        // The path is changed first, so only the read can bring back the original name.
        w->strLogPath = QStringLiteral("/elsewhere/");
        w->GetSettings();
        EXPECT_EQ(w->strLogPath, folder);
        const QByteArray file = tunora::test::readBytes(tunora::settingsFolder() + u'/' +
                                                        w->settingsAppName() + ".ini");
        // The ini line holds the folder's original bytes, so the name survives the file unchanged.
        EXPECT_TRUE(file.contains("LogFolder=" + bytes + "\n")) << file.toStdString();
    }
}
} // namespace
