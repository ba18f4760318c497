#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tunora {
class DriveListBox;
class FolderListBox;
} // namespace tunora

// The log-folder dialog both deck windows share: the window that opens it presets the folder
// list and names itself in LogFolderCaller; OK writes the folder into that window's
// strLogPath.
class frmTunoraOptions : public QDialog
{
    Q_OBJECT
public:
    explicit frmTunoraOptions(QWidget *parent = nullptr);
    ~frmTunoraOptions() override;

    QLabel *Label1 = nullptr;
    QLineEdit *txtLogPath = nullptr;
    tunora::DriveListBox *drvList = nullptr;
    tunora::FolderListBox *dirList = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdClose = nullptr;

    void dirList_Change();
    void drvList_Change();
    void cmdOk_Click();
    void cmdClose_Click();

    // The dialog has no cancel button: Escape does nothing.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // A folder the log cannot be written to is refused with a message; true when the text
    // may be applied.
    bool acceptableFolder(const QString &text);
};
