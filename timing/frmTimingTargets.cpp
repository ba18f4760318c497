#include "timing/frmTiming.h"

#include "app/Forms.h"
#include "app/Program.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "tools/frmAbout.h"

void frmTiming::fireEvent(const QString &target, const QString &path)
{
    if (target == u"Ads") {
        frmPlayer2 &window = forms().player2();
        window.btnStop_Click();
        window.mnuClear_Click();
        window.OpenFile(path, true, 0);
        window.DelayBeforePlay = PreLoadTime;
        window.cmdPrepareInsert_Click();
    } else if (target == u"Music") {
        frmPlayer &window = forms().player();
        window.mnuClear_Click();
        window.OpenFile(path, true, 0);
        window.ItemPlaying = 0;
        if (window.CurrentStatus == 2)
            window.mnuCueSelectedItem_Click();
    } else if (target == u"Timing") {
        OpenEventList(path);
    }
}

void frmTiming::Form_Unload(int16_t &Cancel)
{
    if (!tunora::closeMainWindow(this))
        Cancel = 1;
}

void frmTiming::closeEvent(QCloseEvent *event)
{
    tunora::handleMainWindowClose(event, [this](int16_t &Cancel) { Form_Unload(Cancel); });
}

void frmTiming::mnuAbout_Click()
{
    tunora::showAboutBox();
}
