/*
 * Tests closing the timing window. A QCloseEvent is sent straight to the window, and the fixture's
 * answer to the "Exit Program ?" question decides the outcome. For the test's lifetime the fixture
 * replaces the program's ender with a counter, and it installs an empty ender on destruction, so
 * no test really ends the process. Settings are expected to be stored whether the answer is No or
 * Yes.
 */
#include "TimingFixture.h"

#include "app/ProgramExit.h"
#include "platform/settingsstore/SettingsStore.h"
#include "timing/frmOptions.h"
#include "timing/frmTiming.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>

namespace {

class frmTimingShutDownTest : public TimingFixture
{
protected:
    frmTimingShutDownTest()
    {
        ProgramExit::setEnder([this] { ++ended; });
    }
    ~frmTimingShutDownTest() override { ProgramExit::setEnder({}); }

    bool close(frmTiming &window)
    {
        QCloseEvent event;
        QCoreApplication::sendEvent(&window, &event);
        // A QCloseEvent starts out accepted, so false means the window ignored it and stayed open.
        return event.isAccepted();
    }

    int ended = 0;
};

QString storedPreload()
{
    return tunora::GetSetting(QStringLiteral("Tunora Broadcast"), QStringLiteral("Options"),
                              QStringLiteral("PreloadTime"));
}

TEST_F(frmTimingShutDownTest, NoKeepsEverythingRunningWithSettingsStored)
{
    frmTiming &window = timing();
    window.show();
    windows->options().txtPreload->setText(QStringLiteral("9"));
    answer = QMessageBox::No;
    EXPECT_FALSE(close(window));
    EXPECT_EQ(messages, QStringList({"Exit Program ?"}));
    EXPECT_EQ(storedPreload(), QStringLiteral("9"));
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.Timer1->isActive());
}

TEST_F(frmTimingShutDownTest, YesEndsTheProgram)
{
    frmTiming &window = timing();
    windows->options().txtPreload->setText(QStringLiteral("4"));
    answer = QMessageBox::Yes;
    EXPECT_TRUE(close(window));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(storedPreload(), QStringLiteral("4"));
}

} // namespace
