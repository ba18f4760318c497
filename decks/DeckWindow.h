#pragma once

#include "services/Player.h"

#include <QMainWindow>
#include <QRect>
#include <QSet>
#include <QString>
#include <QVector>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMimeData;
class QPoint;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStatusBar;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace tunora {
class StatusPanel;
}

// What the two deck windows build differently; everything else of the design is shared.
struct DeckDesign
{
    QString caption;
    int listTop = 0;           // twips
    int innerHeight = 6495;    // twips
    int spinTransitionMin = 1; // transition-time spinner range start
    int spinTransitionStart = 100;
    QRect statusTitRect; // twips, relative to the options panel
    QRect statusRect;
    int transitionTypeTop = 2880;
    int optTransitionTop = 3135;
    int showOptionsTop = 3825;                  // twips, relative to the options panel
    QRect calculateRect{2520, 3600, 1125, 480}; // twips, relative to the options panel
    int totalsTop = 3600;                       // the list length and song count captions
};

// The design both deck windows share: a playlist, two decks that play in turn, the
// transport, the transition options and the position display. The procedures live in
// several files of this class, one per concern.
class DeckWindow : public QMainWindow
{
    Q_OBJECT
public:
    ~DeckWindow() override;

    // Playlist columns: the row text and sub-items 1 to 9.
    enum Column : int
    {
        ColTitle = 0,
        ColLength = 1,
        ColArtist = 2,
        ColCd = 3,
        ColYear = 4,
        ColGenre = 5,
        ColComment = 6,
        ColLocation = 7,
        ColAzar = 8,
        ColTotLength = 9,
        ColumnCount = 10
    };

    // ItemPlaying counts rows in 16 bits: a list holds no more rows than it can count.
    static constexpr int MaxRows = 32767;

    // Fader and master-level scale: 85 is silent on a fader and full on the master level.
    static constexpr int FaderMax = 85;

    // Seams for tests; the program leaves them empty.
    // Sees every log line this window's engine asks for, before WriteLog decides whether to
    // write it.
    std::function<void(int16_t, const QString &, const QString &)> writeLogObserver;
    // Answers the open (save false) and save dialogs instead of showing them; an empty name
    // is a cancel.
    std::function<QString(bool save, const QString &filter)> fileDialogHandler;

    // Public state, read and written by other windows
    QString strLogPath;
    int16_t CurrentStatus = 0; // 0 stopped, 1 playing, 2 paused
    int16_t ItemPlaying = 0;   // 1-based current row; 0 none yet; -1 list was empty
    int16_t ChannelPlaying = 0;
    int16_t DoingTransition = 0;
    // The current deck holds a cued song that has not been logged yet: it is logged when it
    // resumes. Every song load clears it.
    bool LogOnResume = false;

    // Deck state
    std::array<std::unique_ptr<Player>, 2> Players;
    bool WriteLogEnabled = false;
    QVector<int16_t> DragRows;
    int16_t Dragging = 0;
    QString DragPlayingFile;
    QString PlayText;
    QString StopText;
    QString PauseText;
    int32_t TransitionTime = 0;
    int16_t TransitionType = 0;
    int32_t CutFirst = 0;
    int32_t CutLast = 0;
    int16_t PositionUpdating = 0;
    int32_t StartPos = 0;
    int32_t EndPos = 0;
    int16_t ShowOptions = 0;
    bool ListClearFlag = false;

    // Controls
    QMenu *mnuList = nullptr;
    QAction *mnuCueSelectedItem = nullptr;
    QAction *mnuPlaySelectedItem = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QTreeWidget *lstClipList = nullptr;
    QWidget *Picture1 = nullptr; // the options panel
    QProgressBar *ProgressBar1 = nullptr;

    QPushButton *btnBack = nullptr;
    QPushButton *btnStop = nullptr;
    QPushButton *btnPlay = nullptr;
    QPushButton *btnPause = nullptr;
    QPushButton *btnNext = nullptr;
    QCheckBox *chkRndPlay = nullptr;
    QTimer *tmrPosition = nullptr;
    QTimer *tmrTransition = nullptr;

    QLabel *lblCurrentPosition = nullptr;
    QLabel *lblMasterVolumeTit = nullptr;
    QLabel *lblMasterVolume = nullptr;
    QSlider *hscPosition = nullptr;
    QSlider *hscVolume = nullptr;
    QProgressBar *prgPosition = nullptr;
    QProgressBar *prgMasterVolume = nullptr;
    QLabel *lblTotalTit = nullptr;
    QLabel *lblPositionTit = nullptr;
    QLabel *lblTimeLeftTit = nullptr;
    QLabel *lblTotal = nullptr;
    QLabel *lblPosition = nullptr;
    QLabel *lblTimeLeft = nullptr;
    QLabel *lblCh1 = nullptr;
    QLabel *lblCh2 = nullptr;
    std::array<QProgressBar *, 2> prgVolume{};
    std::array<QLabel *, 2> lblVolume{};
    std::array<QSlider *, 2> vscVolume{}; // hidden deck faders
    QLabel *lblStatusTit = nullptr;
    QLabel *lblStatus = nullptr;

    QLabel *lblCutFirstTit = nullptr;
    QLabel *lblCutFirst = nullptr;
    QSpinBox *spinCutFirst = nullptr;
    QLabel *lblAndLast = nullptr;
    QLabel *lblCutLast = nullptr;
    QSpinBox *spinCutLast = nullptr;
    QLabel *lblSecondsOfEach = nullptr;
    QLabel *lblTitleTransitionTime = nullptr;
    QLabel *lblTransitionTime = nullptr;
    QSpinBox *spinTransitionTime = nullptr;
    QLabel *lblTransitionType = nullptr;
    std::array<QRadioButton *, 5> optTransition{};
    QPushButton *cmdShowOptions = nullptr;

    // Hidden controls of the panel.
    QComboBox *cmbOutputDevices = nullptr;
    QSlider *hscPitch = nullptr;
    QLabel *lblPitchTit = nullptr;
    QLabel *lblPitch = nullptr;
    QSlider *hscBalance = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *lblBalance = nullptr;

    // Procedures: song load, transport, cue, hand-over, position tick
    QString SegToMin(const double &Segundos) const;
    // The "TotLength" text of a duration in seconds, whoever measured it: decimal digits without
    // an exponent, as few as read back to the same number ("300", "200.4").
    static void setTotLength(QTreeWidgetItem *item, double seconds);
    void btnPlay_Click();
    void btnPause_Click();
    void btnStop_Click();
    void btnNext_Click();
    void btnBack_Click();
    void mnuCueSelectedItem_Click();
    void mnuPlaySelectedItem_Click();
    void DoTransition();
    void tmrPosition_Timer();

    // Start-up: run once by Forms when the window is first reached.
    virtual void Form_Load() = 0;
    // Report view and the ten columns with captions, widths and tags.
    void setUpColumns();
    // The same columns on another list, such as the search window's tag list.
    static void setUpColumns(QTreeWidget *list);

    // Transitions, trims and faders
    void hscVolume_Change();
    void hscVolume_Scroll();
    void vscVolume_Change(int Index);
    void tmrTransition_Timer();
    void hscPosition_Change();
    void hscPosition_Scroll();
    virtual void optTransition_Click(int Index);
    virtual void spinTransitionTime_Change();
    void spinCutFirst_Change();
    void spinCutLast_Change();
    void hscPitch_Change();
    void hscPitch_Scroll();
    void hscBalance_Change();
    void hscBalance_Scroll();

    // Daily log
    void WriteLog(int16_t LogActivation = 0, const QString &strError = QString(),
                  const QString &LogLine = QString());

    // Playlist editing
    void mnuShowItemInPlay_Click();
    void mnuRandomOrder_Click();

    // Playlist helpers: rows are 1-based as ItemPlaying counts them.
    int rowCount() const;
    QTreeWidgetItem *row(int n) const;
    // The 1-based row of the list's selected item, or 0 when none is selected.
    int selectedRow() const;

protected:
    explicit DeckWindow(const DeckDesign &design, QWidget *parent = nullptr);

    // The window's differences in the engine. Defaults are the shared behaviour.
    // Seconds subtracted from the time left shown by the position tick.
    virtual int16_t timeLeftLead() const { return 0; }
    // Whether a hand-over while paused cues the new song paused instead of playing it.
    virtual bool cuesWhilePaused() const { return false; }
    // The list has run out at a hand-over.
    virtual void listRanOut();
    // Step 16 of the song load: hand the loaded song to the now-playing window.
    virtual void nowPlayingHandOff(QTreeWidgetItem *item, double length);
    // Position tick, after the slider moved: the insert count-down of the other window.
    virtual void showInsertCountDown() {}
    // Position tick, once the next row has been chosen at the change point.
    virtual void songDue() = 0;
    // A playlist file has been read into the list.
    virtual void playlistOpened(const QString &FileName) { Q_UNUSED(FileName) }
    // The position tick's hand-overs have tried every row of the list since a song last
    // opened, and none could be opened.
    virtual void nothingCouldPlay() {}
    // The status bar says that no file of the list could be opened and play stopped.
    void showNothingCouldPlay();
    // What this window records in LogFolderCaller when it opens the log-folder dialog.
    virtual int16_t logFolderCallerNumber() const { return 1; }

    void LoadCurrentSong();
    // In sequential play the song after the one just started is known: its file is opened
    // ahead, so the hand-over to it waits less.
    void prepareNextSong();
    // Play's resume of a paused window: the current deck plays on where it stood.
    virtual void resumeCurrentDeck();
    // ItemPlaying + delta, skipped when the result leaves the 16-bit range.
    bool stepItemPlaying(int delta);
    // ItemPlaying = value, skipped when value leaves the 16-bit range.
    bool setItemPlaying(int value);
    void showStatus(int16_t status, const QString &text);
    void writeLogLine(int16_t logActivation, const QString &strError, const QString &logLine);
    Player *currentPlayer() const { return Players[ChannelPlaying & 1].get(); }
    Player *otherPlayer() const { return Players[(1 - ChannelPlaying) & 1].get(); }

private:
    void createControls(const DeckDesign &design);
    void connectHandlers();
    // Whether every row's file is among failedFiles; looks from the row after the current
    // one, where the hand-overs go next.
    bool everyRowFailed() const;

    // Files that could not be opened since a song last opened or since a load that the
    // position tick did not start; each is logged once in that time.
    QSet<QString> failedFiles;
    // Whether each deck's latest load could not open its file.
    std::array<bool, 2> deckOpenFailed{};
    // The position tick is handing over to the next song.
    bool tickHandingOver = false;
    // The latest load failed on a file already in failedFiles, and was not logged.
    bool failedAgain = false;
    // A load the position tick started failed.
    bool tickLoadFailed = false;

    // Playlist files, editing and daily log
public:
    QMenu *mnuFile = nullptr;
    QAction *mnuOpen = nullptr;
    QAction *mnuSaveListAs = nullptr;
    QAction *mnuClear = nullptr;
    QAction *mnuDeleteSelectedItem = nullptr;
    QAction *mnuShowItemInPlay = nullptr;
    QAction *mnuRandomOrder = nullptr;
    QMenu *mnuOptions = nullptr;
    QAction *mnuWriteLog = nullptr;
    QAction *mnuLogFolder = nullptr;

    void OpenFile(const QString &FileName, bool ClearList = false, int32_t InsertPos = 0);
    void AddFileToList(const QString &FileName, int32_t InsertPos, QTreeWidget *DestinationList);
    void SavePlayList(const QString &FileName);
    void mnuOpen_Click();
    void mnuSaveListAs_Click();
    void mnuClear_Click();
    void mnuDeleteSelectedItem_Click();
    // ColumnHeader counts from 1 ("Title").
    void lstClipList_ColumnClick(int ColumnHeader);
    void lstClipList_DblClick();
    void lstClipList_KeyDown(int KeyCode, int Shift);
    // Button 1 left, 2 right, 4 middle; x and y in pixels of the list's viewport.
    void lstClipList_MouseUp(int Button, int Shift, int x, int y);
    // Button holds the pressed buttons as MouseUp counts them; 0 when none is pressed.
    void lstClipList_MouseMove(int Button, int Shift, int x, int y);
    void mnuWriteLog_Click();
    void mnuLogFolder_Click();

    // Entries into the search window
    QPushButton *cmdWinSeek = nullptr;
    QAction *mnuScanDrive = nullptr;
    void cmdWinSeek_Click();
    void mnuScanDrive_Click();

    // The "&Help" menu's "&About"
    QAction *mnuAbout = nullptr;
    void mnuAbout_Click();

private:
    // A log line failed and the status bar said so; said again only after a line got in.
    bool logFailureShown = false;
    // Menus of the playlist and the log, the status bar's second panel and the list's
    // event handlers; run once by the constructor.
    void createPlaylistControls();
    // The search window's button and menu entry; run once by the constructor.
    void createToolEntries();
    // False when a clear of the list ended the read before its end.
    bool OpenPlayList(const QString &FileName);
    QString GetExtension(const QString &FileName) const;
    void SaveListAs();
    QString askFileName(bool save, const QString &filter);
    // The playing row is followed across a sort by its item.
    QTreeWidgetItem *markPlayingRow() const;
    void findPlayingRow(QTreeWidgetItem *marked);
    // Makes the item the list's only selected row and its current one.
    void selectOnly(QTreeWidgetItem *item);
    void showLogFolderDialog();
    int16_t lastSortedColumn = 0;
    int32_t sortOrder = 0; // 0 ascending, 1 descending

    // Playlist drag and drop
public:
    // Fills the drag's data with the selected rows' files, top row first.
    void lstClipList_OLEStartDrag(QMimeData &Data);
    // The pointer at `at`, in the list's viewport, during any drag over the list.
    void lstClipList_OLEDragOver(const QPoint &at);
    // Files dropped at `at`, in the list's viewport; fromThisList when the drag began in
    // this window's list.
    void lstClipList_OLEDragDrop(const QMimeData &Data, const QPoint &at, bool fromThisList);

private:
    friend class PlaylistView;
    // Changes of the list's rows, counted so that a drop sees whether the list is still as
    // it was when its drag began.
    quint64 listChanges = 0;
    quint64 dragListChanges = 0;

    // Transitions, trims and faders
public:
    // Give the transition time or kind through its control as a stored value is given: one
    // the control does not accept (a time outside the spinner's range, a kind without a
    // button, nothing) gives the key's default. The control's handler runs either way, so
    // the variable always holds what the control shows.
    virtual void setTransitionTime(std::optional<int32_t> seconds);
    void setTransitionType(std::optional<int32_t> kind);

private:
    // The option buttons show the kind's picture; run once by the constructor.
    void setUpTransitionPictures();
    // The position bar and times for a slider value.
    void showPositionTimes(int value);

    // The status bar. Its first panel is as designed and holds no text; the second says
    // what the window last reported (a playlist read's line count, a log that cannot be
    // written). Every text goes through these members: a message stays until the next one
    // or until showStatusBarIdle(), and start-up keeps a message shown before it. A long
    // message is cut to the panel, whole in its tooltip, and never widens the window.
public:
    static const QString StatusPanelIdleText;
    void showStatusBarText(const QString &text);
    void showStatusBarIdle();
    // The whole text of the last message.
    QString statusBarText() const;
    // The panel that shows it, to be looked at only.
    const tunora::StatusPanel &statusPanel() const;

private:
    // Both panels; run once by the constructor.
    void createStatusPanels();
    QLabel *StatusPanel1 = nullptr;
    tunora::StatusPanel *StatusPanel2 = nullptr;

    // Settings, layout, start-up and shut-down
public:
    void GetSettings();
    void SaveSettings();
    // The application name of this window's settings: the product name and the caption.
    QString settingsAppName() const;
    virtual void Form_Resize();
    void cmdShowOptions_Click();
    // Closing the window: stores every main window's settings and asks whether to end the
    // program; Cancel is set to 1 when the answer is No.
    void Form_Unload(int16_t &Cancel);
    void LoadResStrings(QWidget *frm);

protected:
    // The start-up steps both windows share, from the log folder to the command line.
    void finishLoad();
    // Settings only one of the windows keeps, read and stored with the shared ones.
    virtual void getOwnSettings(const QString &appName) { Q_UNUSED(appName) }
    virtual void saveOwnSettings(const QString &appName) { Q_UNUSED(appName) }
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The options toggle's connection; run once by the constructor.
    void connectLayoutHandlers();
    // Registers MP3 files and M3U playlists with the desktop; no command runs it.
    void SetFileAssociations();

    // Total length of the list
public:
    QPushButton *cmdCalculate = nullptr;
    QLabel *lblTitleTotLength = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *lblDuracionTotal = nullptr;
    QLabel *lblCantDeTemas = nullptr;

    void cmdCalculate_Click();

private:
    // The button and the labels of the totals row; run once by the constructor.
    void createTotalLengthControls(const DeckDesign &design);
    void setTotalsBackground(bool running);
    int16_t calculationRunning = 0;
    int16_t calculationCancelled = 0;
};

// Which deck window last opened the log-folder dialog: 1 music, 2 time-priority, 0 none.
extern int16_t LogFolderCaller;
