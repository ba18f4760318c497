/*
 * Checks the About box: its version captions built from the app's version parts, the centring
 * arithmetic and where the shown window lands, its two links handed to a replaceable URL opener,
 * and that every main window's About menu reaches one shared box that OK unloads. The forms come
 * from the fixture's windows registry, and about() returns the box the menus show. Tests that swap
 * the URL opener rely on TearDown to clear it again.
 */
#include "app/Forms.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/shell/Shell.h"
#include "platform/shell/Twips.h"
#include "support/DeckFixture.h"
#include "timing/frmTiming.h"
#include "tools/frmAbout.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

// One version case: the parts fed to the box and the text both captions must end with.
struct VersionCase
{
    const char *name;
    tunora::VersionParts parts;
    QString text;
};

void PrintTo(const VersionCase &c, std::ostream *os)
{
    *os << c.name;
}

class AboutVersionTest : public DeckFixture, public ::testing::WithParamInterface<VersionCase>
{
};

// Form_Load builds both captions from App as major, a dot, then minor and revision written side by
// side: {3, 7, 0} gives "3.70", {10, 2, 15} gives "10.215" and {3, 0, 7} gives "3.07".
TEST_P(AboutVersionTest, CaptionsJoinMinorAndRevision)
{
    frmAbout box;
    box.App = GetParam().parts;
    box.Form_Load();
    EXPECT_EQ(box.lblVersion->text(), "Version " + GetParam().text);
    EXPECT_EQ(box.Label1->text(), "tunora Broadcast " + GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, AboutVersionTest,
                         ::testing::Values(VersionCase{"ThisBuild", {3, 7, 0}, "3.70"},
                                           VersionCase{"TwoDigitParts", {10, 2, 15}, "10.215"},
                                           VersionCase{"ZeroMinor", {3, 0, 7}, "3.07"}));

// Traced: 11520 - 3375 = 8145, and halving toward zero drops the half to give 4072, while 15360 -
// 7260 = 8100 halves exactly to 4050. The fractional cases show the difference is rounded half to
// even before halving.
TEST(AboutCentringTest, DifferenceRoundedToEvenThenHalvedTowardZero)
{
    EXPECT_EQ(tunora::centredOffset(11520, 3375), 4072);
    EXPECT_EQ(tunora::centredOffset(15360, 7260), 4050);
    EXPECT_EQ(tunora::centredOffset(100.5, 0), 50);   // 100.5 rounds to 100
    EXPECT_EQ(tunora::centredOffset(101.5, 0), 51);   // 101.5 rounds to 102
    EXPECT_EQ(tunora::centredOffset(100, 301), -100); // -201 halved toward zero
}

class AboutBoxTest : public DeckFixture
{
protected:
    // Clears the opener after each test, because the lambdas installed below capture locals by
    // reference that end with the test.
    void TearDown() override { tunora::setUrlOpener({}); }
};

TEST_F(AboutBoxTest, ShownBoxIsCentredByItsOuterSize)
{
    tunora::showAboutBox();
    frmAbout &box = windows->about();
    ASSERT_TRUE(box.isVisible());
    // What the platform gave the shown window, frame included.
    const QRect outer = box.windowHandle()->frameGeometry();
    // Without a frame the outer and inner sizes match, and the test could not tell which one the
    // centring used.
    ASSERT_GT(outer.height(), box.height()) << "no frame to centre by";
    const QRect screen = box.screen()->geometry();
    // Pixel sizes are scaled by 15 before centring, and the offset is mapped back with
    // twipsToPixels before it is compared with the frame's position.
    const int top = tunora::centredOffset(screen.height() * 15.0, outer.height() * 15.0);
    const int left = tunora::centredOffset(screen.width() * 15.0, outer.width() * 15.0);
    EXPECT_EQ(outer.top(), screen.top() + tunora::twipsToPixels(top));
    EXPECT_EQ(outer.left(), screen.left() + tunora::twipsToPixels(left));
    box.close();
}

TEST_F(AboutBoxTest, LinksGoToTheDesktopHandlers)
{
    QStringList opened;
    // Records each URL instead of opening it. Returning false reports that no handler took it.
    tunora::setUrlOpener([&](const QString &url) {
        opened << url;
        return false; // no handler: the box stays and says nothing
    });
    frmAbout &box = windows->about();
    box.show();
    QTest::mouseClick(box.Label2, Qt::LeftButton);
    QTest::mouseClick(box.Label5, Qt::LeftButton);
    EXPECT_EQ(opened,
              QStringList({"mailto:" + tunora::contactMail(), "http://" + tunora::webAddress()}));
    // A refused link leaves the box loaded, with its caption and title unchanged.
    EXPECT_TRUE(windows->isAboutLoaded());
    EXPECT_EQ(box.Label2->text(), tunora::contactMail());
    EXPECT_EQ(box.windowTitle(), "TUNORA " + tunora::contactMail());
    box.hide();
}

// Only a click that ends on the link opens it: pressed and let go on the same link.
TEST_F(AboutBoxTest, LinkOpensOnlyOnAClickThatEndsOnIt)
{
    QStringList opened;
    // This opener accepts every URL, so only the click rules decide what gets recorded.
    tunora::setUrlOpener([&](const QString &url) {
        opened << url;
        return true;
    });
    frmAbout &box = windows->about();
    box.show();
    QLabel *mail = box.Label2;
    const QPoint inside = mail->rect().center();
    // A point 20 pixels past the label's right edge, on the same row, lies off the link.
    const QPoint offRight(mail->width() + 20, inside.y());

    // Dragged off the link before letting go.
    QTest::mousePress(mail, Qt::LeftButton, {}, inside);
    QTest::mouseMove(mail, offRight);
    QTest::mouseRelease(mail, Qt::LeftButton, {}, offRight);
    // Let go on it, pressed elsewhere.
    QTest::mousePress(box.Label5, Qt::LeftButton, {}, box.Label5->rect().center());
    QTest::mouseRelease(mail, Qt::LeftButton, {}, inside);
    // Another button.
    QTest::mouseClick(mail, Qt::RightButton, {}, inside);
    // None of the three gestures above opened anything. On failure, the message lists what was
    // opened.
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u' ').toStdString();

    // Dragged off and back on: still a click on the link.
    QTest::mousePress(mail, Qt::LeftButton, {}, inside);
    QTest::mouseMove(mail, offRight);
    QTest::mouseMove(mail, inside + QPoint(1, 0));
    // The press and the release both fall on the same label, so leaving it in between still counts
    // as a click.
    QTest::mouseRelease(mail, Qt::LeftButton, {}, inside + QPoint(1, 0));
    EXPECT_EQ(opened, QStringList({"mailto:" + tunora::contactMail()}));
    box.close();
}

TEST_F(AboutBoxTest, EveryMainWindowShowsTheOneBoxAndOkClosesItForGood)
{
    frmPlayer &music = windows->player();
    ASSERT_TRUE(music.mnuAbout->isEnabled());
    EXPECT_EQ(music.mnuAbout->text(), "&About");
    music.mnuAbout->trigger();
    // The first trigger shows the box, and later menus must hand back this same object.
    frmAbout *first = &windows->about();
    EXPECT_FALSE(first->isHidden());

    ASSERT_TRUE(windows->timing().mnuAbout->isEnabled());
    windows->timing().mnuAbout->trigger();
    EXPECT_EQ(&windows->about(), first);

    // A changed caption shows whether the next opening runs the load again.
    first->lblVersion->setText("stale");
    // OK unloads the box rather than hiding it, so the loaded flag drops at once.
    first->cmdOk->click();
    EXPECT_FALSE(windows->isAboutLoaded());
    // Runs pending deferred deletions so the unloaded box is gone before the next trigger.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_TRUE(windows->player2().mnuAbout->isEnabled());
    windows->player2().mnuAbout->trigger();
    ASSERT_TRUE(windows->isAboutLoaded());
    // The "stale" caption is back to the load's text, which proves Form_Load ran again for this
    // opening.
    EXPECT_EQ(windows->about().lblVersion->text(), "Version 3.70");
    EXPECT_FALSE(windows->about().isHidden());
    windows->about().close();
}

} // namespace
