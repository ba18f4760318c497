/*
 * Tests the About box: its caption, button labels, tool tips and texts, and whether its two link
 * buttons open the web page and a new mail. It also checks that the control's ShowAbout puts the
 * box up as a modal dialog that is gone once the call returns. LinkRecorder takes over the https
 * and mailto handlers so opened links are recorded instead of passed to the desktop. WhileShown
 * queues a zero-delay timer before ShowAbout runs. The timer fires inside the box's modal loop,
 * finds the box, notes whether it is modal and visible, then runs the action that closes it.
 */
#include "frmAbout.h"
#include "Tagsmith.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Stands in for the desktop's browser and mail program.
class LinkRecorder : public QObject
{
    Q_OBJECT

public:
    LinkRecorder()
    {
        // QDesktopServices calls the named slot for every URL with these schemes. The destructor
        // removes both handlers, so later tests never reach a destroyed recorder.
        QDesktopServices::setUrlHandler("https", this, "open");
        QDesktopServices::setUrlHandler("mailto", this, "open");
    }
    ~LinkRecorder() override
    {
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("mailto");
    }

    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

// Runs `act` on the About box once ShowAbout has put it up, and records that it came.
struct WhileShown
{
    // QPointer turns null when the box is deleted, which lets a test see that the box did not
    // outlive ShowAbout.
    QPointer<tagsmith::frmAbout> box;
    bool modal = false;

    explicit WhileShown(std::function<void(tagsmith::frmAbout *)> act)
    {
        // A zero-delay timer only fires once an event loop runs, which here is the loop ShowAbout
        // runs while the box is up.
        QTimer::singleShot(0, [this, act] {
            box = qobject_cast<tagsmith::frmAbout *>(QApplication::activeModalWidget());
            // If no About box is the active modal widget, modal stays false and the test fails
            // instead of crashing.
            if (!box)
                return;
            modal = box->isModal() && box->isVisible();
            act(box);
        });
    }
};

TEST(TagsmithAbout, ShowsItsCaptionButtonsAndLinks)
{
    tagsmith::frmAbout about;
    EXPECT_EQ(about.windowTitle(), "About Tagsmith");
    EXPECT_EQ(about.cmdOK->text(), "&OK");
    EXPECT_EQ(about.Command1->text(), "&WWW");
    EXPECT_EQ(about.Command2->text(), "&E-Mail");
    EXPECT_EQ(about.Command1->toolTip(), tagsmith::frmAbout::WebAddress);
    EXPECT_EQ(about.Command2->toolTip(), tagsmith::frmAbout::MailAddress);
    EXPECT_TRUE(about.lblDescription->text().startsWith("Tagsmith 1.0"));
    EXPECT_FALSE(about.Label1->text().isEmpty());
    EXPECT_FALSE(about.picIcon->pixmap().isNull());
}

TEST(TagsmithAbout, LinkButtonsOpenTheWebPageAndANewMail)
{
    LinkRecorder links;
    tagsmith::frmAbout about;
    about.Command1->click();
    about.Command2->click();
    ASSERT_EQ(links.opened.size(), 2);
    EXPECT_EQ(links.opened[0], QUrl(tagsmith::frmAbout::WebAddress));
    EXPECT_EQ(links.opened[1], QUrl("mailto:" + tagsmith::frmAbout::MailAddress));
}

TEST(TagsmithAbout, ShowAboutIsModalAndBuildsTheBoxAnewEachTime)
{
    Tagsmith control;
    // Clicking OK ends the modal loop so that ShowAbout returns.
    WhileShown first([](tagsmith::frmAbout *box) { box->cmdOK->click(); });
    control.ShowAbout();
    ASSERT_TRUE(first.modal);
    // The box is gone once ShowAbout returns.
    EXPECT_TRUE(first.box.isNull());

    // A second showing must work after the first box was destroyed, so the box is built anew each
    // time.
    WhileShown second([](tagsmith::frmAbout *box) { box->cmdOK->click(); });
    control.ShowAbout();
    EXPECT_TRUE(second.modal);
}

TEST(TagsmithAbout, ReturnAndEscapeCloseTheBox)
{
    Tagsmith control;
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        LinkRecorder links;
        // Return and Escape must each close the box without setting off a link button.
        WhileShown shown([key](tagsmith::frmAbout *box) { QTest::keyClick(box, key); });
        control.ShowAbout();
        EXPECT_TRUE(shown.modal) << key;
        EXPECT_TRUE(links.opened.isEmpty());
    }
}

TEST(TagsmithAbout, ShowAboutCanBeCalledByName)
{
    Tagsmith control;
    WhileShown shown([](tagsmith::frmAbout *box) { box->cmdOK->click(); });
    ASSERT_TRUE(QMetaObject::invokeMethod(&control, "ShowAbout"));
    EXPECT_TRUE(shown.modal);
}

} // namespace

#include "frmAboutTest.moc"
