#include "decks/DeckWindow.h"

#include "app/Forms.h"
#include "decks/DailyLog.h"
#include "decks/DeckLayout.h"
#include "platform/shell/WindowPlacement.h"
#include "tools/FolderListBox.h"
#include "tools/frmTunoraOptions.h"

#include <QAction>
#include <QDir>

int16_t LogFolderCaller = 0;

void DeckWindow::WriteLog(int16_t LogActivation, const QString &strError, const QString &LogLine)
{
    if (writeLogObserver)
        writeLogObserver(LogActivation, strError, LogLine);
    // "LOG END" is written although logging has just been switched off.
    if (LogActivation != 2 && !WriteLogEnabled)
        return;
    // One clock reading names the file and dates the line, so both agree at midnight.
    const QDateTime now = forms().logTime();
    QString why;
    if (tunora::DailyLog::append(strLogPath, now, LogActivation, strError, LogLine, &why)) {
        logFailureShown = false;
        return;
    }
    // Said once in the status bar until a line gets in again: a message box for every line
    // would hold up the clock.
    if (logFailureShown)
        return;
    logFailureShown = true;
    showStatusBarText(
        QStringLiteral("The log could not be written to %1: %2")
            .arg(QDir::toNativeSeparators(tunora::DailyLog::fileName(strLogPath, now)), why));
}

void DeckWindow::mnuWriteLog_Click()
{
    mnuWriteLog->setChecked(!mnuWriteLog->isChecked());
    WriteLogEnabled = mnuWriteLog->isChecked();
    writeLogLine(WriteLogEnabled ? 1 : 2, QString(), QString());
}

void DeckWindow::mnuLogFolder_Click()
{
    showLogFolderDialog();
    LogFolderCaller = logFolderCallerNumber();
}

void DeckWindow::showLogFolderDialog()
{
    frmTunoraOptions &dialog = forms().tunoraOptions();
    const tunora::WindowPlace place = tunora::windowPlace(this);
    tunora::setWindowTop(&dialog, place.top + 100);
    tunora::setWindowLeft(&dialog, place.left + 100);
    // A log folder that does not exist leaves the folder list where it was.
    dialog.dirList->setPath(strLogPath);
    dialog.show();
    dialog.raise();
}
