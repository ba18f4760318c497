#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <limits>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tunora {
class DriveListBox;
class FileDragList;
class FileDragTree;
class FileListBox;
class FolderListBox;
} // namespace tunora

// The file search window: finds media files in a folder and every folder below it, lists them
// with their tags and hands them to the music window.
class WinSeek : public QDialog
{
    Q_OBJECT
public:
    explicit WinSeek(QWidget *parent = nullptr);
    ~WinSeek() override;

    // Criteria panel
    QWidget *Picture1 = nullptr;
    QLineEdit *txtSearchSpec = nullptr;
    QLabel *lblCriteria = nullptr;
    QLineEdit *txtSearchMask = nullptr;
    tunora::DriveListBox *drvList = nullptr;
    tunora::FolderListBox *dirList = nullptr;
    tunora::FileListBox *filList = nullptr;

    // Results panel
    QWidget *Picture2 = nullptr;
    QLabel *lblfound = nullptr;
    QLabel *lblCount = nullptr;
    QCheckBox *chkReadMP3Tags = nullptr;
    QLineEdit *txtSearch = nullptr;
    QCheckBox *chkSearchTitlesOnly = nullptr;
    tunora::FileDragTree *lstClipList = nullptr;
    tunora::FileDragList *lstFoundFiles = nullptr;

    // Below the panels
    QPushButton *cmdSearch = nullptr;
    QPushButton *cmdExit = nullptr;
    QLabel *Label1 = nullptr;

    bool SearchActive = false;
    int16_t LastSortColumn = 0; // counted from 1; 0 none yet
    int32_t LastSortOrder = 0;  // 0 ascending, 1 descending

    // The most entries a result list takes; a search that fills it reports so and stops.
    int resultCapacity = std::numeric_limits<int>::max();

    // Sees every folder the search enters, just after the waiting events have run (tests).
    std::function<void(const QString &)> folderObserver;
    // Milliseconds of a steady clock, for how often the search shows its progress; a
    // steady clock of the process when empty (tests set their own).
    std::function<qint64()> progressClock;

    // Start-up, run once by Forms.
    void Form_Load();
    void Form_Resize();
    // The window is closed as a window: stores the folder.
    void Form_Unload();
    void GetSettings();
    void ClearSearch();
    // True while a search runs.
    bool searching() const { return m_searching; }

    void cmdSearch_Click();
    void cmdExit_Click();
    void dirList_Change();
    void dirList_LostFocus();
    void drvList_Change();
    void txtSearchMask_Change();
    void txtSearchMask_GotFocus();
    void txtSearchSpec_Change();
    void txtSearchSpec_GotFocus();

    // Results
    void txtSearch_Change();
    void chkSearchTitlesOnly_Click();
    // ColumnHeader counts from 1 ("Title").
    void lstClipList_ColumnClick(int ColumnHeader);
    void lstClipList_DblClick();
    void filList_DblClick();
    void lstFoundFiles_DblClick();
    void chkReadMP3Tags_Click();
    // The paths a drag from each list offers, in list order.
    QStringList lstClipList_OLEStartDrag() const;
    QStringList filList_OLEStartDrag() const;
    QStringList lstFoundFiles_OLEStartDrag() const;

protected:
    bool SearchFolderTree(const QString &FolderPath, const QString &ReturnPath);
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // The window has no cancel button: Escape does nothing.
    void reject() override {}

private:
    void createControls();
    void connectHandlers();
    // Adds one found file to the list that takes the results; false when that list is full.
    bool addFound(const QString &path);
    void countFound();
    // Shows the caption and the count; unless `now`, only when the last showing was long
    // enough ago.
    void showProgress(bool now);
    void openInMusicWindow(const QString &path);

    bool m_searching = false;
    // The folder the folder list would show at this point of the search.
    QString m_walkFolder;
    // What the caption and the counter are to show, and when they last did. An empty caption
    // stands for the count of files found.
    QString m_caption;
    qint64 m_found = 0;
    qint64 m_shownFound = 0;
    qint64 m_lastProgressMs = -1;
};
