#pragma once

#include "timing/TimingClock.h"

#include <QMainWindow>
#include <QString>

#include <cstdint>

class QAction;
class QCloseEvent;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace tunora {
class StatusPanel;
}

// The list of timed events and the once-a-second clock that fires them into the deck windows.
class frmTiming : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmTiming(QWidget *parent = nullptr);
    ~frmTiming() override;

    // lstEvents columns: the shown time, the file, the target window, and the hidden
    // 24-hour time that orders the rows.
    enum Column : int
    {
        ColTime = 0,
        ColPlayList = 1,
        ColWindow = 2,
        ColKey = 3,
        ColumnCount = 4
    };

    double PreLoadTime = 0.0;

    QTreeWidget *lstEvents = nullptr;
    QLabel *lblTimeNow = nullptr;
    QTimer *Timer1 = nullptr;
    QPushButton *cmdSaveList = nullptr;
    QPushButton *cmdOpenList = nullptr;
    QPushButton *cmdAddEvent = nullptr;

    QMenu *mnuFile = nullptr;
    QAction *mnuOpen = nullptr;
    QAction *mnuSaveAs = nullptr;
    QAction *mnuBar1 = nullptr;
    QAction *mnuExit = nullptr;
    QMenu *mnuList = nullptr;
    QAction *mnuAddEvents = nullptr;
    QAction *mnuBar2 = nullptr;
    QAction *mnuDeleteSelected = nullptr;
    QAction *mnuClearList = nullptr;
    QAction *mnuOptions = nullptr;
    QAction *mnuAbout = nullptr;

    void Form_Load();
    void Form_Unload(int16_t &Cancel);

    void AddEventToList(QString &sEventTime, const QString &sPlayList, const QString &sWindow);
    void GetSettings();
    void SaveSettings();
    void SaveEventList(const QString &FileName);
    // Replaces the list with the file's events; a file that cannot be read leaves the list
    // as it was and says so in the status bar. True when the list was replaced.
    bool OpenEventList(const QString &FileName);

    void Timer1_Timer();
    void cmdSaveList_Click();
    void cmdOpenList_Click();
    void cmdAddEvent_Click();
    void mnuOpen_Click();
    void mnuSaveAs_Click();
    void mnuExit_Click();
    void mnuAddEvents_Click();
    void mnuDeleteSelected_Click();
    void mnuClearList_Click();
    void mnuOptions_Click();
    void mnuAbout_Click();

    // The status bar says what went wrong without holding up the clock as a message box
    // would. Every text goes through these members; a long one is cut to the panel, whole in
    // its tooltip, and never widens the window. An empty text clears the panel.
    void showStatusBarText(const QString &text);
    // The whole text of the last message.
    QString statusBarText() const;
    // The panel that shows it, to be looked at only.
    const tunora::StatusPanel &statusPanel() const;

    // The wall clock the event clock reads; tests set a fake one.
    TimingClock &clock() { return m_clock; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // `time` is the event's time text, which names the event in a message.
    void fireEvent(const QString &time, const QString &target, const QString &path);
    void armTimer();

    tunora::StatusPanel *StatusPanel1 = nullptr;
    TimingClock m_clock;
    QString m_lastFileName; // proposed by both file dialogs
};
