/*
 * A dialog for adding one event: three time boxes, a clickable AM/PM label, a play list path with
 * a browse button, and a choice of target window. An event filter routes focus, key and label
 * clicks to the per-box handlers. Typing two characters moves the focus on, and leaving a box
 * clears it of non-numbers and clamps it to its range. Add Event checks the path, builds the
 * "hh:mm:ss" text with the designator when the label is shown, picks the target, and hands all
 * three to the timing form's AddEventToList. The dialog stays open after each add.
 */
#include "timing/frmEvent.h"

#include "app/Forms.h"
#include "platform/shell/MessageBox.h"
#include "timing/FileChooser.h"
#include "timing/NumberText.h"
#include "timing/frmTiming.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cmath>

frmEvent::frmEvent(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add Event To List"));

    // Created in tab order.
    txtTCHours = new QLineEdit(QStringLiteral("01"), this);
    txtTCMinutes = new QLineEdit(QStringLiteral("00"), this);
    txtTCSeconds = new QLineEdit(QStringLiteral("00"), this);
    cmdAddEvent = new QPushButton(QStringLiteral("&Add Event"), this);
    Label1[1] = new QLabel(QStringLiteral("Play List"), this);
    Label1[2] = new QLabel(QStringLiteral("Event Time"), this);
    lblAMPM = new QLabel(QStringLiteral("PM"), this);
    // The sunken panel and hand cursor mark the label as something to click, and each left click
    // toggles it.
    lblAMPM->setFrameShape(QFrame::Panel);
    lblAMPM->setFrameShadow(QFrame::Sunken);
    lblAMPM->setCursor(Qt::PointingHandCursor);
    cmdClose = new QPushButton(QStringLiteral("X"), this);
    txtPlayList = new QLineEdit(this);
    cmdBrowse = new QPushButton(QStringLiteral("&Browse..."), this);
    optWindow[0] = new QRadioButton(QStringLiteral("&Time Priority"), this);
    optWindow[1] = new QRadioButton(QStringLiteral("&Music Window"), this);
    // With Time Priority checked, a new event targets "Ads" unless the path is a timing file.
    optWindow[0]->setChecked(true);
    // Return in any box adds the event.
    cmdAddEvent->setDefault(true);

    for (QLineEdit *box : {txtTCHours, txtTCMinutes, txtTCSeconds}) {
        // Wide enough for three digits plus a margin for the frame.
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12);
        // The filter is what delivers focus and Return key events to the handlers below.
        box->installEventFilter(this);
    }
    lblAMPM->installEventFilter(this);

    auto *time = new QHBoxLayout;
    time->addWidget(txtTCHours);
    time->addWidget(txtTCMinutes);
    time->addWidget(txtTCSeconds);
    time->addWidget(lblAMPM);
    time->addStretch();
    time->addWidget(cmdClose);

    auto *layout = new QGridLayout(this);
    layout->addWidget(Label1[2], 0, 0);
    // The time row spans both the box column and the button column.
    layout->addLayout(time, 0, 1, 1, 2);
    layout->addWidget(Label1[1], 1, 0);
    layout->addWidget(txtPlayList, 1, 1);
    layout->addWidget(cmdBrowse, 1, 2);
    layout->addWidget(optWindow[0], 2, 1);
    layout->addWidget(optWindow[1], 3, 1);
    layout->addWidget(cmdAddEvent, 3, 2);

    // textChanged also fires on setText, so the clamping done when a box is left runs the change
    // rule again.
    connect(txtTCHours, &QLineEdit::textChanged, this, [this] { txtTCHours_Change(); });
    connect(txtTCMinutes, &QLineEdit::textChanged, this, [this] { txtTCMinutes_Change(); });
    connect(txtTCSeconds, &QLineEdit::textChanged, this, [this] { txtTCSeconds_Change(); });
    connect(txtPlayList, &QLineEdit::textChanged, this, [this] { txtPlayList_Change(); });
    connect(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowse_Click(); });
    connect(cmdAddEvent, &QPushButton::clicked, this, [this] { cmdAddEvent_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
}

bool frmEvent::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblAMPM) {
        // Only a left-button release toggles the label, and the event still goes on to the label.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            lblAMPM_Click();
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        // Return confirms the dialog from inside a box: the box's rules for leaving it run
        // first, as they would for a click on the button.
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The key is not consumed, so the default Add Event button still receives Return after the
        // box is corrected.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            applyLeavingRules(watched);
    } else if (event->type() == QEvent::FocusIn) {
        if (watched == txtTCHours)
            txtTCHours_GotFocus();
        else if (watched == txtTCMinutes)
            txtTCMinutes_GotFocus();
        else if (watched == txtTCSeconds)
            txtTCSeconds_GotFocus();
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving for another application is not leaving the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return QDialog::eventFilter(watched, event);
        if (watched == txtTCHours)
            txtTCHours_LostFocus();
        else if (watched == txtTCMinutes)
            txtTCMinutes_LostFocus();
        else if (watched == txtTCSeconds)
            txtTCSeconds_LostFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void frmEvent::applyLeavingRules(QObject *box)
{
    // The focus stays where it is: a corrected text must not move it to the next box.
    m_applyingLeavingRules = true;
    if (box == txtTCHours)
        txtTCHours_LostFocus();
    else if (box == txtTCMinutes)
        txtTCMinutes_LostFocus();
    else if (box == txtTCSeconds)
        txtTCSeconds_LostFocus();
    m_applyingLeavingRules = false;
}

bool frmEvent::isAmPmShown() const
{
    // isVisibleTo answers relative to the dialog, so it gives the pattern even while the dialog
    // itself is hidden.
    return lblAMPM->isVisibleTo(this);
}

void frmEvent::timeBoxChange(QLineEdit *box, QWidget *next)
{
    // Non-number text is cleared. For example, typing "a" leaves the box empty.
    if (!numberFromText(box->text())) {
        box->clear();
        return;
    }
    // A box being left does not pull the focus back into the dialog.
    if (box->text().size() == 2 && focusWidget() == box && !m_applyingLeavingRules)
        next->setFocus(Qt::OtherFocusReason);
}

void frmEvent::timeBoxLostFocus(QLineEdit *box, int limit)
{
    // An empty or non-number box becomes "00" first, so the comparison below always has a number.
    // Example: "75" in the minutes box becomes "59".
    if (!numberFromText(box->text()))
        box->setText(QStringLiteral("00"));
    if (numberFromText(box->text()) > limit)
        box->setText(QString::number(limit));
}

void frmEvent::txtTCHours_GotFocus()
{
    // Again after the mouse press that gave the focus, which would undo the selection.
    txtTCHours->selectAll();
    QTimer::singleShot(0, txtTCHours, &QLineEdit::selectAll);
}

void frmEvent::txtTCHours_Change()
{
    timeBoxChange(txtTCHours, txtTCMinutes);
}

void frmEvent::txtTCHours_LostFocus()
{
    // In the 24-hour pattern hours run from 0 to 23. In the 12-hour pattern they run from 1 to 12.
    if (!isAmPmShown()) {
        timeBoxLostFocus(txtTCHours, 23);
        return;
    }
    timeBoxLostFocus(txtTCHours, 12);
    // Hour 0 does not exist on a 12-hour clock, so "00" becomes "1".
    if (numberFromText(txtTCHours->text()) == 0.0)
        txtTCHours->setText(QStringLiteral("1"));
}

void frmEvent::txtTCMinutes_GotFocus()
{
    txtTCMinutes->selectAll();
    QTimer::singleShot(0, txtTCMinutes, &QLineEdit::selectAll);
}

void frmEvent::txtTCMinutes_Change()
{
    timeBoxChange(txtTCMinutes, txtTCSeconds);
}

void frmEvent::txtTCMinutes_LostFocus()
{
    timeBoxLostFocus(txtTCMinutes, 59);
}

void frmEvent::txtTCSeconds_GotFocus()
{
    txtTCSeconds->selectAll();
    QTimer::singleShot(0, txtTCSeconds, &QLineEdit::selectAll);
}

void frmEvent::txtTCSeconds_Change()
{
    timeBoxChange(txtTCSeconds, cmdBrowse);
}

void frmEvent::txtTCSeconds_LostFocus()
{
    timeBoxLostFocus(txtTCSeconds, 59);
}

void frmEvent::lblAMPM_Click()
{
    // Any text other than "AM" becomes "AM", so the label always holds one of the two words.
    lblAMPM->setText(lblAMPM->text() == u"AM" ? QStringLiteral("PM") : QStringLiteral("AM"));
}

void frmEvent::txtPlayList_Change()
{
    const QString path = txtPlayList->text();
    // Example: "a.tmg" counts as a timing file, but ".tmg" is too short. A timing file has no
    // target window to choose.
    const bool timingFile =
        path.size() > 4 && path.right(3).compare(u"tmg", Qt::CaseInsensitive) == 0;
    optWindow[0]->setEnabled(!timingFile);
    optWindow[1]->setEnabled(!timingFile);
}

void frmEvent::cmdBrowse_Click()
{
    FileRequest request;
    request.kind = FileRequest::Open;
    request.filter = QStringLiteral("M3U PlayList (*.M3U);;Timing File (*.TMG)");
    const QString path = chooseFile(this, request);
    // A cancelled dialog returns empty text, which keeps the typed path.
    if (!path.isEmpty())
        txtPlayList->setText(path);
}

void frmEvent::cmdAddEvent_Click()
{
    const QString path = txtPlayList->text();
    // The timing file joins its fields with ";" and ends each event at a line break, so such
    // a path could not be read back.
    const bool lineBreak = path.contains(u'\r') || path.contains(u'\n');
    // A ";" would split the path into two fields when the file is read back.
    if (path.contains(u';') || lineBreak) {
        tunora::showMessage(
            this,
            QStringLiteral("The path \"%1\" contains %2, which a timing file "
                           "cannot hold. Rename the file or its folder, then "
                           "add the event again.")
                .arg(path, lineBreak ? QStringLiteral("a line break") : QStringLiteral("\";\"")),
            QStringLiteral("Tunora Broadcast"), QMessageBox::Ok, QMessageBox::Warning);
        return;
    }

    auto twoDigits = [](const QLineEdit *box) {
        // Non-number text counts as 0, and the value is rounded to the nearest whole number.
        // Examples: "7" gives "07", "3.6" gives "04", and "-5" gives "-05".
        const double value = std::nearbyint(numberFromText(box->text()).value_or(0.0));
        const QString digits = QString::number(std::abs(value), 'f', 0).rightJustified(2, u'0');
        return value < 0 ? u'-' + digits : digits;
    };
    QString time =
        twoDigits(txtTCHours) + u':' + twoDigits(txtTCMinutes) + u':' + twoDigits(txtTCSeconds);
    // The designator is the label's own text, "AM" or "PM".
    if (isAmPmShown())
        time += u' ' + lblAMPM->text();

    QString target = optWindow[0]->isChecked() ? QStringLiteral("Ads") : QStringLiteral("Music");
    // Disabled choices mean the path is a timing file, which targets "Timing" whatever is checked.
    if (!optWindow[0]->isEnabled())
        target = QStringLiteral("Timing");

    // The dialog stays open, so several events can be added in a row.
    forms().timing().AddEventToList(time, path, target);
}

void frmEvent::cmdClose_Click()
{
    // Hiding rather than closing keeps the entered values for the next time the dialog is shown.
    hide();
}
