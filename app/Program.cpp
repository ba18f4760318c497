/*
 * Keeps the command line in a function-local static that main sets once and the deck windows read.
 * It closes a main window by saving the three deck and timing windows' settings, reporting any
 * write failure once, and then asking whether to exit. Close events are accepted at once while
 * ProgramExit reports the run as ending. The help address is built from a setting that must be a
 * bare host name.
 */
#include "app/Program.h"

#include "app/Forms.h"
#include "app/ProgramExit.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/settingsstore/SettingsStore.h"
#include "platform/shell/MessageBox.h"
#include "platform/shell/Shell.h"
#include "timing/frmTiming.h"

#include <QCloseEvent>
#include <QUrl>

namespace tunora {

namespace {
QString &commandLineRef()
{
    // Built on first use, so a caller running before main still finds a constructed string.
    static QString text;
    return text;
}
} // namespace

QString commandLineText(const QStringList &arguments)
{
    return arguments.join(QLatin1Char(' '));
}

QString commandLine()
{
    return commandLineRef();
}

void setCommandLine(const QString &text)
{
    commandLineRef() = text;
}

// The failure is cleared first, so a failure left from an earlier close is not reported again;
// each forms() call also creates and loads its window if it was not yet open.
bool closeMainWindow(QWidget *window)
{
    // Stored before the question, so a No keeps them too.
    clearSettingsWriteFailure();
    forms().player().SaveSettings();
    forms().player2().SaveSettings();
    forms().timing().SaveSettings();
    // Said once for all three windows, before the question.
    const QString failure = settingsWriteFailure();
    if (!failure.isEmpty())
        showMessage(window, QStringLiteral("The settings were not saved.\n%1").arg(failure),
                    QStringLiteral("Tunora Broadcast"), QMessageBox::Ok, QMessageBox::Warning);
    if (!ProgramExit::ask(window))
        return false;
    ProgramExit::end();
    return true;
}

void handleMainWindowClose(QCloseEvent *event, const std::function<void(int16_t &)> &formUnload)
{
    if (ProgramExit::ending()) {
        event->accept();
        return;
    }
    // Zero means close; any nonzero value that Form_Unload leaves in Cancel keeps the window open.
    int16_t Cancel = 0;
    formUnload(Cancel);
    event->setAccepted(Cancel == 0);
}

QString onlineHelpUrl()
{
    const QString host =
        GetSetting(QStringLiteral("Tunora Broadcast"), QStringLiteral("Help"),
                   QStringLiteral("WebSite"), QStringLiteral("www.tunorabroadcast.example"))
            .trimmed();
    // The setting names a host and nothing else: no scheme, path, port or user part.
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host, QUrl::StrictMode);
    // A host that Qt rejects, or changes other than in letter case, is refused, so only a bare
    // host name gets through and anything else gives an empty string.
    if (host.isEmpty() || !url.isValid() || url.host().isEmpty() ||
        url.host().compare(host, Qt::CaseInsensitive) != 0)
        return QString();
    url.setPath(QStringLiteral("/radio-automation-software-help.shtml"));
    return url.toString();
}

void openOnlineHelp()
{
    const QString url = onlineHelpUrl();
    if (!url.isEmpty())
        openUrl(url);
}

} // namespace tunora
