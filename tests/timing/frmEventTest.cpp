/*
 * Tests the event dialog that feeds the timing list, always reached through TimingFixture's set of
 * windows. The time boxes are filled with setText or insert, and their LostFocus handlers are
 * called directly; then the box text or the timing list's columns are read back. The time format
 * lives in the options dialog and is shared with the event dialog, so setFormat switches it before
 * a case depends on it. Events are added through cmdAddEvent_Click. A refused path leaves the list
 * empty and adds one entry to the fixture's messages.
 */
#include "TimingFixture.h"

#include "timing/FileChooser.h"
#include "timing/frmEvent.h"
#include "timing/frmOptions.h"
#include "timing/frmTiming.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

class frmEventTest : public TimingFixture
{
protected:
    // Calls timing() before returning the event dialog, so every test reaches the dialog only
    // after the fixture's timing window has been set up.
    frmEvent &dialog()
    {
        timing();
        return windows->event();
    }
    // Each click on the format label toggles between the two captions, so it is clicked only when
    // the caption differs. Asking for the current format changes nothing.
    void setFormat(const QString &caption)
    {
        if (windows->options().lblTimeFormat->text() != caption)
            windows->options().lblTimeFormat_Click();
    }
};

// One row of the clamp table: the format to set, which box, the text typed and the text expected
// once the box loses focus.
struct ClampCase
{
    const char *format;
    int box; // 0 hours, 1 minutes, 2 seconds
    const char *typed;
    const char *left;
};

TEST_F(frmEventTest, TimeBoxesClampWhenLeft)
{
    // The same dialog serves every row, so each row sets its format first. In "AM - PM" hours run
    // from 1 to 12: "15" becomes "12", and "0", "00" or nothing becomes "1". In "24hs", "24"
    // becomes "23" and an empty box becomes "00". Minutes and seconds stop at 59, and an empty box
    // becomes "00". Values in range, such as "7" or "0", stay as typed.
    const ClampCase cases[] = {
        {"AM - PM", 0, "15", "12"}, {"AM - PM", 0, "0", "1"},   {"AM - PM", 0, "00", "1"},
        {"AM - PM", 0, "12", "12"}, {"AM - PM", 0, "", "1"},    {"AM - PM", 0, "7", "7"},
        {"24hs", 0, "24", "23"},    {"24hs", 0, "0", "0"},      {"24hs", 0, "23", "23"},
        {"24hs", 0, "", "00"},      {"24hs", 1, "75", "59"},    {"24hs", 1, "", "00"},
        {"24hs", 1, "59", "59"},    {"AM - PM", 2, "60", "59"}, {"AM - PM", 2, "5", "5"},
        {"AM - PM", 2, "", "00"},
    };
    frmEvent &event = dialog();
    for (const ClampCase &c : cases) {
        setFormat(QString::fromLatin1(c.format));
        // Each box has its own LostFocus handler, so the box chosen here must match the handler
        // called below.
        QLineEdit *box = c.box == 0   ? event.txtTCHours
                         : c.box == 1 ? event.txtTCMinutes
                                      : event.txtTCSeconds;
        box->setText(QString::fromLatin1(c.typed));
        if (c.box == 0)
            event.txtTCHours_LostFocus();
        else if (c.box == 1)
            event.txtTCMinutes_LostFocus();
        else
            event.txtTCSeconds_LostFocus();
        EXPECT_EQ(box->text(), QString::fromLatin1(c.left))
            << c.format << " box " << c.box << " typed '" << c.typed << "'";
    }
}

TEST_F(frmEventTest, TypingALetterEmptiesATimeBox)
{
    frmEvent &event = dialog();
    for (QLineEdit *box : {event.txtTCHours, event.txtTCMinutes, event.txtTCSeconds}) {
        // The text is set with no change of focus, so the box is expected to empty on the change
        // itself, not when it is left.
        box->setText(QStringLiteral("4x"));
        EXPECT_EQ(box->text(), QString());
    }
}

TEST_F(frmEventTest, TwoCharactersMoveTheFocusOn)
{
    frmEvent &event = dialog();
    // The dialog is shown so that focus can move between its widgets.
    event.show();
    // Each box hands focus on once it holds two characters: hours to minutes, minutes to seconds,
    // and seconds to the browse button.
    const std::pair<QLineEdit *, QWidget *> steps[] = {
        {event.txtTCHours, event.txtTCMinutes},
        {event.txtTCMinutes, event.txtTCSeconds},
        {event.txtTCSeconds, event.cmdBrowse},
    };
    for (const auto &[box, next] : steps) {
        box->setFocus();
        // Cleared first, so after the first insert the box holds exactly one character and focus
        // must stay put.
        box->clear();
        box->insert(QStringLiteral("1"));
        EXPECT_EQ(event.focusWidget(), box);
        box->insert(QStringLiteral("2"));
        EXPECT_EQ(event.focusWidget(), next);
    }
}

TEST_F(frmEventTest, AmPmLabelToggles)
{
    frmEvent &event = dialog();
    // A new dialog starts on "PM". A click turns "AM" into "PM" and any other text, such as "xx",
    // into "AM".
    EXPECT_EQ(event.lblAMPM->text(), QStringLiteral("PM"));
    event.lblAMPM_Click();
    EXPECT_EQ(event.lblAMPM->text(), QStringLiteral("AM"));
    event.lblAMPM_Click();
    EXPECT_EQ(event.lblAMPM->text(), QStringLiteral("PM"));
    event.lblAMPM->setText(QStringLiteral("xx"));
    event.lblAMPM_Click();
    EXPECT_EQ(event.lblAMPM->text(), QStringLiteral("AM"));
}

struct PathCase
{
    const char *path;
    bool timingFile;
};

TEST_F(frmEventTest, TimingFilePathDisablesTheTargetChoice)
{
    // A path counts as a timing file when it ends in ".tmg", in any letter case, with something
    // before the dot. "x.tmg" counts; ".tmg", "xtmg", a .m3u whose name contains tmg, and the
    // empty path do not.
    const PathCase cases[] = {
        {"/lists/day.tmg", true},  {"/lists/DAY.TMG", true},
        {"x.tmg", true},           {".tmg", false},
        {"xtmg", false},           {"/lists/day.m3u", false},
        {"/lists/tmg.m3u", false}, {"", false},
    };
    frmEvent &event = dialog();
    for (const PathCase &c : cases) {
        event.txtPlayList->setText(QString::fromLatin1(c.path));
        // Both target buttons are disabled for a timing file and enabled again for any other path.
        EXPECT_EQ(event.optWindow[0]->isEnabled(), !c.timingFile) << c.path;
        EXPECT_EQ(event.optWindow[1]->isEnabled(), !c.timingFile) << c.path;
    }
}

TEST_F(frmEventTest, AddedEventTargetFollowsOptionsAndTimingFile)
{
    frmEvent &event = dialog();
    setFormat(QStringLiteral("24hs"));
    // In "24hs" the boxes "7", "3" and "0" are expected to appear as "07:03:00" in every row.
    event.txtTCHours->setText(QStringLiteral("7"));
    event.txtTCMinutes->setText(QStringLiteral("3"));
    event.txtTCSeconds->setText(QStringLiteral("0"));

    // With no choice made, the first event goes to "Ads". The .TMG path then sends the second to
    // "Timing" even though optWindow[1] is checked. That check survives the disabling, so the
    // third event, an .m3u, goes to "Music".
    event.txtPlayList->setText(QStringLiteral("/ads/a.m3u"));
    event.cmdAddEvent_Click();
    event.optWindow[1]->setChecked(true);
    event.txtPlayList->setText(QStringLiteral("/lists/next.TMG"));
    event.cmdAddEvent_Click();
    event.txtPlayList->setText(QStringLiteral("/music/m.m3u"));
    EXPECT_TRUE(event.optWindow[1]->isChecked());
    event.cmdAddEvent_Click();

    EXPECT_EQ(column(frmTiming::ColTime), QStringList({"07:03:00", "07:03:00", "07:03:00"}));
    EXPECT_EQ(column(frmTiming::ColWindow), QStringList({"Ads", "Timing", "Music"}));
    EXPECT_EQ(column(frmTiming::ColPlayList),
              QStringList({"/ads/a.m3u", "/lists/next.TMG", "/music/m.m3u"}));
    // The dialog keeps its contents for the next event.
    EXPECT_EQ(event.txtTCHours->text(), QStringLiteral("7"));
}

TEST_F(frmEventTest, TwelveHourEventsSortByTheirTimeOfDay)
{
    frmEvent &event = dialog();
    setFormat(QStringLiteral("AM - PM"));
    // Added out of order. "12:00 AM" is midnight, with key 00:00:00, and "12:30 PM" has key
    // 12:30:00, so sorting by key puts 12:00:00 AM first and 12:30:00 PM before 01:00:00 PM.
    const struct
    {
        const char *h, *m, *ampm;
    } entries[] = {{"1", "00", "PM"}, {"12", "00", "AM"}, {"1", "00", "AM"}, {"12", "30", "PM"}};
    for (const auto &e : entries) {
        event.txtTCHours->setText(QString::fromLatin1(e.h));
        event.txtTCMinutes->setText(QString::fromLatin1(e.m));
        event.txtTCSeconds->setText(QStringLiteral("00"));
        event.lblAMPM->setText(QString::fromLatin1(e.ampm));
        event.cmdAddEvent_Click();
    }
    EXPECT_EQ(column(frmTiming::ColTime),
              QStringList({"12:00:00 AM", "01:00:00 AM", "12:30:00 PM", "01:00:00 PM"}));
    EXPECT_EQ(column(frmTiming::ColKey),
              QStringList({"00:00:00", "01:00:00", "12:30:00", "13:00:00"}));
}

TEST_F(frmEventTest, AmPmLabelOnlyInTwelveHourFormat)
{
    frmEvent &event = dialog();
    setFormat(QStringLiteral("24hs"));
    // Only the hours box is filled; the empty minute and second boxes come out as 00 in
    // "13:00:00".
    event.txtTCHours->setText(QStringLiteral("13"));
    event.cmdAddEvent_Click();
    EXPECT_FALSE(event.isAmPmShown());
    EXPECT_EQ(column(frmTiming::ColTime), QStringList({"13:00:00"}));
}

TEST_F(frmEventTest, EmptyPathStillAddsTheEvent)
{
    frmEvent &event = dialog();
    // Nothing is typed, yet the event is still added, with an empty path and the default target
    // "Ads".
    event.cmdAddEvent_Click();
    EXPECT_EQ(column(frmTiming::ColPlayList), QStringList({""}));
    EXPECT_EQ(column(frmTiming::ColWindow), QStringList({"Ads"}));
}

TEST_F(frmEventTest, PathWithSemicolonIsRefused)
{
    frmEvent &event = dialog();
    // Timing files separate their fields with ';'. A path holding one is refused: no row is added,
    // and one message quotes the path.
    event.txtPlayList->setText(QStringLiteral("/lists/a;b.m3u"));
    event.cmdAddEvent_Click();
    EXPECT_EQ(timing().lstEvents->topLevelItemCount(), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("/lists/a;b.m3u")));
}

TEST_F(frmEventTest, PathWithALineBreakIsRefused)
{
    frmEvent &event = dialog();
    // LF, CR and CRLF are each tried, since any of them would split a CRLF-ended line of a timing
    // file.
    const QStringList paths = {QStringLiteral("/lists/a\nb.m3u"), QStringLiteral("/lists/a\rb.m3u"),
                               QStringLiteral("/lists/a\r\nb.m3u")};
    for (const QString &path : paths) {
        // Cleared for each path, so the single-message check sees only this path's message.
        messages.clear();
        event.txtPlayList->setText(path);
        // Confirms that the line edit kept the break, so the refusal is tested on the real text.
        ASSERT_EQ(event.txtPlayList->text(), path);
        event.cmdAddEvent_Click();
        EXPECT_EQ(timing().lstEvents->topLevelItemCount(), 0);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(path));
    }
}

TEST_F(frmEventTest, BrowseReplacesThePathUnlessCancelled)
{
    frmEvent &event = dialog();
    event.txtPlayList->setText(QStringLiteral("/old.m3u"));
    event.cmdBrowse_Click();
    // Before this test sets a handler, browsing leaves the old path in place, as a cancel would.
    EXPECT_EQ(event.txtPlayList->text(), QStringLiteral("/old.m3u"));
    QString filter;
    // The handler records the filter it was asked with and answers with a timing file. The chosen
    // file then disables the target choice, just as a typed path does.
    setFileChooserHandler([&filter](const FileRequest &request) {
        filter = request.filter;
        return QStringLiteral("/lists/day.tmg");
    });
    event.cmdBrowse_Click();
    EXPECT_EQ(event.txtPlayList->text(), QStringLiteral("/lists/day.tmg"));
    EXPECT_FALSE(event.optWindow[0]->isEnabled());
    EXPECT_EQ(filter, QStringLiteral("M3U PlayList (*.M3U);;Timing File (*.TMG)"));
}

} // namespace
