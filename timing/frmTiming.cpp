#include "timing/frmTiming.h"

#include "app/Forms.h"
#include "platform/shell/MessageBox.h"
#include "platform/shell/StatusPanel.h"
#include "platform/shell/Twips.h"
#include "platform/shell/WindowPlacement.h"
#include "timing/EventRow.h"
#include "timing/FileChooser.h"
#include "timing/TimeFormat.h"
#include "timing/TimingFile.h"
#include "timing/TimingSettings.h"
#include "timing/frmEvent.h"
#include "timing/frmOptions.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

const QString TimingFilter = QStringLiteral("TMG Timing (*.tmg)");

bool currentFormatIs24Hour()
{
    return TimeFormat::is24Hour(forms().options().lblTimeFormat->text());
}

static_assert(frmTiming::ColTime == 0 && frmTiming::ColPlayList == 1 && frmTiming::ColWindow == 2 &&
                  frmTiming::ColKey == 3 && frmTiming::ColumnCount == EventRow::TextColumns,
              "EventRow takes the texts in the order of the list's columns");

struct EventTime
{
    int second = -1; // of the day; -1 for a time that cannot be read
    QString key;     // "HH:mm:ss", the text the list sorts by; empty with no time
};

// Re-renders the event's time in the current format. A time that cannot be read stays as
// written and gets no key: it sorts first and never falls due.
EventTime renderEventTime(QString &sEventTime, bool twentyFourHour, const TimeWords &words)
{
    const std::optional<QTime> time = words.parse(sEventTime);
    if (!time)
        return {};
    // A text already in the shape wanted is kept as it is, shared rather than copied: a time
    // written in the 24-hour pattern is its own key.
    QString key =
        words.isFormatted(sEventTime, *time, true) ? sEventTime : words.format(*time, true);
    if (!words.isFormatted(sEventTime, *time, twentyFourHour))
        sEventTime = twentyFourHour ? key : words.format(*time, false);
    return {time->msecsSinceStartOfDay() / 1000, std::move(key)};
}

// Asks for a timing list to open or save, proposing the last name used, and remembers the
// name chosen. Empty when the dialog is cancelled.
QString chooseListFile(QWidget *parent, FileRequest::Kind kind, QString &lastFileName)
{
    FileRequest request;
    request.kind = kind;
    request.filter = TimingFilter;
    request.fileName = lastFileName;
    const QString fileName = chooseFile(parent, request);
    if (!fileName.isEmpty())
        lastFileName = fileName;
    return fileName;
}

} // namespace

frmTiming::frmTiming(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("TUNORA Timing Events"));
    setGeometry(tunora::twipsRect(100, 100, 6615, 3060));

    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuOpen = mnuFile->addAction(QStringLiteral("&Open"));
    mnuOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuSaveAs = mnuFile->addAction(QStringLiteral("&Save as..."));
    mnuSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuBar1 = mnuFile->addSeparator();
    mnuExit = mnuFile->addAction(QStringLiteral("E&xit Program"));
    mnuList = menuBar()->addMenu(QStringLiteral("&List"));
    mnuAddEvents = mnuList->addAction(QStringLiteral("&Add Events to List"));
    mnuAddEvents->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    mnuBar2 = mnuList->addSeparator();
    mnuDeleteSelected = mnuList->addAction(QStringLiteral("&Delete Selected Items"));
    mnuDeleteSelected->setShortcut(QKeySequence(Qt::Key_Delete));
    mnuClearList = mnuList->addAction(QStringLiteral("&Clear List"));
    mnuOptions = menuBar()->addAction(QStringLiteral("&Options"));
    mnuAbout = menuBar()->addAction(QStringLiteral("About"));

    auto *central = new QWidget(this);
    lblTimeNow = new QLabel(central);
    QFont clockFont = lblTimeNow->font();
    clockFont.setPointSize(clockFont.pointSize() * 2);
    clockFont.setBold(true);
    lblTimeNow->setFont(clockFont);
    lstEvents = new QTreeWidget(central);
    lstEvents->setRootIsDecorated(false);
    lstEvents->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstEvents->setSortingEnabled(false);
    cmdSaveList = new QPushButton(QStringLiteral("&Save"), central);
    cmdOpenList = new QPushButton(QStringLiteral("&Open"), central);
    cmdAddEvent = new QPushButton(QStringLiteral("&Add Event"), central);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblTimeNow);
    buttons->addStretch();
    buttons->addWidget(cmdAddEvent);
    buttons->addWidget(cmdOpenList);
    buttons->addWidget(cmdSaveList);
    auto *layout = new QVBoxLayout(central);
    layout->addLayout(buttons);
    layout->addWidget(lstEvents);
    setCentralWidget(central);
    // One panel across the status bar for the window's messages.
    StatusPanel1 = new tunora::StatusPanel;
    statusBar()->addWidget(StatusPanel1, 1);

    Timer1 = new QTimer(this);
    // Re-armed at every tick for just after the next second starts.
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);

    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(cmdSaveList, &QPushButton::clicked, this, [this] { cmdSaveList_Click(); });
    connect(cmdOpenList, &QPushButton::clicked, this, [this] { cmdOpenList_Click(); });
    connect(cmdAddEvent, &QPushButton::clicked, this, [this] { cmdAddEvent_Click(); });
    connect(mnuOpen, &QAction::triggered, this, [this] { mnuOpen_Click(); });
    connect(mnuSaveAs, &QAction::triggered, this, [this] { mnuSaveAs_Click(); });
    connect(mnuExit, &QAction::triggered, this, [this] { mnuExit_Click(); });
    connect(mnuAddEvents, &QAction::triggered, this, [this] { mnuAddEvents_Click(); });
    connect(mnuDeleteSelected, &QAction::triggered, this, [this] { mnuDeleteSelected_Click(); });
    connect(mnuClearList, &QAction::triggered, this, [this] { mnuClearList_Click(); });
    connect(mnuOptions, &QAction::triggered, this, [this] { mnuOptions_Click(); });
    connect(mnuAbout, &QAction::triggered, this, [this] { mnuAbout_Click(); });
}

frmTiming::~frmTiming() = default;

void frmTiming::Form_Load()
{
    lstEvents->setColumnCount(ColumnCount);
    lstEvents->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Playlist"),
                                QStringLiteral("Window"), QStringLiteral("24hs")});
    lstEvents->setColumnWidth(ColTime, tunora::twipsToPixels(1200));
    lstEvents->setColumnWidth(ColPlayList, tunora::twipsToPixels(3400));
    lstEvents->setColumnWidth(ColWindow, tunora::twipsToPixels(1300));
    lstEvents->setColumnHidden(ColKey, true);

    GetSettings();
    forms().options().cmdOk_Click();
    armTimer();
}

void frmTiming::armTimer()
{
    Timer1->start(TimingClock::msecsToNextTick(m_clock.now()));
}

void frmTiming::AddEventToList(QString &sEventTime, const QString &sPlayList,
                               const QString &sWindow)
{
    const bool twentyFourHour = currentFormatIs24Hour();
    lblTimeNow->setText(TimeFormat::format(m_clock.timeOfDay(), twentyFourHour));
    const EventTime time = renderEventTime(sEventTime, twentyFourHour, TimeWords());
    lstEvents->addTopLevelItem(new EventRow(sEventTime, sPlayList, sWindow, time.key));
    lstEvents->sortItems(ColKey, Qt::AscendingOrder);
}

void frmTiming::Timer1_Timer()
{
    const std::optional<QTime> now = m_clock.takeSecond();
    if (!now) {
        armTimer();
        return;
    }
    const bool twentyFourHour = currentFormatIs24Hour();
    lblTimeNow->setText(TimeFormat::format(*now, twentyFourHour));
    const QString due = TimeFormat::dueText(*now, PreLoadTime, twentyFourHour);

    QTreeWidgetItem *found = nullptr;
    for (int row = 0; row < lstEvents->topLevelItemCount() && !found; ++row) {
        QTreeWidgetItem *item = lstEvents->topLevelItem(row);
        if (!item->text(ColKey).isEmpty() && item->text(ColTime).startsWith(due))
            found = item;
    }
    if (found) {
        lstEvents->clearSelection();
        lstEvents->setCurrentItem(found, 0, QItemSelectionModel::ClearAndSelect);
        lstEvents->scrollToItem(found);
        // Read before firing: a "Timing" event replaces the rows.
        const QString target = found->text(ColWindow);
        const QString path = found->text(ColPlayList);
        fireEvent(found->text(ColTime), target, path);
    }
    // Armed after the event's work, so seconds that passed meanwhile are not made up.
    armTimer();
}

void frmTiming::mnuDeleteSelected_Click()
{
    int row = 0;
    while (row < lstEvents->topLevelItemCount()) {
        QTreeWidgetItem *item = lstEvents->topLevelItem(row);
        if (item->isSelected())
            delete item;
        else
            ++row;
    }
}

void frmTiming::mnuClearList_Click()
{
    lstEvents->clear();
}

void frmTiming::mnuOpen_Click()
{
    cmdOpenList_Click();
}

void frmTiming::mnuSaveAs_Click()
{
    cmdSaveList_Click();
}

void frmTiming::cmdAddEvent_Click()
{
    forms().event().show();
}

void frmTiming::mnuAddEvents_Click()
{
    frmEvent &dialog = forms().event();
    dialog.move(pos() + QPoint(tunora::twipsToPixels(100), tunora::twipsToPixels(1000)));
    dialog.show();
}

void frmTiming::mnuOptions_Click()
{
    frmOptions &dialog = forms().options();
    dialog.move(pos() + QPoint(tunora::twipsToPixels(300), tunora::twipsToPixels(200)));
    dialog.show();
}

void frmTiming::mnuExit_Click()
{
    close();
}

void frmTiming::cmdOpenList_Click()
{
    const QString fileName = chooseListFile(this, FileRequest::Open, m_lastFileName);
    if (!fileName.isEmpty())
        OpenEventList(fileName);
}

void frmTiming::cmdSaveList_Click()
{
    const QString fileName = chooseListFile(this, FileRequest::Save, m_lastFileName);
    if (!fileName.isEmpty())
        SaveEventList(fileName);
}

void frmTiming::SaveEventList(const QString &FileName)
{
    QList<TimingEvent> events;
    for (int row = 0; row < lstEvents->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = lstEvents->topLevelItem(row);
        events.append({item->text(ColTime), item->text(ColPlayList), item->text(ColWindow)});
    }
    QString error;
    if (!TimingFile::write(FileName, events, error)) {
        tunora::showMessage(this,
                            QStringLiteral("The timing file \"%1\" could not be saved: %2\n"
                                           "Any file of that name was left as it was.")
                                .arg(FileName, error),
                            QStringLiteral("Tunora Broadcast"), QMessageBox::Ok,
                            QMessageBox::Warning);
    }
}

void frmTiming::showStatusBarText(const QString &text)
{
    StatusPanel1->setText(text);
}

QString frmTiming::statusBarText() const
{
    return StatusPanel1->text();
}

const tunora::StatusPanel &frmTiming::statusPanel() const
{
    return *StatusPanel1;
}

bool frmTiming::OpenEventList(const QString &FileName)
{
    QList<TimingEvent> events;
    QString error;
    qint64 leftOut = 0;
    if (!TimingFile::read(FileName, events, error, &leftOut)) {
        // Told in the status bar: a message box would hold up the clock.
        showStatusBarText(QStringLiteral("The event list was kept: could not open \"%1\" (%2).")
                              .arg(FileName, error));
        return false;
    }
    if (leftOut == 0)
        showStatusBarText(QString());
    else
        showStatusBarText(QStringLiteral("%1 line(s) of \"%2\" too long to hold an event were "
                                         "left out.")
                              .arg(leftOut)
                              .arg(FileName));
    lstEvents->clear();
    const bool twentyFourHour = currentFormatIs24Hour();
    lblTimeNow->setText(TimeFormat::format(m_clock.timeOfDay(), twentyFourHour));
    struct Row
    {
        EventTime time;
        TimingEvent *event;
    };
    std::vector<Row> rows;
    rows.reserve(std::size_t(events.size()));
    const TimeWords words;
    for (TimingEvent &event : events)
        rows.push_back({renderEventTime(event.time, twentyFourHour, words), &event});
    // Sorted once, before the rows go into the list, in the order of the key texts ("HH:mm:ss",
    // or empty for a time that cannot be read, which comes first), as the list sorts them; the
    // sort is stable, so rows of one time keep the file's order, as adding and sorting row by
    // row kept them.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row &a, const Row &b) { return a.time.second < b.time.second; });
    QList<QTreeWidgetItem *> items;
    items.reserve(events.size());
    // The texts move into the rows: the events are not needed afterwards.
    for (Row &row : rows)
        items.append(new EventRow(std::move(row.event->time), std::move(row.event->path),
                                  std::move(row.event->target), std::move(row.time.key)));
    lstEvents->addTopLevelItems(items);
    lstEvents->header()->setSortIndicator(ColKey, Qt::AscendingOrder);
    return true;
}

void frmTiming::GetSettings()
{
    const TimingSettings settings = TimingSettings::load();
    // A place or size that no screen could show is left out, as one that cannot be read.
    const QRect place = tunora::placeFromStored(
        frameGeometry(), {settings.top, settings.left, settings.height, settings.width},
        tunora::screenGeometries());
    move(place.topLeft());
    tunora::resizeOuter(this, place.width(), place.height());
    // The size is the outer one; before the window manager has framed the window, its
    // frame is not known and the window would come out larger by it.
    tunora::afterWindowManagerFrames({this}, this, [this, size = place.size()] {
        tunora::resizeOuter(this, size.width(), size.height());
        // Once more if a configuration still under way at the window manager undid it.
        QTimer::singleShot(250, this, [this, size] {
            const tunora::WindowPlace now = tunora::windowPlace(this);
            if (QSize(now.width, now.height) != size * tunora::kTwipsPerPixel)
                tunora::resizeOuter(this, size.width(), size.height());
        });
    });

    forms().options().lblTimeFormat->setText(settings.timeFormat);
    forms().options().txtPreload->setText(settings.preloadText);
    forms().event().lblAMPM->setVisible(settings.timeFormat == u"AM - PM");
}

void frmTiming::SaveSettings()
{
    // What the window really has, frame included.
    const tunora::WindowPlace place = tunora::windowPlace(this);
    // Not while minimised, nor at or above the screen's top edge.
    if (!isMinimized() && place.top > 1)
        TimingSettings::saveWindow(place.top, place.left, place.height, place.width);
    TimingSettings::saveOptions(forms().options().lblTimeFormat->text(),
                                forms().options().txtPreload->text());
}
