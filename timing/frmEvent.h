#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Adds events to the timing window's list; stays open between additions.
class frmEvent : public QDialog
{
    Q_OBJECT
public:
    explicit frmEvent(QWidget *parent = nullptr);

    QLineEdit *txtTCHours = nullptr;
    QLineEdit *txtTCMinutes = nullptr;
    QLineEdit *txtTCSeconds = nullptr;
    QPushButton *cmdAddEvent = nullptr;
    std::array<QLabel *, 3> Label1{}; // indices 1 and 2 are used
    QLabel *lblAMPM = nullptr;
    QPushButton *cmdClose = nullptr;
    QLineEdit *txtPlayList = nullptr;
    QPushButton *cmdBrowse = nullptr;
    std::array<QRadioButton *, 2> optWindow{};

    void txtTCHours_GotFocus();
    void txtTCHours_Change();
    void txtTCHours_LostFocus();
    void txtTCMinutes_GotFocus();
    void txtTCMinutes_Change();
    void txtTCMinutes_LostFocus();
    void txtTCSeconds_GotFocus();
    void txtTCSeconds_Change();
    void txtTCSeconds_LostFocus();
    void lblAMPM_Click();
    void txtPlayList_Change();
    void cmdBrowse_Click();
    void cmdAddEvent_Click();
    void cmdClose_Click();

    // Whether the AM/PM label is shown, whether or not the dialog itself is on screen.
    bool isAmPmShown() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyLeavingRules(QObject *box);
    void timeBoxChange(QLineEdit *box, QWidget *next);
    void timeBoxLostFocus(QLineEdit *box, int limit);

    bool m_applyingLeavingRules = false;
};
