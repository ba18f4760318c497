/*
 * Tests the options dialog through TimingFixture: clicking the time-format label, typing the
 * preload time and pressing OK. A format click changes the event dialog's AM/PM label and the
 * clock's format at once. Rows in the timing list are rewritten, and settings stored, only by
 * cmdOk_Click. The preload box updates the timing window's PreLoadTime whenever its text reads as
 * a number, and fixes up the box when it loses focus.
 */
#include "TimingFixture.h"

#include "platform/settingsstore/SettingsStore.h"
#include "timing/frmEvent.h"
#include "timing/frmOptions.h"
#include "timing/frmTiming.h"

#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

using frmOptionsTest = TimingFixture;

QString stored(const char *section, const char *key)
{
    return tunora::GetSetting(QStringLiteral("Tunora Broadcast"), QString::fromLatin1(section),
                              QString::fromLatin1(key), QStringLiteral("<none>"));
}

TEST_F(frmOptionsTest, FormatLabelClicksToggleFormatAndAmPmLabel)
{
    frmTiming &window = timing();
    frmOptions &options = windows->options();
    frmEvent &event = windows->event();
    // A 13:00 row, shown as "01:00:00 PM" in the default format. The fixture's clock is then set
    // to 14:00 for the timer tick below.
    addEvent(QStringLiteral("13:00:00"), QStringLiteral("/a.m3u"), QStringLiteral("Ads"));
    now = QDateTime(now.date(), QTime(14, 0, 0));
    ASSERT_EQ(options.lblTimeFormat->text(), QStringLiteral("AM - PM"));
    ASSERT_TRUE(event.isAmPmShown());

    options.lblTimeFormat_Click();
    EXPECT_EQ(options.lblTimeFormat->text(), QStringLiteral("24hs"));
    EXPECT_FALSE(event.isAmPmShown());
    // Rows keep their text until OK; the clock uses the new format at once.
    EXPECT_EQ(column(frmTiming::ColTime), QStringList({"01:00:00 PM"}));
    window.Timer1_Timer();
    EXPECT_EQ(window.lblTimeNow->text(), QStringLiteral("14:00:00"));

    options.lblTimeFormat_Click();
    EXPECT_EQ(options.lblTimeFormat->text(), QStringLiteral("AM - PM"));
    EXPECT_TRUE(event.isAmPmShown());
    EXPECT_EQ(column(frmTiming::ColTime), QStringList({"01:00:00 PM"}));

    // A third click returns to "24hs". Only OK then rewrites the row's text and key and stores the
    // format.
    options.lblTimeFormat_Click();
    options.cmdOk_Click();
    EXPECT_EQ(column(frmTiming::ColTime), QStringList({"13:00:00"}));
    EXPECT_EQ(column(frmTiming::ColKey), QStringList({"13:00:00"}));
    EXPECT_EQ(stored("Options", "TimeFormat"), QStringLiteral("24hs"));
}

TEST_F(frmOptionsTest, PreloadTextSetsThePreloadWhenItIsANumber)
{
    frmTiming &window = timing();
    frmOptions &options = windows->options();
    options.txtPreload->setText(QStringLiteral("2.5"));
    EXPECT_DOUBLE_EQ(window.PreLoadTime, 2.5);
    options.txtPreload->setText(QStringLiteral("-3"));
    EXPECT_DOUBLE_EQ(window.PreLoadTime, -3);
    // "x" is not a number, so PreLoadTime keeps -3. On leaving the box, the text becomes "0" and
    // the preload becomes 0 with it.
    options.txtPreload->setText(QStringLiteral("x"));
    EXPECT_DOUBLE_EQ(window.PreLoadTime, -3);
    options.txtPreload_LostFocus();
    EXPECT_EQ(options.txtPreload->text(), QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(window.PreLoadTime, 0);

    // An empty box is also set to "0" on leaving, while a number such as "5" stays as typed.
    options.txtPreload->setText(QString());
    options.txtPreload_LostFocus();
    EXPECT_EQ(options.txtPreload->text(), QStringLiteral("0"));
    options.txtPreload->setText(QStringLiteral("5"));
    options.txtPreload_LostFocus();
    EXPECT_EQ(options.txtPreload->text(), QStringLiteral("5"));
    EXPECT_DOUBLE_EQ(window.PreLoadTime, 5);
}

TEST_F(frmOptionsTest, OkWithEmptyListSavesAndHides)
{
    timing();
    frmOptions &options = windows->options();
    // Shown first, so that hiding on OK can be observed.
    options.show();
    options.txtPreload->setText(QStringLiteral("7"));
    options.cmdOk_Click();
    EXPECT_FALSE(options.isVisible());
    // Both options are stored, the format at its default "AM - PM", even with no rows to rewrite.
    EXPECT_EQ(stored("Options", "PreloadTime"), QStringLiteral("7"));
    EXPECT_EQ(stored("Options", "TimeFormat"), QStringLiteral("AM - PM"));
}

} // namespace
