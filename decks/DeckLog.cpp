#include "decks/DeckWindow.h"

#include "decks/DailyLog.h"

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

// The log-folder dialog does not exist yet; its window will be shown from here.
void DeckWindow::showLogFolderDialog() {}
