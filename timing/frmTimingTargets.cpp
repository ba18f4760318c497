#include "timing/frmTiming.h"

#include "app/Forms.h"
#include "app/Program.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/files/RegularFile.h"
#include "tools/frmAbout.h"

#include <QFile>

namespace {

// Whether the file can be opened for reading, and why not.
bool canRead(const QString &path, QString &why)
{
    QFile file;
    return tunora::openRegularFile(file, path, &why);
}

} // namespace

void frmTiming::fireEvent(const QString &time, const QString &target, const QString &path)
{
    // The file is looked at before a list is cleared: one that cannot be read (missing,
    // mistyped, unreadable, a folder or a device) leaves the list and what plays from it as
    // they were, rather than an empty list and silence.
    if (target == u"Ads" || target == u"Music") {
        QString why;
        if (!canRead(path, why)) {
            // Told in the status bar: a message box would hold up the clock.
            // What the operator needs comes first, where a cut message still shows it.
            showStatusBarText(
                QStringLiteral("The \"%1\" event of %2 kept the %3 list: could not read \"%4\" "
                               "(%5).")
                    .arg(target, time,
                         target == u"Ads" ? QStringLiteral("insert") : QStringLiteral("music"),
                         path, why));
            return;
        }
    }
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
