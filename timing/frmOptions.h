#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

// The timing options: the preload time and the time format. The caption of lblTimeFormat is
// the only record of the current time format.
class frmOptions : public QDialog
{
    Q_OBJECT
public:
    explicit frmOptions(QWidget *parent = nullptr);

    std::array<QLabel *, 2> Label1{};
    QLineEdit *txtPreload = nullptr;
    QLabel *lblTimeFormat = nullptr;
    QPushButton *cmdOk = nullptr;

    void lblTimeFormat_Click();
    void txtPreload_Change();
    void txtPreload_LostFocus();
    void cmdOk_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
