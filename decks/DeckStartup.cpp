// Start-up and shut-down of the deck windows, the music window's line-in and microphone
// switches, the online help entries and the string-table routine.
#include "app/Forms.h"
#include "app/Program.h"
#include "decks/DailyLog.h"
#include "decks/DeckWindow.h"
#include "decks/frmPlayer.h"
#include "decks/frmPlayer2.h"
#include "platform/shell/Twips.h"
#include "platform/shell/WindowPlacement.h"
#include "services/RegisterFileTypes.h"
#include "services/cVolume.h"
#include "timing/frmTiming.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

#include <map>

namespace {

const QColor kDarkRed(128, 0, 0);
const QColor kRed(255, 0, 0);

void setBold(QWidget *widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

void colourSwitch(QCheckBox *box)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, box->isChecked() ? kRed : kDarkRed);
    palette.setColor(QPalette::WindowText, Qt::white);
    box->setPalette(palette);
}

} // namespace

void DeckWindow::connectLayoutHandlers()
{
    connect(cmdShowOptions, &QPushButton::clicked, this, [this] { cmdShowOptions_Click(); });
}

void frmPlayer::createStartupControls()
{
    auto makeSwitch = [this](const QString &caption, const QString &tip, int left) {
        auto *box = new QCheckBox(caption, Picture1);
        box->setGeometry(tunora::twipsRect(left, 1875, 735, 255));
        box->setToolTip(tip);
        // Filled with its Window colour, which the click handler sets; a check box would
        // otherwise fill with the button colour behind its white caption.
        box->setBackgroundRole(QPalette::Window);
        box->setAutoFillBackground(true);
        colourSwitch(box);
        return box;
    };
    chkLinMute = makeSwitch(QStringLiteral("Line"), QStringLiteral("Line In On/Off Switch"), 120);
    chkMicMute = makeSwitch(QStringLiteral("MIC"), QStringLiteral("MIC On/Off Switch"), 960);
    cmdShowPlayer2 = new QPushButton(QStringLiteral("ShowPlayer2"), Picture1);
    cmdShowPlayer2->hide();

    mnuView = menuBar()->addMenu(tr("&View"));
    mnuLineUpWindows = mnuView->addAction(QStringLiteral("Line Up Windows"));
    mnuHelp = menuBar()->addMenu(tr("&Help"));
    mnuOnlineHelp = mnuHelp->addAction(QStringLiteral("Online &Help"));
    mnuAbout = mnuHelp->addAction(QStringLiteral("&About"));
    connect(mnuAbout, &QAction::triggered, this, [this] { mnuAbout_Click(); });

    connect(chkLinMute, &QCheckBox::toggled, this, [this] { chkLinMute_Click(); });
    connect(chkMicMute, &QCheckBox::toggled, this, [this] { chkMicMute_Click(); });
    connect(cmdShowPlayer2, &QPushButton::clicked, this, [this] { cmdShowPlayer2_Click(); });
    connect(mnuLineUpWindows, &QAction::triggered, this, [this] { mnuLineUpWindows_Click(); });
    connect(mnuOnlineHelp, &QAction::triggered, this, [this] { mnuOnlineHelp_Click(); });
}

void frmPlayer2::createStartupControls()
{
    mnuOnlineHelp = menuBar()->addMenu(tr("&Help"));
    mnuHelp = mnuOnlineHelp->addAction(QStringLiteral("Online &Help"));
    mnuAbout = mnuOnlineHelp->addAction(QStringLiteral("&About"));
    connect(mnuAbout, &QAction::triggered, this, [this] { mnuAbout_Click(); });
    connect(mnuHelp, &QAction::triggered, this, [this] { mnuHelp_Click(); });
}

// The steps of both windows' start-ups that come after their settings.
void DeckWindow::SetFileAssociations()
{
    RegisterFileTypes();
}

void DeckWindow::finishLoad()
{
    if (strLogPath.isEmpty())
        strLogPath = tunora::DailyLog::defaultFolder();
    ListClearFlag = false;
    setUpColumns();

    // The panels are in place since the window was built; a message already shown stays.
    setBold(StatusBar1);

    PlayText = QStringLiteral("Play");
    StopText = QStringLiteral("Stop");
    PauseText = QStringLiteral("Pause");

    for (QLabel *label : {lblTotal, lblPosition, lblTimeLeft, lblCutFirst, lblCutLast,
                          lblTransitionTime, lblMasterVolume, lblStatus})
        setBold(label);
    lblStatus->setText(StopText);

    if (ShowOptions == 0)
        cmdShowOptions_Click();

    QString name = tunora::commandLine();
    if (!name.isEmpty()) {
        name.remove(QLatin1Char('"'));
        OpenFile(name, true, 0);
        btnPlay_Click();
    }
}

void frmPlayer::Form_Load()
{
    Mixer = std::make_unique<cVolume>();
    Players[1] = std::make_unique<Player>();
    // Where the value changes, the box's handler writes it back and colours the box.
    chkMicMute->setChecked(!Mixer->MikrofonMute());
    chkLinMute->setChecked(!Mixer->LineMute());
    cmdShowPlayer2_Click();
    GetSettings();
    mnuLineUpWindows_Click();
    // The window manager frames the windows only once they are on the screen, so the
    // line-up above missed the frames; once they are known it runs again, and the start
    // gives exactly what "Line Up Windows" gives.
    tunora::afterWindowManagerFrames({this, &forms().player2(), &forms().timing()}, this,
                                     [this] { mnuLineUpWindows_Click(); });
    finishLoad();
}

void frmPlayer2::Form_Load()
{
    PlayOverMusic = 0;
    Players[1] = std::make_unique<Player>();
    GetSettings();
    finishLoad();
}

void frmPlayer::cmdShowPlayer2_Click()
{
    forms().player2().show();
    forms().timing().show();
}

void frmPlayer::chkLinMute_Click()
{
    if (Mixer)
        Mixer->LineMute(!chkLinMute->isChecked());
    colourSwitch(chkLinMute);
}

void frmPlayer::chkMicMute_Click()
{
    if (Mixer)
        Mixer->MikrofonMute(!chkMicMute->isChecked());
    colourSwitch(chkMicMute);
}

void frmPlayer::mnuOnlineHelp_Click()
{
    tunora::openOnlineHelp();
}

void frmPlayer2::mnuHelp_Click()
{
    tunora::openOnlineHelp();
}

void DeckWindow::Form_Unload(int16_t &Cancel)
{
    if (!tunora::closeMainWindow(this))
        Cancel = 1;
}

void DeckWindow::closeEvent(QCloseEvent *event)
{
    tunora::handleMainWindowClose(event, [this](int16_t &Cancel) { Form_Unload(Cancel); });
}

namespace {

// The string table the program carries. Only the playlist column names are known here;
// the routine that reads it is never called.
QString LoadResString(int id, bool *found)
{
    static const std::map<int, QString> table = {
        {11000, QStringLiteral("Title")},   {11001, QStringLiteral("Length")},
        {11002, QStringLiteral("Artist")},  {11003, QStringLiteral("Cd")},
        {11004, QStringLiteral("Year")},    {11005, QStringLiteral("Gen")},
        {11006, QStringLiteral("Comment")}, {11007, QStringLiteral("Location")},
        {11008, QStringLiteral("Azar")},
    };
    const auto it = table.find(id);
    *found = it != table.end();
    return *found ? it->second : QString();
}

// The entry numbered by a tag text; nothing for a tag that is no number or has no entry.
std::optional<QString> entryFor(const QVariant &tag)
{
    bool isNumber = false;
    const int id = tag.toString().toInt(&isNumber);
    if (!isNumber)
        return std::nullopt;
    bool found = false;
    const QString text = LoadResString(id, &found);
    if (!found)
        return std::nullopt;
    return text;
}

} // namespace

void DeckWindow::LoadResStrings(QWidget *frm)
{
    if (!frm)
        return;
    if (const auto caption = entryFor(frm->property("Tag")))
        frm->setWindowTitle(*caption);
    bool haveName = false;
    bool haveSize = false;
    const QString fontName = LoadResString(20, &haveName);
    const QString fontSize = LoadResString(21, &haveSize);
    QFont font = frm->font();
    if (haveName)
        font.setFamily(fontName);
    if (haveSize)
        font.setPointSizeF(fontSize.toDouble());

    for (QWidget *control : frm->findChildren<QWidget *>()) {
        if (haveName || haveSize)
            control->setFont(font);
        if (auto *list = qobject_cast<QTreeWidget *>(control)) {
            QTreeWidgetItem *header = list->headerItem();
            for (int i = 0; i < list->columnCount(); ++i)
                if (const auto text = entryFor(header->data(i, Qt::UserRole)))
                    header->setText(i, *text);
            continue;
        }
        if (auto *label = qobject_cast<QLabel *>(control)) {
            if (const auto text = entryFor(label->property("Tag")))
                label->setText(*text);
            continue;
        }
        if (auto *button = qobject_cast<QAbstractButton *>(control)) {
            if (const auto text = entryFor(button->property("Tag")))
                button->setText(*text);
        }
        const QVariant tip = control->toolTip();
        if (tip.toString().toInt() > 0)
            if (const auto text = entryFor(tip))
                control->setToolTip(*text);
    }
    for (QAction *action : frm->findChildren<QAction *>())
        if (const auto text = entryFor(action->text()))
            action->setText(*text);
}
