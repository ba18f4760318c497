/*
 * Lets the user set the timing window's preload seconds and its time format, and writes each
 * change straight into the shared timing and event forms. Typing a readable number updates
 * PreLoadTime at once, while leaving the box or pressing Return puts back "0" for text that cannot
 * be read. Clicking the format caption flips it between "AM - PM" and "24hs" and shows or hides
 * the event form's AM/PM label to match. OK re-renders the listed times and the clock in the
 * chosen format, saves the settings and hides the dialog.
 */
#include "timing/frmOptions.h"

#include "app/Forms.h"
#include "timing/NumberText.h"
#include "timing/TimeFormat.h"
#include "timing/frmEvent.h"
#include "timing/frmTiming.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

frmOptions::frmOptions(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Options"));

    Label1[0] = new QLabel(QStringLiteral("Pre Load Sec"), this);
    txtPreload = new QLineEdit(QStringLiteral("0"), this);
    Label1[1] = new QLabel(QStringLiteral("Time Format"), this);
    lblTimeFormat = new QLabel(QStringLiteral("AM - PM"), this);
    lblTimeFormat->setToolTip(QStringLiteral("Click To Change"));
    lblTimeFormat->setFrameShape(QFrame::Panel);
    lblTimeFormat->setFrameShadow(QFrame::Sunken);
    lblTimeFormat->setCursor(Qt::PointingHandCursor);
    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setDefault(true);

    auto *layout = new QGridLayout(this);
    layout->addWidget(Label1[0], 0, 0);
    layout->addWidget(txtPreload, 0, 1);
    layout->addWidget(Label1[1], 1, 0);
    layout->addWidget(lblTimeFormat, 1, 1);
    layout->addWidget(cmdOk, 2, 1);

    connect(txtPreload, &QLineEdit::textChanged, this, [this] { txtPreload_Change(); });
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    // Filtering catches the box's Return key and focus loss and the label's clicks, none of which
    // these widgets offer as signals.
    txtPreload->installEventFilter(this);
    lblTimeFormat->installEventFilter(this);
}

bool frmOptions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblTimeFormat && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        lblTimeFormat_Click();
    } else if (watched == txtPreload && event->type() == QEvent::KeyPress) {
        // Return confirms the dialog from inside the box: the box's rule for leaving it
        // runs first, as it would for a click on OK.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            txtPreload_LostFocus();
    } else if (watched == txtPreload && event->type() == QEvent::FocusOut) {
        // Leaving for another application is not leaving the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            txtPreload_LostFocus();
    }
    // Nothing is consumed here; the base class decides, so the box still receives its keys and
    // focus changes.
    return QDialog::eventFilter(watched, event);
}

void frmOptions::lblTimeFormat_Click()
{
    // Any caption other than "AM - PM" counts as 24-hour, so a stored caption of some other text
    // turns into "AM - PM" on the first click.
    if (lblTimeFormat->text() != u"AM - PM") {
        lblTimeFormat->setText(QStringLiteral("AM - PM"));
        forms().event().lblAMPM->setVisible(true);
    } else {
        lblTimeFormat->setText(QStringLiteral("24hs"));
        forms().event().lblAMPM->setVisible(false);
    }
}

void frmOptions::txtPreload_Change()
{
    // Unreadable text leaves PreLoadTime at its last readable value until the box is left.
    if (const std::optional<double> value = numberFromText(txtPreload->text()))
        forms().timing().PreLoadTime = *value;
}

void frmOptions::txtPreload_LostFocus()
{
    if (!numberFromText(txtPreload->text()))
        txtPreload->setText(QStringLiteral("0"));
    // Read again after the reset, so an unreadable entry sets the preload to 0.
    forms().timing().PreLoadTime = numberFromText(txtPreload->text()).value_or(0.0);
}

void frmOptions::cmdOk_Click()
{
    frmTiming &timing = forms().timing();
    const int rows = timing.lstEvents->topLevelItemCount();
    for (int row = 0; row < rows; ++row) {
        QTreeWidgetItem *item = timing.lstEvents->topLevelItem(row);
        if (!item)
            break;
        const bool twentyFourHour = TimeFormat::is24Hour(lblTimeFormat->text());
        // The clock label is only set inside the loop, so with an empty list it keeps its old
        // format until the next tick.
        timing.lblTimeNow->setText(TimeFormat::format(timing.clock().timeOfDay(), twentyFourHour));
        item->setText(frmTiming::ColTime,
                      TimeFormat::rerender(item->text(frmTiming::ColTime), twentyFourHour));
    }
    // Saved even when the list is empty, which stores the format and preload text.
    timing.SaveSettings();
    hide();
}
