/*
 * Builds the control's About box in code: a 38-pixel picture of the control beside its name,
 * version and terms, two sunken rules, and buttons for the web page, mail and OK. The two link
 * buttons pass the class's addresses to modLink::OpenLink, the mail button with a mailto: prefix,
 * and OK accepts and closes the modal dialog.
 */
#include "frmAbout.h"

#include "ControlPicture.h"
#include "modLink.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tagsmith {

// Shown as the web button's tool tip and opened by it.
const QString frmAbout::WebAddress = QStringLiteral("https://tagsmith.example.org/");
// Held without its mailto: prefix, which Command2_Click adds.
const QString frmAbout::MailAddress = QStringLiteral("tagsmith@example.org");

namespace {

// A thin sunken rule, the box's dividing picture.
QLabel *rule(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    // The fixed height of 2 keeps the label to its frame line inside a layout.
    label->setFixedHeight(2);
    return label;
}

} // namespace

frmAbout::frmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Tagsmith"));
    setModal(true);

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    // Drawn at the dialog's device pixel ratio so it stays sharp at 38 by 38 pixels.
    picIcon->setPixmap(controlPicture(QSize(38, 38), devicePixelRatioF()));
    picIcon->setFixedSize(38, 38);

    Picture1 = rule(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture2 = rule(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));

    lblDescription = new QLabel(this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setText(
        QStringLiteral("Tagsmith %1\nReads and writes the ID3v1 tag of an MP3 file.")
            .arg(QStringLiteral(TAGSMITH_VERSION)));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setText(QStringLiteral("Tagsmith may be placed on the forms of any program and "
                                   "handed on with it. It comes with no warranty."));

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Enter presses OK; the link buttons are kept from becoming the default when focused, so Enter
    // never opens a link.
    cmdOK->setDefault(true);
    Command1 = new QPushButton(QStringLiteral("&WWW"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setToolTip(WebAddress);
    Command1->setAutoDefault(false);
    Command2 = new QPushButton(QStringLiteral("&E-Mail"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setToolTip(MailAddress);
    Command2->setAutoDefault(false);

    auto *text = new QVBoxLayout;
    text->addWidget(lblDescription);
    text->addWidget(Picture1);
    text->addWidget(Label1);
    auto *top = new QHBoxLayout;
    top->addWidget(picIcon, 0, Qt::AlignTop);
    top->addLayout(text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    // The stretch keeps the link buttons at the left and OK at the right.
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // Extra height goes above the lower rule, so rule and buttons stay at the bottom.
    layout->addStretch(1);
    layout->addWidget(Picture2);
    layout->addLayout(buttons);
    // Only the width is fixed; the height follows the wrapped terms text.
    setFixedWidth(382);

    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(Command1, &QPushButton::clicked, this, &frmAbout::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmAbout::Command2_Click);
}

void frmAbout::cmdOK_Click()
{
    accept();
}

void frmAbout::Command1_Click()
{
    modLink::OpenLink(WebAddress);
}

void frmAbout::Command2_Click()
{
    modLink::OpenLink(QStringLiteral("mailto:") + MailAddress);
}

} // namespace tagsmith
