#include "decks/DeckSettings.h"
#include "decks/DeckLayout.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/settingsstore/SettingsStore.h"
#include "support/DeckFixture.h"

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
#include <optional>
#include <string>

using namespace tunora;

namespace {

struct WholeCase
{
    const char *text;
    std::optional<int32_t> whole32;
    std::optional<int16_t> whole16;
};

void PrintTo(const WholeCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

// A test name for a stored setting text: letters and digits kept, other characters spelt out.
std::string spelt(const char *text)
{
    if (!*text)
        return "Empty";
    std::string name;
    for (const char *p = text; *p; ++p) {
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
    EXPECT_EQ(settingWhole32(QString::fromLatin1(c.text)), c.whole32) << c.text;
    EXPECT_EQ(settingWhole16(QString::fromLatin1(c.text)), c.whole16) << c.text;
}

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
        return "Text" + spelt(info.param.text);
    });

TEST(DeckSettingsConversion, SingleReadsPositions)
{
    EXPECT_EQ(settingSingle(QStringLiteral("264")), 264.0f);
    EXPECT_EQ(settingSingle(QStringLiteral("1665.5")), 1665.5f);
    EXPECT_EQ(settingSingle(QStringLiteral("-15")), -15.0f);
    EXPECT_EQ(settingSingle(QStringLiteral("x")), std::nullopt);
    EXPECT_EQ(settingSingle(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(settingSingle(QStringLiteral("1e40")), std::nullopt);
}

TEST(DeckSettingsConversion, TruthValues)
{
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
    EXPECT_EQ(deckSettingsAppName(QStringLiteral("Tunora Broadcast Music")),
              QStringLiteral("Tunora BroadcastTunora Broadcast Music"));
    EXPECT_EQ(deckSettingsAppName(QStringLiteral("Tunora Broadcast - Time Priority")),
              QStringLiteral("Tunora BroadcastTunora Broadcast - Time Priority"));
}

} // namespace

// The windows' GetSettings and SaveSettings

namespace {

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
        EXPECT_EQ(w->vscVolume[w->ChannelPlaying]->value(), 21);
        EXPECT_EQ(w->vscVolume[1 - w->ChannelPlaying]->value(), 85);
        EXPECT_FALSE(w->chkRndPlay->isChecked());
        EXPECT_EQ(w->cmdShowOptions->y(), 264);
        EXPECT_EQ(w->cmdShowOptions->text(), QStringLiteral("Hide Options"));
        EXPECT_FALSE(w->WriteLogEnabled);
        EXPECT_FALSE(w->mnuWriteLog->isChecked());
        EXPECT_EQ(w->ShowOptions, 1);
    }
    EXPECT_EQ(player.TransitionLead, 1);
    EXPECT_EQ(player2.WaitForCurrentSongToEnd, 0);
    ASSERT_TRUE(player2.chkWaitForSong);
    EXPECT_FALSE(player2.chkWaitForSong->isChecked());
}

TEST_F(DeckSettingsWindowTest, StoredValuesGoThroughTheHandlersInOrder)
{
    store(kMusicApp, "Transitions", "TransitionTime", "5");
    store(kMusicApp, "Transitions", "TransitionType", "2");
    store(kMusicApp, "Trimming", "CutFirst", "3.5"); // rounds to the even neighbour
    store(kMusicApp, "Trimming", "CutLast", "7");
    store(kMusicApp, "BasicAudio", "Volume", "40");
    store(kMusicApp, "RandomPlayback", "rnd", "1");
    store(kMusicApp, "Buttons", "cmdShowOptionsTop", "200");
    store(kMusicApp, "Buttons", "cmdShowOptionsCaption", "Options");
    store(kMusicApp, "Settings", "LogFolder", "/var/log/tunora/");
    store(kMusicApp, "Settings", "WriteLog", "True");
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
    EXPECT_EQ(player2.CutLast, 0);
    EXPECT_EQ(player2.hscVolume->value(), 64);
    EXPECT_EQ(player2.WaitForCurrentSongToEnd, 1);
    ASSERT_TRUE(player2.chkWaitForSong);
    EXPECT_TRUE(player2.chkWaitForSong->isChecked());
}

TEST_F(DeckSettingsWindowTest, VolumeThatIsNoNumberLeavesTheSliderAndReadsTheRest)
{
    store(kMusicApp, "BasicAudio", "Volume", "abc");
    store(kMusicApp, "Transitions", "TransitionTime", "12");
    store(kMusicApp, "RandomPlayback", "rnd", "1");
    store(kMusicApp, "ShowOptions", "ShowOptions", "0");
    frmPlayer &player = windows->player();
    EXPECT_EQ(player.hscVolume->value(), 0); // as built
    EXPECT_EQ(player.TransitionTime, 12);
    EXPECT_TRUE(player.chkRndPlay->isChecked());
    EXPECT_EQ(player.ShowOptions, 0);
}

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

// Variable and control agree on a value in range, and a song still plays audibly.
TEST_P(DeckSettingsOutOfRangeTest, KeepsPlaybackAudible)
{
    const OutOfRange &c = GetParam();
    const std::string key = c.key;
    const char *section = key == "Volume"     ? "BasicAudio"
                          : key == "CutFirst" ? "Trimming"
                                              : "Transitions";
    store(kMusicApp, section, c.key, c.value);
    frmPlayer &player = windows->player();

    EXPECT_EQ(player.TransitionTime, c.time);
    EXPECT_EQ(player.spinTransitionTime->value(), c.time);
    EXPECT_EQ(player.lblTransitionTime->text(), QString::number(c.time));
    EXPECT_EQ(player.TransitionType, c.type);
    EXPECT_TRUE(player.optTransition[c.type]->isChecked());
    EXPECT_EQ(player.hscVolume->value(), c.volume);
    EXPECT_EQ(player.CutFirst, c.cutFirst);
    EXPECT_EQ(player.spinCutFirst->value(), c.cutFirst);

    addRow(player, QStringLiteral("/music/one.mp3"), 300);
    player.btnPlay_Click();
    // The first song comes in through a transition; let it run to its end.
    for (int tick = 0; tick < 200 && player.tmrTransition->isActive(); ++tick)
        player.tmrTransition_Timer();
    EXPECT_FALSE(player.tmrTransition->isActive());
    auto graph = currentGraph(player);
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph->runState, tunora::FakeGraphState::Run::Running);
    ASSERT_TRUE(graph->volume.has_value());
    const int fader = 85 - c.volume;
    EXPECT_EQ(*graph->volume, -fader * fader);
    EXPECT_GT(*graph->volume, -7225);
}

INSTANTIATE_TEST_SUITE_P(StoredValues, DeckSettingsOutOfRangeTest,
                         // A time is brought into the spinner's range; a kind without a button
                         // keeps the button selected as the window was built (Up Down).
                         ::testing::Values(OutOfRange{"TransitionTime", "0", 1, 0, 64, 0},
                                           OutOfRange{"TransitionTime", "-4", 1, 0, 64, 0},
                                           OutOfRange{"TransitionTime", "101", 100, 0, 64, 0},
                                           OutOfRange{"TransitionTime", "70000", 100, 0, 64, 0},
                                           OutOfRange{"TransitionType", "5", 1, 1, 64, 0},
                                           OutOfRange{"TransitionType", "-1", 1, 1, 64, 0},
                                           OutOfRange{"Volume", "86", 1, 0, 64, 0},
                                           OutOfRange{"Volume", "-1", 1, 0, 64, 0},
                                           OutOfRange{"CutFirst", "250", 1, 0, 64, 0},
                                           // in range still goes through
                                           OutOfRange{"TransitionTime", "100", 100, 0, 64, 0},
                                           OutOfRange{"Volume", "85", 1, 0, 85, 0}),
                         [](const ::testing::TestParamInfo<OutOfRange> &info) {
                             return info.param.key + spelt(info.param.value);
                         });

TEST_F(DeckSettingsWindowTest, TimePriorityTimeZeroIsAValidCut)
{
    store(kTimePriorityApp, "Transitions", "TransitionTime", "0");
    store(kTimePriorityApp, "Transitions", "TransitionType", "4");
    frmPlayer2 &player2 = windows->player2();
    EXPECT_EQ(player2.TransitionTime, 0);
    EXPECT_EQ(player2.spinTransitionTime->value(), 0);
    EXPECT_EQ(player2.TransitionType, 4);
    EXPECT_TRUE(player2.optTransition[4]->isChecked());
}

TEST_F(DeckSettingsWindowTest, SaveWritesEveryKeyAsText)
{
    frmPlayer &player = windows->player();
    frmPlayer2 &player2 = windows->player2();
    player.spinTransitionTime->setValue(8);
    player.optTransition[3]->setChecked(true);
    player.spinCutFirst->setValue(2);
    player.spinCutLast->setValue(6);
    player.hscVolume->setValue(70);
    player.chkRndPlay->setChecked(true);
    player.WriteLogEnabled = true;
    player.strLogPath = QStringLiteral("/srv/logs/");
    player.cmdShowOptions_Click();
    player2.WaitForCurrentSongToEnd = 1;
    tunora::setWindowTop(&player, 3000);
    tunora::setWindowLeft(&player, 1500);
    tunora::setWindowHeight(&player, 9000);

    player.SaveSettings();
    player2.SaveSettings();

    EXPECT_EQ(stored(kMusicApp, "Transitions", "TransitionTime"), QStringLiteral("8"));
    EXPECT_EQ(stored(kMusicApp, "Transitions", "TransitionType"), QStringLiteral("3"));
    EXPECT_EQ(stored(kMusicApp, "Trimming", "CutFirst"), QStringLiteral("2"));
    EXPECT_EQ(stored(kMusicApp, "Trimming", "CutLast"), QStringLiteral("6"));
    EXPECT_EQ(stored(kMusicApp, "BasicAudio", "Volume"), QStringLiteral("70"));
    EXPECT_EQ(stored(kMusicApp, "RandomPlayback", "rnd"), QStringLiteral("1"));
    EXPECT_EQ(stored(kMusicApp, "Buttons", "cmdShowOptionsTop"), QStringLiteral("143"));
    EXPECT_EQ(stored(kMusicApp, "Buttons", "cmdShowOptionsCaption"), QStringLiteral(">>"));
    EXPECT_EQ(stored(kMusicApp, "Settings", "LogFolder"), QStringLiteral("/srv/logs/"));
    EXPECT_EQ(stored(kMusicApp, "Settings", "WriteLog"), QStringLiteral("True"));
    EXPECT_EQ(stored(kMusicApp, "Settings", "WaitSong"), QStringLiteral("<missing>"));
    EXPECT_EQ(stored(kMusicApp, "Window", "Top"), QStringLiteral("3000"));
    EXPECT_EQ(stored(kMusicApp, "Window", "Left"), QStringLiteral("1500"));
    EXPECT_EQ(stored(kMusicApp, "Window", "Height"), QStringLiteral("9000"));
    EXPECT_EQ(stored(kMusicApp, "Window", "Width"), QStringLiteral("<missing>"));
    EXPECT_EQ(stored(kMusicApp, "ShowOptions", "ShowOptions"), QStringLiteral("0"));

    EXPECT_EQ(stored(kTimePriorityApp, "Settings", "WaitSong"), QStringLiteral("1"));
    EXPECT_EQ(stored(kTimePriorityApp, "Settings", "WriteLog"), QStringLiteral("False"));
    EXPECT_EQ(stored(kTimePriorityApp, "Transitions", "TransitionType"), QStringLiteral("0"));
    EXPECT_EQ(stored(kTimePriorityApp, "ShowOptions", "ShowOptions"), QStringLiteral("1"));

    // What was written reads back into a fresh set of windows.
    windows = std::make_unique<Forms>();
    frmPlayer &again = windows->player();
    EXPECT_EQ(again.TransitionTime, 8);
    EXPECT_EQ(again.TransitionType, 3);
    EXPECT_EQ(again.hscVolume->value(), 70);
    EXPECT_EQ(again.ShowOptions, 0);
    EXPECT_EQ(again.Picture1->height() * 15, 2415);
    EXPECT_EQ(windows->player2().WaitForCurrentSongToEnd, 1);
}

TEST_F(DeckSettingsWindowTest, WindowKeysOnlyBelowTheTopEdge)
{
    EXPECT_FALSE(tunora::storesWindowPlace(10));
    EXPECT_TRUE(tunora::storesWindowPlace(11));
    EXPECT_FALSE(tunora::storesWindowPlace(-48000));

    frmPlayer &player = windows->player();
    store(kMusicApp, "Window", "Top", "4444");
    player.move(player.x(), 0);
    player.SaveSettings();
    EXPECT_EQ(stored(kMusicApp, "Window", "Top"), QStringLiteral("4444"));
    EXPECT_EQ(stored(kMusicApp, "Window", "Height"), QStringLiteral("<missing>"));

    player.move(player.x(), 1); // 15 twips
    player.SaveSettings();
    EXPECT_EQ(stored(kMusicApp, "Window", "Top"), QStringLiteral("15"));
    EXPECT_NE(stored(kMusicApp, "Window", "Left"), QStringLiteral("<missing>"));
    EXPECT_NE(stored(kMusicApp, "Window", "Height"), QStringLiteral("<missing>"));
}

TEST_F(DeckSettingsWindowTest, StoredPlaceIsAppliedInTwips)
{
    frmPlayer2 &player2 = windows->player2();
    store(kTimePriorityApp, "Window", "Top", "1500");
    store(kTimePriorityApp, "Window", "Left", "3000");
    store(kTimePriorityApp, "Window", "Height", "7000.4");
    player2.GetSettings();
    const tunora::WindowPlace place = tunora::windowPlace(&player2);
    EXPECT_EQ(place.top, 1500);
    EXPECT_EQ(place.left, 3000);
    EXPECT_NEAR(place.height, 7000, 7);
}

TEST_F(DeckSettingsWindowTest, OptionsButtonTopThatIsNoNumberKeepsTheBuiltPlace)
{
    // Each window builds its toggle at its own place in the options panel (twips).
    store(kMusicApp, "Buttons", "cmdShowOptionsTop", "abc");
    store(kTimePriorityApp, "Buttons", "cmdShowOptionsTop", "abc");
    EXPECT_EQ(windows->player().cmdShowOptions->y(), 3825 / 15);
    EXPECT_EQ(windows->player2().cmdShowOptions->y(), 3960 / 15);
}

TEST_F(DeckSettingsWindowTest, PositionsBeyondAnyScreenLeaveThePlaceAsItWas)
{
    frmPlayer2 &player2 = windows->player2();
    store(kTimePriorityApp, "Window", "Top", "1500");
    store(kTimePriorityApp, "Window", "Left", "3000");
    store(kTimePriorityApp, "Buttons", "cmdShowOptionsTop", "200");
    player2.GetSettings();
    const tunora::WindowPlace before = tunora::windowPlace(&player2);

    for (const char *huge : {"1e30", "-1e30", "3e9"}) {
        SCOPED_TRACE(huge);
        store(kTimePriorityApp, "Window", "Top", huge);
        store(kTimePriorityApp, "Window", "Left", huge);
        store(kTimePriorityApp, "Window", "Height", huge);
        store(kTimePriorityApp, "Buttons", "cmdShowOptionsTop", huge);
        player2.GetSettings();
        const tunora::WindowPlace place = tunora::windowPlace(&player2);
        EXPECT_EQ(place.top, before.top);
        EXPECT_EQ(place.left, before.left);
        EXPECT_EQ(place.height, before.height);
        EXPECT_EQ(player2.cmdShowOptions->y(), 200);
    }
}

} // namespace
