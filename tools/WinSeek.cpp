/*
 * A search window with two panels over the same area. Picture1 chooses a drive, a folder and a
 * file pattern. Picture2 shows what a search found, either as tagged rows in lstClipList or as
 * bare paths in lstFoundFiles, depending on chkReadMP3Tags. cmdSearch_Click runs the whole
 * recursive walk synchronously in SearchFolderTree, which pumps events once per folder so that
 * Cancel, closing the window or program exit can clear SearchActive and stop it. The button
 * captions double as the window's mode, and Form_Load must run after construction to load the
 * saved folder and lay out the panels.
 */
#include "tools/WinSeek.h"

#include "app/Forms.h"
#include "app/ProgramExit.h"
#include "decks/DeckWindow.h"
#include "decks/TextToFirstNulDelegate.h"
#include "decks/frmPlayer.h"
#include "platform/files/LocalFileName.h"
#include "platform/settingsstore/SettingsStore.h"
#include "platform/shell/MessageBox.h"
#include "platform/shell/Twips.h"
#include "tools/DriveListBox.h"
#include "tools/FileListBox.h"
#include "tools/FolderListBox.h"
#include "tools/FolderScan.h"
#include "tools/TextSort.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <new>

using tunora::twipsRect;
using tunora::twipsToPixels;

namespace {

// The idle title, put back once a search ends.
const QString kCaption = QStringLiteral("Search for MP3 files");
// The search window's messages carry the program's title.
const QString kProgramTitle = QStringLiteral("tunora");
// The saved folder lives under this application name, in section Directory, key DefaultDir.
const QString kSettingsApp = QStringLiteral("Tunora Broadcast");
const QString kSearchCaption = QStringLiteral("&Search");
// cmdSearch_Click compares the button's text with kBackCaption and cmdExit_Click compares with
// kCloseCaption, so these texts are the window's mode.
const QString kBackCaption = QStringLiteral("&Back");
const QString kCloseCaption = QStringLiteral("&Close");
const QString kCancelCaption = QStringLiteral("Cancel");
const QString kDragTip =
    QStringLiteral("Select files from here, then Drag and Drop to Tunora window");

const QColor kGrey(0x80, 0x80, 0x80);
const QColor kDarkRed(0x80, 0x00, 0x00);
const QColor kButtonGrey(0xC0, 0xC0, 0xC0);

// Form_Resize turns the frame's pixels into twips with this factor. Example: a frame 580 pixels
// wide is 8700 twips.
constexpr int kTwipsPerPixel = 15;
// The caption and the counter follow a running search this often at most: more often is
// more than anyone reads, and costs the search time on every file.
constexpr qint64 kProgressIntervalMs = 200;

// Sets both the Window and Button roles, so one call serves panels, labels and push buttons.
// Background filling is turned on, since a child widget paints no background by default.
void fill(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Button, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The folder is shown in display form, so bytes that are not UTF-8 appear as the lists show them.
void showFailedFolder(QWidget *parent, const QString &folder)
{
    tunora::showMessage(
        parent,
        QStringLiteral("The folder %1 cannot be opened.").arg(tunora::displayFileName(folder)),
        kProgramTitle, QMessageBox::Ok, QMessageBox::Warning);
}

qint64 steadyMs()
{
    // Starts on the first call; only differences between calls are used, so its zero point never
    // matters.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

QString countText(qint64 count)
{
    // A number turned into text keeps a blank where its sign would go.
    return QLatin1Char(' ') + QString::number(count);
}

} // namespace

WinSeek::WinSeek(QWidget *parent) : QDialog(parent)
{
    // The controls must exist before connectHandlers wires them.
    createControls();
    connectHandlers();
}

WinSeek::~WinSeek() = default;

void WinSeek::createControls()
{
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(twipsToPixels(8700), twipsToPixels(8265));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kGrey);
    palette.setColor(QPalette::WindowText, kDarkRed);
    setPalette(palette);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    Picture1 = new QWidget(this);
    // Both panels span the width and the height above the 1200-twip strip that holds the buttons
    // and help text. Picture2 lies on Picture1 and stays hidden until a search.
    Picture1->setGeometry(0, 0, twipsToPixels(8700), twipsToPixels(8265 - 1200));
    txtSearchSpec = new QLineEdit(QStringLiteral("*.mp3"), Picture1);
    txtSearchSpec->setGeometry(twipsRect(120, 105, 1695, 285));
    txtSearchSpec->setToolTip(
        QStringLiteral("Use *.mp3 for all mp3 files, *.m3u for all paylist files"));
    lblCriteria = new QLabel(QStringLiteral("Search Criteria :"), Picture1);
    lblCriteria->setGeometry(twipsRect(2520, 120, 1485, 360));
    txtSearchMask = new QLineEdit(Picture1);
    txtSearchMask->setGeometry(twipsRect(4080, 120, 3855, 375));
    QFont maskFont = txtSearchMask->font();
    maskFont.setPointSizeF(9.75);
    txtSearchMask->setFont(maskFont);
    drvList = new tunora::DriveListBox(Picture1);
    drvList->setGeometry(twipsRect(4080, 540, 3855, 315));
    dirList = new tunora::FolderListBox(Picture1);
    dirList->setGeometry(twipsRect(4080, 1020, 3855, 4590));
    filList = new tunora::FileListBox(Picture1);
    filList->setGeometry(twipsRect(120, 525, 3855, 5160));
    // Set to match txtSearchSpec's first text: that text was set before any handler was connected,
    // so nothing synced them.
    filList->setPattern(QStringLiteral("*.mp3"));
    filList->setToolTip(kDragTip);

    Picture2 = new QWidget(this);
    Picture2->setGeometry(0, 0, twipsToPixels(8700), twipsToPixels(8265 - 1200));
    lblfound = new QLabel(QStringLiteral("Files Found"), Picture2);
    lblfound->setGeometry(twipsRect(240, 120, 1935, 255));
    lblCount = new QLabel(QStringLiteral("0"), Picture2);
    lblCount->setGeometry(twipsRect(2280, 120, 555, 255));
    chkReadMP3Tags = new QCheckBox(QStringLiteral("Read MP3 Tags (album, artis, ...)"), Picture2);
    chkReadMP3Tags->setGeometry(twipsRect(3840, 120, 3855, 255));
    // Checked and hidden, so by default results are read with tags into lstClipList, and
    // lstFoundFiles stays hidden.
    chkReadMP3Tags->setChecked(true);
    chkReadMP3Tags->hide();
    txtSearch = new QLineEdit(Picture2);
    txtSearch->setGeometry(twipsRect(120, 360, 2895, 350));
    chkSearchTitlesOnly = new QCheckBox(QStringLiteral("By Title Only"), Picture2);
    chkSearchTitlesOnly->setGeometry(twipsRect(3120, 360, 1575, 350));
    chkSearchTitlesOnly->setChecked(true);
    lstClipList = new tunora::FileDragTree(Picture2);
    lstClipList->setGeometry(twipsRect(120, 720, 5805, 2355));
    lstClipList->setRootIsDecorated(false);
    lstClipList->setAllColumnsShowFocus(true);
    lstClipList->setItemDelegate(new TextToFirstNulDelegate(lstClipList));
    // The system's list colours, not the window's grey.
    lstClipList->setPalette(QPalette());
    lstFoundFiles = new tunora::FileDragList(Picture2);
    lstFoundFiles->setGeometry(twipsRect(120, 1560, 7575, 4740));
    lstFoundFiles->setToolTip(kDragTip);
    lstFoundFiles->hide();
    Picture2->hide();

    cmdSearch = new QPushButton(kSearchCaption, this);
    cmdSearch->setGeometry(twipsRect(120, 6720, 1200, 510));
    cmdExit = new QPushButton(kCloseCaption, this);
    cmdExit->setGeometry(twipsRect(1365, 6630, 1200, 510));
    for (QPushButton *button : {cmdSearch, cmdExit}) {
        button->setAutoDefault(false);
        fill(button, kButtonGrey);
    }
    // Only Search is the default, so Enter starts a search. With autoDefault off, a focused Close
    // does not take Enter.
    cmdSearch->setDefault(true);
    Label1 = new QLabel(
        QStringLiteral("Use this window for scanning files on any drive in your system, use "
                       "wilcards as *.mp3 for all mp3 files. The search will began at the "
                       "selected directory, and bellow. Use *something*.mp3"),
        this);
    Label1->setGeometry(twipsRect(2640, 6600, 5370, 885));
    Label1->setWordWrap(true);
    fill(Label1, kGrey);
    // Edit and list controls get the default palette, so the window's grey and dark red stay off
    // them.
    for (QWidget *list : {static_cast<QWidget *>(drvList), static_cast<QWidget *>(dirList),
                          static_cast<QWidget *>(filList), static_cast<QWidget *>(txtSearchSpec),
                          static_cast<QWidget *>(txtSearchMask), static_cast<QWidget *>(txtSearch),
                          static_cast<QWidget *>(lstFoundFiles)})
        list->setPalette(QPalette());
}

void WinSeek::connectHandlers()
{
    // A new mask rewrites the spec, whose own textChanged then refilters filList.
    connect(txtSearchMask, &QLineEdit::textChanged, this, [this] { txtSearchMask_Change(); });
    connect(txtSearchSpec, &QLineEdit::textChanged, this, [this] { txtSearchSpec_Change(); });
    // Focus-in is caught in eventFilter to select the box's text.
    txtSearchMask->installEventFilter(this);
    txtSearchSpec->installEventFilter(this);
    connect(drvList, &tunora::DriveListBox::driveChanged, this, [this] { drvList_Change(); });
    connect(dirList, &tunora::FolderListBox::pathChanged, this, [this] { dirList_Change(); });
    connect(dirList, &tunora::FolderListBox::lostFocus, this, [this] { dirList_LostFocus(); });
    connect(dirList, &tunora::FolderListBox::openFailed, this,
            [this](const QString &folder) { showFailedFolder(this, folder); });
    connect(cmdSearch, &QPushButton::clicked, this, [this] { cmdSearch_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });

    connect(txtSearch, &QLineEdit::textChanged, this, [this] { txtSearch_Change(); });
    connect(chkSearchTitlesOnly, &QCheckBox::toggled, this,
            [this] { chkSearchTitlesOnly_Click(); });
    connect(chkReadMP3Tags, &QCheckBox::toggled, this, [this] { chkReadMP3Tags_Click(); });
    lstClipList->header()->setSectionsClickable(true);
    connect(lstClipList->header(), &QHeaderView::sectionClicked, this,
            [this](int logicalIndex) { lstClipList_ColumnClick(logicalIndex + 1); });
    connect(lstClipList, &QTreeWidget::itemDoubleClicked, this, [this] { lstClipList_DblClick(); });
    connect(filList, &QListWidget::itemDoubleClicked, this, [this] { filList_DblClick(); });
    connect(lstFoundFiles, &QListWidget::itemDoubleClicked, this,
            [this] { lstFoundFiles_DblClick(); });
    // Each view collects paths from its own selection only when a drag starts.
    lstClipList->dragPaths = [this] { return lstClipList_OLEStartDrag(); };
    filList->dragPaths = [this] { return filList_OLEStartDrag(); };
    lstFoundFiles->dragPaths = [this] { return lstFoundFiles_OLEStartDrag(); };
}

bool WinSeek::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // A click places the cursor after the focus arrives; select once it has.
        const bool byMouse = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason;
        auto handler = watched == txtSearchMask ? &WinSeek::txtSearchMask_GotFocus
                                                : &WinSeek::txtSearchSpec_GotFocus;
        if (watched == txtSearchMask || watched == txtSearchSpec) {
            if (byMouse)
                QTimer::singleShot(0, this, handler);
            else
                (this->*handler)();
        }
    }
    // The event is never consumed, so the box still takes its focus.
    return QDialog::eventFilter(watched, event);
}

// Criteria

void WinSeek::txtSearchMask_Change()
{
    // Example: the mask "love" gives "*love*.mp3". An empty mask gives "**.mp3", which matches
    // every .mp3 name.
    txtSearchSpec->setText(QLatin1Char('*') + txtSearchMask->text() + QStringLiteral("*.mp3"));
}

void WinSeek::txtSearchSpec_Change()
{
    filList->setPattern(txtSearchSpec->text());
}

void WinSeek::txtSearchMask_GotFocus()
{
    // An empty mask has nothing to select.
    if (!txtSearchMask->text().isEmpty())
        txtSearchMask->selectAll();
}

void WinSeek::txtSearchSpec_GotFocus()
{
    txtSearchSpec->selectAll();
}

void WinSeek::dirList_Change()
{
    // Keeps the file list on the folder that the folder list opened.
    filList->setPath(dirList->path());
}

void WinSeek::dirList_LostFocus()
{
    // A folder that cannot be opened stays highlighted; Search reports it.
    dirList->setPath(dirList->highlightedPath());
}

void WinSeek::drvList_Change()
{
    // If the drive's last folder cannot be read, the box is set back to the drive of the open
    // folder. That setDrive emits driveChanged again. driveCurrentFolder then returns the open
    // folder, which setPath accepts without change, so the chain ends there.
    if (!dirList->setPath(tunora::driveCurrentFolder(drvList->drive())))
        drvList->setDrive(tunora::driveOf(dirList->path()));
}

// Search

void WinSeek::cmdSearch_Click()
{
    // In Back mode the button clears the results and returns to the criteria panel.
    if (cmdSearch->text() == kBackCaption) {
        ClearSearch();
        txtSearchMask->setFocus();
        return;
    }
    const QString highlighted = dirList->highlightedPath();
    // A highlighted folder other than the open one is opened, and this press ends there; the next
    // press searches it.
    if (highlighted != dirList->path()) {
        if (!dirList->setPath(highlighted)) {
            showFailedFolder(this, highlighted);
            // The next press searches the folder that is open.
            dirList->refresh();
        }
        return;
    }

    // Picture2 covers Picture1 for the search and Close turns into Cancel. Search is disabled, so
    // the event pumping inside the walk cannot start a second search.
    Picture2->move(0, 0);
    Picture2->show();
    Picture2->raise();
    cmdExit->setText(kCancelCaption);
    // The walk reads filList->pattern() in every folder, so the spec box's present text is taken
    // first.
    filList->setPattern(txtSearchSpec->text());
    const QString start = dirList->path();
    cmdSearch->setEnabled(false);
    m_searching = true;
    m_walkFolder = start;
    // The counter goes on from what it shows.
    m_found = qint64(lblCount->text().trimmed().toDouble());
    m_shownFound = m_found;
    // -1 lets the first timed progress update through at once.
    m_lastProgressMs = -1;
    // Returns only when the walk ends or stops; until then the window answers only through
    // processEvents inside it.
    SearchFolderTree(start, QString());
    m_searching = false;
    // Where the search stopped; back at the start when it ran to its end.
    dirList->setPath(m_walkFolder);
    filList->setPath(dirList->path());
    // Resets the caption so showProgress stops showing the counter, and shows the idle title at
    // once.
    m_caption = kCaption;
    showProgress(true);
    cmdSearch->setText(kBackCaption);
    cmdSearch->setDefault(false);
    cmdExit->setText(kCloseCaption);
    cmdSearch->setEnabled(true);
}

bool WinSeek::SearchFolderTree(const QString &FolderPath, const QString &ReturnPath)
{
    // The caption names the folder entered, shown only if the progress interval has passed.
    m_caption = FolderPath;
    showProgress(false);
    m_walkFolder = FolderPath;
    // Set on entry to each folder. Only event handling can clear it, and the check after
    // processEvents sees that at once.
    SearchActive = true;
    // The one place where waiting events run during a search, so Cancel acts here.
    QCoreApplication::processEvents();
    // Called after events are processed and before the folder is read.
    if (folderObserver)
        folderObserver(FolderPath);
    if (ProgramExit::ending())
        SearchActive = false;
    if (!SearchActive)
        return true;

    // A folder that cannot be read (no access rights, vanished) adds nothing; the search
    // goes on with the next one.
    tunora::FolderListing listing = tunora::readFolder(FolderPath, filList->pattern());
    // false lets the caller go on with its next subfolder.
    if (!listing.readable)
        return false;
    const bool walked = !listing.folders.isEmpty();
    // Subfolders are walked from the last in sorted order to the first.
    for (qsizetype n = listing.folders.size(); n > 0 && SearchActive; --n) {
        m_walkFolder = FolderPath;
        const QString sub = tunora::joinPath(FolderPath, listing.folders.at(n - 1));
        // When the walk stops, m_walkFolder keeps the deepest folder reached, and cmdSearch_Click
        // then opens it.
        if (SearchFolderTree(sub, FolderPath)) {
            m_caption = kCaption;
            showProgress(true);
            return true;
        }
    }
    m_walkFolder = FolderPath;
    // The folder's own files as they are once its subfolders are done: files made meanwhile
    // are found, files removed meanwhile give no row. A folder without subfolders was read
    // just now.
    if (walked)
        listing =
            tunora::readFolder(FolderPath, filList->pattern(), tunora::ListingParts::FilesOnly);
    for (const QString &name : std::as_const(listing.files)) {
        // addFound refuses once the target list holds resultCapacity entries or memory runs out. A
        // warning is shown and the walk stops, keeping everything found so far.
        if (!addFound(tunora::joinPath(FolderPath, name))) {
            showProgress(true);
            tunora::showMessage(
                this,
                QStringLiteral("Se ha llenado el cuadro de lista. Abandonando la búsqueda..."),
                kProgramTitle, QMessageBox::Ok, QMessageBox::Warning);
            return true;
        }
        countFound();
    }
    // The top call passes an empty ReturnPath, so a finished walk leaves m_walkFolder at the start
    // folder.
    if (!ReturnPath.isEmpty())
        m_walkFolder = ReturnPath;
    return false;
}

bool WinSeek::addFound(const QString &path)
{
    try {
        // The hidden checkbox picks the target list; both lists stop at the same resultCapacity.
        if (chkReadMP3Tags->isChecked()) {
            if (lstClipList->topLevelItemCount() >= resultCapacity)
                return false;
            forms().player().AddFileToList(path, lstClipList->topLevelItemCount() + 1, lstClipList);
        } else {
            if (lstFoundFiles->count() >= resultCapacity)
                return false;
            lstFoundFiles->addItem(path);
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

void WinSeek::countFound()
{
    ++m_found;
    // An empty caption tells showProgress to show the count in the title.
    m_caption.clear();
    showProgress(false);
}

void WinSeek::showProgress(bool now)
{
    if (!now) {
        // progressClock, when set, replaces the steady clock.
        const qint64 ms = progressClock ? progressClock() : steadyMs();
        // Example: an update at 1000 ms is shown; one at 1150 ms is skipped, since 150 is under
        // 200; one at 1200 ms is shown.
        if (m_lastProgressMs >= 0 && ms - m_lastProgressMs < kProgressIntervalMs)
            return;
        m_lastProgressMs = ms;
    }
    setWindowTitle(m_caption.isEmpty() ? QStringLiteral("Searching... ") + countText(m_found) +
                                             QStringLiteral(" Files Found ")
                                       : tunora::displayFileName(m_caption));
    // The label is rewritten only when the count has moved.
    if (m_shownFound != m_found) {
        lblCount->setText(countText(m_found));
        m_shownFound = m_found;
    }
}

void WinSeek::cmdExit_Click()
{
    // As Close the button hides the window. As Cancel it only clears SearchActive, which the walk
    // sees right after the processEvents that delivered the click.
    if (cmdExit->text() == kCloseCaption)
        hide();
    else
        SearchActive = false;
}

void WinSeek::ClearSearch()
{
    // Clears both result lists and the counter, so the next search counts from 0.
    lstFoundFiles->clear();
    lstClipList->clear();
    lblCount->setText(QStringLiteral("0"));
    SearchActive = false;
    Picture2->hide();
    cmdSearch->setText(kSearchCaption);
    cmdSearch->setDefault(true);
    cmdExit->setText(kCloseCaption);
    Picture1->show();
}

void WinSeek::GetSettings()
{
    // The default names no folder here, so a first run stays at the program's current folder.
    dirList->setPath(tunora::GetSetting(kSettingsApp, QStringLiteral("Directory"),
                                        QStringLiteral("DefaultDir"), QStringLiteral("C:\\")));
    // The drive box follows the folder actually opened. If the saved one could not be read, that
    // is the program's current folder.
    drvList->setDrive(tunora::driveOf(dirList->path()));
    // Both lists are reread so they show the disk as it is now, even when setPath found the folder
    // already open and did nothing.
    dirList->refresh();
    drvList->refresh();
}

void WinSeek::Form_Load()
{
    GetSettings();
    for (QWidget *panel : {Picture1, Picture2}) {
        panel->move(0, 0);
        // Panels take the window's width and keep their own height.
        panel->resize(width(), panel->height());
        fill(panel, kGrey);
    }
    for (QLabel *label : {lblCount, lblCriteria, lblfound})
        fill(label, kGrey);
    fill(chkReadMP3Tags, kGrey);
    fill(chkSearchTitlesOnly, kGrey);
    DeckWindow::setUpColumns(lstClipList);
    Form_Resize();
}

void WinSeek::Form_Resize()
{
    const QRect frame = frameGeometry();
    // Measured on the outer frame, title bar and borders included.
    const int W = frame.width() * kTwipsPerPixel;
    const int H = frame.height() * kTwipsPerPixel;
    // A window too small for a size skips that size.
    auto sized = [](QWidget *widget, int widthTwips, int heightTwips) {
        if (widthTwips >= 0)
            widget->resize(twipsToPixels(widthTwips), widget->height());
        if (heightTwips >= 0)
            widget->resize(widget->width(), twipsToPixels(heightTwips));
    };
    // Example: a frame 400 pixels high is 6000 twips, giving lstFoundFiles 4500 twips. At 90
    // pixels (1350 twips), H - 1500 is negative, so its height stays as it was.
    sized(lstFoundFiles, W - 500, H - 1500);
    sized(Picture2, W, H - 1200);
    sized(Picture1, -1, H - 1200);
    // The buttons and the help text sit 100 twips below the bottom of Picture2.
    const int top = Picture2->height() + twipsToPixels(100);
    for (QWidget *widget : {static_cast<QWidget *>(cmdSearch), static_cast<QWidget *>(cmdExit),
                            static_cast<QWidget *>(Label1)})
        widget->move(widget->x(), top);
    sized(lstClipList, W - 500, H - 2000);
}

void WinSeek::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Form_Resize needs the panels; until Picture1 exists, a resize only reaches the dialog.
    if (Picture1)
        Form_Resize();
}

void WinSeek::Form_Unload()
{
    // Saved under the same key GetSettings reads.
    tunora::SaveSetting(kSettingsApp, QStringLiteral("Directory"), QStringLiteral("DefaultDir"),
                        dirList->path());
}

void WinSeek::closeEvent(QCloseEvent *event)
{
    // Closing during a search cancels it; the window stays until the search has returned.
    if (m_searching) {
        SearchActive = false;
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
    // With no current Forms object, nothing more is done after accepting.
    if (Forms *windows = Forms::current())
        windows->unloadSeek(this);
}

// Results

void WinSeek::txtSearch_Change()
{
    const QString text = txtSearch->text();
    // Emptying the box keeps the present selection.
    if (text.isEmpty())
        return;
    const bool titleOnly = chkSearchTitlesOnly->isChecked();
    QTreeWidgetItem *found = nullptr;
    for (int i = 0; i < lstClipList->topLevelItemCount() && !found; ++i) {
        QTreeWidgetItem *item = lstClipList->topLevelItem(i);
        // Title only searches the title column alone. Otherwise the search covers the columns
        // after the title up to the last; the title column is not among them.
        const int first = titleOnly ? DeckWindow::ColTitle : DeckWindow::ColTitle + 1;
        const int last = titleOnly ? DeckWindow::ColTitle : DeckWindow::ColumnCount - 1;
        for (int col = first; col <= last; ++col) {
            // A prefix match that ignores case; the first row in list order wins. Example: "bea"
            // finds a title "Beat It" before any later row.
            if (item->text(col).startsWith(text, Qt::CaseInsensitive)) {
                found = item;
                break;
            }
        }
    }
    if (found) {
        lstClipList->clearSelection();
        lstClipList->setCurrentItem(found);
        found->setSelected(true);
        lstClipList->scrollToItem(found);
    } else if (!lstClipList->selectedItems().isEmpty()) {
        // With no match, the view scrolls back to the first selected row.
        lstClipList->scrollToItem(lstClipList->selectedItems().constFirst());
    }
}

void WinSeek::chkSearchTitlesOnly_Click()
{
    // Reruns the lookup with the new range of columns.
    txtSearch_Change();
}

void WinSeek::lstClipList_ColumnClick(int ColumnHeader)
{
    // Counts from 1, as the header handler passes it.
    if (ColumnHeader < 1 || ColumnHeader > DeckWindow::ColumnCount)
        return;
    // Clicking the same column again flips the order; a new column keeps the current order.
    if (ColumnHeader == LastSortColumn)
        LastSortOrder = LastSortOrder == 0 ? 1 : 0;
    else
        LastSortColumn = static_cast<int16_t>(ColumnHeader);
    // Texts compare as the list control compares them, in the user's locale order; rows added
    // later are not sorted in.
    tunora::sortRowsByText(*lstClipList, ColumnHeader - 1,
                           LastSortOrder == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    const QList<QTreeWidgetItem *> selected = lstClipList->selectedItems();
    if (!selected.isEmpty())
        lstClipList->scrollToItem(selected.constFirst());
}

namespace {
// The entry a double click acts on: the current one when it is selected, else the first
// selected one.
template <typename View, typename Item> Item *selectedEntry(View *view, Item *current)
{
    if (current && current->isSelected())
        return current;
    const auto selected = view->selectedItems();
    return selected.isEmpty() ? nullptr : selected.constFirst();
}
} // namespace

void WinSeek::openInMusicWindow(const QString &path)
{
    // Every double click sends the file to the music player's window.
    forms().player().OpenFile(path, false, 0);
}

void WinSeek::lstClipList_DblClick()
{
    if (QTreeWidgetItem *item = selectedEntry(lstClipList, lstClipList->currentItem()))
        openInMusicWindow(item->text(DeckWindow::ColLocation));
}

void WinSeek::filList_DblClick()
{
    if (QListWidgetItem *item = selectedEntry(filList, filList->currentItem()))
        openInMusicWindow(filList->filePath(filList->row(item)));
}

void WinSeek::lstFoundFiles_DblClick()
{
    if (QListWidgetItem *item = selectedEntry(lstFoundFiles, lstFoundFiles->currentItem()))
        openInMusicWindow(item->text());
}

QStringList WinSeek::lstClipList_OLEStartDrag() const
{
    // Paths come in row order, not in the order of selection.
    QStringList paths;
    for (int i = 0; i < lstClipList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lstClipList->topLevelItem(i);
        if (item->isSelected())
            paths << item->text(DeckWindow::ColLocation);
    }
    return paths;
}

QStringList WinSeek::filList_OLEStartDrag() const
{
    QStringList paths;
    for (int i = 0; i < filList->count(); ++i) {
        // Disk names joined with the folder, so a name that is not UTF-8 drags as the file it is.
        if (filList->item(i)->isSelected())
            paths << filList->filePath(i);
    }
    return paths;
}

QStringList WinSeek::lstFoundFiles_OLEStartDrag() const
{
    QStringList paths;
    for (int i = 0; i < lstFoundFiles->count(); ++i) {
        if (lstFoundFiles->item(i)->isSelected())
            paths << lstFoundFiles->item(i)->text();
    }
    return paths;
}

void WinSeek::chkReadMP3Tags_Click()
{
    // Checking the box rebuilds lstClipList from the bare paths, reading each file into a row.
    // Unchecking only shows lstFoundFiles over it, and nothing from lstClipList is copied back.
    if (chkReadMP3Tags->isChecked()) {
        // Only while lstFoundFiles is showing; otherwise lstClipList already holds the results.
        if (!lstFoundFiles->isHidden()) {
            lstClipList->clear();
            for (int i = 0; i < lstFoundFiles->count(); ++i)
                forms().player().AddFileToList(lstFoundFiles->item(i)->text(),
                                               lstClipList->topLevelItemCount() + 1, lstClipList);
        }
        lstFoundFiles->hide();
    } else {
        lstFoundFiles->show();
        lstFoundFiles->raise();
    }
}
