#include "decks/DeckWindow.h"

#include "app/Forms.h"
#include "decks/DailyLog.h"
#include "decks/DeckLayout.h"
#include "platform/shell/WindowPlacement.h"
#include "tools/FolderListBox.h"
#include "tools/frmTunoraOptions.h"

#include <QAction>

int16_t LogFolderCaller = 0;

void DeckWindow::WriteLog(int16_t LogActivation, const QString &strError, const QString &LogLine)
{
    if (writeLogObserver)
        writeLogObserver(LogActivation, strError, LogLine);
    // "LOG END" is written although logging has just been switched off.
    if (LogActivation != 2 && !WriteLogEnabled)
        return;
    // One clock reading names the file and dates the line, so both agree at midnight.
    tunora::DailyLog::append(strLogPath, tunora::DailyLog::now(), LogActivation, strError, LogLine);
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
