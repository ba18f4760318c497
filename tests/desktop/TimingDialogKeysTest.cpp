/*
 * Drives the timing window's event and options dialogs with real key presses, on a desktop where
 * they get the keyboard focus. The tests check that Return first applies each box's correction
 * rules and only then adds the event or accepts the options. The fixture sets the default locale
 * to US English for the whole test, so times read like 01:00:00 PM, and puts the earlier locale
 * back afterwards. activate, type and pressReturn all send keys to whichever widget holds the
 * focus, so a test must activate the dialog and the box before it types. The parameterised cases
 * list each box's input together with the corrected text and the event time they should produce.
 */
#include "platform/settingsstore/SettingsStore.h"
#include "support/DeckFixture.h"
#include "support/DesktopSession.h"
#include "timing/frmEvent.h"
#include "timing/frmOptions.h"
#include "timing/frmTiming.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <ostream>

namespace {

// The timing window and its dialogs on a desktop with a window manager, where the dialogs
// really get the keyboard focus.
class TimingDialogKeys : public DeckFixture
{
protected:
    // m_previousLocale is default-constructed from the current default locale before this body
    // runs, which is what lets the destructor restore it.
    TimingDialogKeys() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~TimingDialogKeys() override { QLocale::setDefault(m_previousLocale); }

    void SetUp() override
    {
        TUNORA_REQUIRE_DESKTOP();
        timing = &windows->timing();
    }

    // Shows the dialog, waits until it is the active window and puts the focus into box.
    static void activate(QWidget &dialog, QWidget *box)
    {
        dialog.show();
        dialog.activateWindow();
        // Key clicks go to QApplication::focusWidget(). Keys sent before the window is active and
        // the box has the focus would reach another widget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        box->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([box] { return box->hasFocus(); }));
        // Lets the box's own reaction to the focus (selecting its text) end first.
        QTest::qWait(20);
    }

    // Types into the widget that has the focus, one key at a time, as a person would.
    static void type(const QString &text)
    {
        // QChar::toLatin1 gives the character QTest sends as a key. Characters outside Latin-1
        // would become 0.
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }

    static void pressReturn() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }

    // Reads the time column of every row, top to bottom, so a test compares the whole list and not
    // just its first entry.
    QStringList times() const
    {
        QStringList texts;
        for (int row = 0; row < timing->lstEvents->topLevelItemCount(); ++row)
            texts << timing->lstEvents->topLevelItem(row)->text(frmTiming::ColTime);
        return texts;
    }

    frmTiming *timing = nullptr;

private:
    QLocale m_previousLocale;
};

// One case. twentyFourHour picks the clock format, boxAfter is the box's text after Return, and
// event is the time the single added row must show.
struct EventBoxCase
{
    const char *name;
    bool twentyFourHour;
    // 0 hours, 1 minutes, 2 seconds.
    int box;
    // Put into the box while another box has the focus, so that no focus moves yet.
    const char *before;
    // Typed at the end of the box's text once it has the focus.
    const char *typed;
    const char *boxAfter;
    const char *event;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const EventBoxCase &c, std::ostream *os)
{
    *os << c.name;
}

class EventDialogReturn : public TimingDialogKeys,
                          public ::testing::WithParamInterface<EventBoxCase>
{
};

TEST_P(EventDialogReturn, RunsTheBoxRulesBeforeAddingTheEvent)
{
    const EventBoxCase &c = GetParam();
    frmOptions &options = windows->options();
    // The options label toggles the format when clicked, so it is clicked only when it disagrees
    // with the case. For example, a twelve-hour case meeting a label that reads 24hs clicks it
    // once.
    if (c.twentyFourHour != (options.lblTimeFormat->text() == u"24hs"))
        options.lblTimeFormat_Click();
    frmEvent &dialog = windows->event();
    dialog.txtPlayList->setText(QStringLiteral("/lists/a.m3u"));
    QLineEdit *boxes[] = {dialog.txtTCHours, dialog.txtTCMinutes, dialog.txtTCSeconds};
    QLineEdit *box = boxes[c.box];

    // The playlist box takes the focus first, so setting the chosen box's text moves no focus and
    // runs no rule. Only then does the box get the focus, and End makes the typed characters
    // append.
    activate(dialog, dialog.txtPlayList);
    box->setText(QString::fromLatin1(c.before));
    activate(dialog, box);
    QTest::keyClick(box, Qt::Key_End);
    type(QString::fromLatin1(c.typed));
    ASSERT_TRUE(box->hasFocus());
    pressReturn();

    EXPECT_EQ(box->text(), QString::fromLatin1(c.boxAfter));
    // Exactly one event is expected. In HoursAboveTwelve, for example, 13 with 0 typed gives 130,
    // which is cut to 12 and gives 12:00:00 PM.
    EXPECT_EQ(times(), QStringList{QString::fromLatin1(c.event)});
    // The corrected box keeps the focus, ready for the next event.
    EXPECT_TRUE(box->hasFocus());
    EXPECT_TRUE(dialog.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventDialogReturn,
    ::testing::Values(
        EventBoxCase{"HoursZeroIsOneInTwelveHours", false, 0, "", "0", "1", "01:00:00 PM"},
        EventBoxCase{"HoursLetterIsOneInTwelveHours", false, 0, "", "x", "1", "01:00:00 PM"},
        EventBoxCase{"HoursAboveTwelve", false, 0, "13", "0", "12", "12:00:00 PM"},
        EventBoxCase{"HoursZeroStaysInTwentyFourHours", true, 0, "", "0", "0", "00:00:00"},
        EventBoxCase{"HoursLetterInTwentyFourHours", true, 0, "", "x", "00", "00:00:00"},
        EventBoxCase{"HoursAboveTwentyThree", true, 0, "24", "5", "23", "23:00:00"},
        EventBoxCase{"MinutesAboveFiftyNine", false, 1, "70", "6", "59", "01:59:00 PM"},
        EventBoxCase{"MinutesEmpty", false, 1, "", "x", "00", "01:00:00 PM"},
        EventBoxCase{"SecondsAboveFiftyNine", true, 2, "12", "3", "59", "01:00:59"},
        EventBoxCase{"SecondsEmpty", true, 2, "", "x", "00", "01:00:00"},
        EventBoxCase{"SecondsInRangeUnchanged", true, 2, "", "7", "7", "01:00:07"}),
    [](const ::testing::TestParamInfo<EventBoxCase> &info) {
        // The case's name becomes the test name's suffix.
        return std::string(info.param.name);
    });

TEST_F(TimingDialogKeys, EventDialogTypedAsAPersonWouldWithTabAndReturn)
{
    frmEvent &dialog = windows->event();
    dialog.txtPlayList->setText(QStringLiteral("/lists/b.m3u"));
    // Starts in the hours box: two digits move on by themselves, while a single minute digit needs
    // Tab. Typing 09, then 3, then 5 must give one event at 09:03:05 PM.
    activate(dialog, dialog.txtTCHours);
    // Two digits move on to the next box by themselves.
    type(QStringLiteral("09"));
    EXPECT_TRUE(dialog.txtTCMinutes->hasFocus());
    type(QStringLiteral("3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(dialog.txtTCSeconds->hasFocus());
    type(QStringLiteral("5"));
    pressReturn();
    EXPECT_EQ(times(), QStringList{QStringLiteral("09:03:05 PM")});
}

// typed replaces the preload box's text. textAfter is both the corrected text and the stored
// setting, and preload is the value the timing window then holds.
struct PreloadCase
{
    const char *name;
    const char *typed;
    const char *textAfter;
    double preload;
};

void PrintTo(const PreloadCase &c, std::ostream *os)
{
    *os << c.name;
}

class OptionsDialogReturn : public TimingDialogKeys,
                            public ::testing::WithParamInterface<PreloadCase>
{
};

TEST_P(OptionsDialogReturn, RunsTheBoxRuleBeforeOk)
{
    const PreloadCase &c = GetParam();
    frmOptions &options = windows->options();
    options.txtPreload->setText(QStringLiteral("5"));
    // Setting the text alone already updates PreLoadTime, so each case starts from a known 5.
    ASSERT_DOUBLE_EQ(timing->PreLoadTime, 5);
    activate(options, options.txtPreload);
    options.txtPreload->selectAll();
    // Selecting everything and pressing Backspace empties the box by keystroke, which leaves the
    // Empty case with an empty box when it types nothing.
    QTest::keyClick(options.txtPreload, Qt::Key_Backspace);
    type(QString::fromLatin1(c.typed));
    pressReturn();

    // Return acts as OK. The dialog closes, a letter or an empty box becomes 0, and the value
    // reaches both PreLoadTime and the stored PreloadTime setting.
    EXPECT_FALSE(options.isVisible());
    EXPECT_EQ(options.txtPreload->text(), QString::fromLatin1(c.textAfter));
    EXPECT_DOUBLE_EQ(timing->PreLoadTime, c.preload);
    EXPECT_EQ(tunora::GetSetting(QStringLiteral("Tunora Broadcast"), QStringLiteral("Options"),
                                 QStringLiteral("PreloadTime"), QString()),
              QString::fromLatin1(c.textAfter));
}

// Negative shows that only text that is not a number is replaced: -3 is kept as it is.
INSTANTIATE_TEST_SUITE_P(Cases, OptionsDialogReturn,
                         ::testing::Values(PreloadCase{"Letter", "x", "0", 0},
                                           PreloadCase{"Empty", "", "0", 0},
                                           PreloadCase{"Number", "2.5", "2.5", 2.5},
                                           PreloadCase{"Negative", "-3", "-3", -3}),
                         [](const ::testing::TestParamInfo<PreloadCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
