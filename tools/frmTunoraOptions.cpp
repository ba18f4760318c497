#include "tools/frmTunoraOptions.h"

#include "app/Forms.h"
#include "decks/DeckWindow.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/files/LocalFileName.h"
#include "platform/shell/MessageBox.h"
#include "platform/shell/Twips.h"
#include "tools/DriveListBox.h"
#include "tools/FolderListBox.h"
#include "tools/FolderScan.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

using tunora::twipsRect;
using tunora::twipsToPixels;

frmTunoraOptions::frmTunoraOptions(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Setup Log folder"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(twipsToPixels(4185), twipsToPixels(3900));

    Label1 = new QLabel(QStringLiteral("Select a folder to write the log file to"), this);
    Label1->setGeometry(twipsRect(240, 120, 3615, 255));
    txtLogPath = new QLineEdit(this);
    txtLogPath->setGeometry(twipsRect(120, 600, 3855, 375));
    txtLogPath->setToolTip(
        QStringLiteral("If you enter the folder path by typing make sure of doing it correctly"));
    drvList = new tunora::DriveListBox(this);
    drvList->setGeometry(twipsRect(120, 1080, 3855, 315));
    dirList = new tunora::FolderListBox(this);
    dirList->setGeometry(twipsRect(120, 1560, 3855, 1665));
    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setGeometry(twipsRect(120, 3360, 1095, 375));
    cmdClose = new QPushButton(QStringLiteral("X"), this);
    cmdClose->setGeometry(twipsRect(3600, 3480, 375, 255));
    QFont bold = cmdClose->font();
    bold.setBold(true);
    cmdClose->setFont(bold);
    // Enter presses "X" wherever the focus is.
    cmdOk->setAutoDefault(false);
    cmdClose->setAutoDefault(false);
    cmdClose->setDefault(true);

    drvList->setDrive(tunora::driveOf(dirList->path()));

    connect(dirList, &tunora::FolderListBox::pathChanged, this, [this] { dirList_Change(); });
    connect(drvList, &tunora::DriveListBox::driveChanged, this, [this] { drvList_Change(); });
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
}

frmTunoraOptions::~frmTunoraOptions() = default;

void frmTunoraOptions::dirList_Change()
{
    txtLogPath->setText(dirList->path());
}

void frmTunoraOptions::drvList_Change()
{
    if (!dirList->setPath(tunora::driveCurrentFolder(drvList->drive())))
        drvList->setDrive(tunora::driveOf(dirList->path()));
}

void frmTunoraOptions::cmdOk_Click()
{
    QString text = txtLogPath->text();
    // "/" is the root, chosen in the folder list like any folder, and stays. A lone "\", the
    // separator as typed on Windows, names no folder here: it means no log folder.
    if (text == u"\\")
        text.clear();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    // A refused folder leaves the box as the operator typed it, to be put right there.
    if (!acceptableFolder(text))
        return;
    txtLogPath->setText(text);
    DeckWindow &caller = LogFolderCaller == 1 ? static_cast<DeckWindow &>(forms().player())
                                              : static_cast<DeckWindow &>(forms().player2());
    caller.strLogPath = text;
    hide();
}

bool frmTunoraOptions::acceptableFolder(const QString &text)
{
    // An empty folder means the program's current folder, as the daily log takes it.
    if (text.isEmpty())
        return true;
    // Named without the separator OK puts at its end: "name/" of a file is no name at all.
    QString name = text;
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    QString problem;
    // The folder's own bytes: a name that is not UTF-8 is kept as the folder list read it.
    const QByteArray folder = tunora::localFileName(name);
    struct stat info;
    if (::stat(folder.constData(), &info) != 0)
        problem = QStringLiteral("The folder %1 does not exist.");
    else if (!S_ISDIR(info.st_mode))
        problem = QStringLiteral("%1 is a file, not a folder.");
    else if (::access(folder.constData(), W_OK | X_OK) != 0)
        problem = QStringLiteral("The log cannot be written to the folder %1.");
    if (problem.isEmpty())
        return true;
    tunora::showMessage(this,
                        problem.arg(name) +
                            QStringLiteral("\nChoose a folder that exists and can be written to."),
                        QStringLiteral("Tunora Broadcast"), QMessageBox::Ok, QMessageBox::Warning);
    return false;
}

void frmTunoraOptions::cmdClose_Click()
{
    hide();
}

void frmTunoraOptions::closeEvent(QCloseEvent *event)
{
    // The title bar's close destroys the dialog; the next use builds it anew.
    event->accept();
    if (Forms *windows = Forms::current())
        windows->unloadTunoraOptions(this);
}
