/*
 * Builds the deck window's File, List and Options menu entries, connects them and the list's
 * header clicks to their handlers, and does the list editing: clearing, deleting selected rows,
 * random order and sorting by column. ListEvents turns Qt mouse and key events into button, shift
 * and key codes for the lstClipList handlers. ItemPlaying holds the 1-based row of the playing
 * item, 0 when none; edits that move rows keep it on the same item, by stepping it on deletion and
 * by remembering the item across a sort.
 */
#include "decks/DeckWindow.h"

#include "decks/RandomDraw.h"
#include "decks/TextToFirstNulDelegate.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Turns the list's mouse and key events into the window's list handlers.
class ListEvents : public QObject
{
public:
    // Parented to the window, so the window deletes the filter; one instance watches both the list
    // and its viewport.
    ListEvents(DeckWindow &window) : QObject(&window), m_window(window) {}

protected:
    // Mouse events arrive at the viewport and key presses at the list itself, hence the two
    // checks. Returning false lets the list handle every event as usual too.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            if (watched == m_window.lstClipList->viewport())
                m_window.lstClipList_DblClick();
            break;
        case QEvent::MouseButtonRelease:
            if (watched == m_window.lstClipList->viewport()) {
                const auto *mouse = static_cast<QMouseEvent *>(event);
                const QPoint at = mouse->position().toPoint();
                m_window.lstClipList_MouseUp(buttonCode(mouse->button()),
                                             shiftCode(mouse->modifiers()), at.x(), at.y());
            }
            break;
        case QEvent::MouseMove:
            if (watched == m_window.lstClipList->viewport()) {
                const auto *mouse = static_cast<QMouseEvent *>(event);
                const QPoint at = mouse->position().toPoint();
                m_window.lstClipList_MouseMove(buttonsCode(mouse->buttons()),
                                               shiftCode(mouse->modifiers()), at.x(), at.y());
            }
            break;
        case QEvent::KeyPress:
            if (watched == m_window.lstClipList) {
                const auto *key = static_cast<QKeyEvent *>(event);
                // Return and keypad Enter both become 13; other keys pass on Qt's key code.
                const int code =
                    key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ? 13 : key->key();
                m_window.lstClipList_KeyDown(code, shiftCode(key->modifiers()));
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Left, right and middle give 1, 2 and 4; shiftCode likewise sums 1 for Shift, 2 for Control
    // and 4 for Alt, so Shift+Alt is 5.
    static int buttonCode(Qt::MouseButton button)
    {
        switch (button) {
        case Qt::LeftButton:
            return 1;
        case Qt::RightButton:
            return 2;
        case Qt::MiddleButton:
            return 4;
        default:
            return 0;
        }
    }

    static int buttonsCode(Qt::MouseButtons buttons)
    {
        return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
               (buttons & Qt::MiddleButton ? 4 : 0);
    }

    static int shiftCode(Qt::KeyboardModifiers modifiers)
    {
        return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
               (modifiers & Qt::AltModifier ? 4 : 0);
    }

    DeckWindow &m_window;
};

} // namespace

void DeckWindow::createPlaylistControls()
{
    mnuFile = new QMenu(tr("&File"), this);
    // The File menu goes into the bar before the List menu.
    menuBar()->insertMenu(mnuList->menuAction(), mnuFile);
    mnuOpen = mnuFile->addAction(QStringLiteral("Open..."));
    mnuSaveListAs = mnuFile->addAction(QStringLiteral("Save List As..."));

    mnuList->addSeparator();
    mnuClear = mnuList->addAction(QStringLiteral("Clear List"));
    mnuDeleteSelectedItem = mnuList->addAction(QStringLiteral("Delete Selected Item"));
    mnuShowItemInPlay = mnuList->addAction(QStringLiteral("Show Item In Play"));
    mnuRandomOrder = mnuList->addAction(QStringLiteral("Random Order"));

    mnuOptions = menuBar()->addMenu(tr("&Options"));
    mnuWriteLog = mnuOptions->addAction(QStringLiteral("Wri&te Log File"));
    mnuWriteLog->setCheckable(true);
    mnuLogFolder = mnuOptions->addAction(QStringLiteral("Setup Log Folder..."));

    lstClipList->header()->setSectionsClickable(true);
    lstClipList->setItemDelegate(new TextToFirstNulDelegate(lstClipList));
    auto *events = new ListEvents(*this);
    lstClipList->installEventFilter(events);
    lstClipList->viewport()->installEventFilter(events);
    // Moves without a button pressed reach the list's handler too.
    lstClipList->viewport()->setMouseTracking(true);

    connect(mnuOpen, &QAction::triggered, this, [this] { mnuOpen_Click(); });
    connect(mnuSaveListAs, &QAction::triggered, this, [this] { mnuSaveListAs_Click(); });
    connect(mnuClear, &QAction::triggered, this, [this] { mnuClear_Click(); });
    connect(mnuDeleteSelectedItem, &QAction::triggered, this,
            [this] { mnuDeleteSelectedItem_Click(); });
    connect(mnuShowItemInPlay, &QAction::triggered, this, [this] { mnuShowItemInPlay_Click(); });
    connect(mnuRandomOrder, &QAction::triggered, this, [this] { mnuRandomOrder_Click(); });
    // The handler flips the check mark itself, so undo the flip the menu has just made.
    connect(mnuWriteLog, &QAction::triggered, this, [this](bool checked) {
        mnuWriteLog->setChecked(!checked);
        mnuWriteLog_Click();
    });
    connect(mnuLogFolder, &QAction::triggered, this, [this] { mnuLogFolder_Click(); });
    connect(lstClipList->header(), &QHeaderView::sectionClicked, this,
            [this](int logicalIndex) { lstClipList_ColumnClick(logicalIndex + 1); });
}

void DeckWindow::mnuClear_Click()
{
    lstClipList->clear();
    ItemPlaying = 0;
}

void DeckWindow::mnuDeleteSelectedItem_Click()
{
    int n = rowCount();
    int i = 1;
    // Example: with rows 2 and 3 selected, row 2 is deleted, the old row 3 moves to position 2 and
    // is checked and deleted at the same i, so i only advances past rows that stay.
    while (i <= n) {
        QTreeWidgetItem *item = row(i);
        if (item->isSelected()) {
            delete item;
            n = rowCount();
            // Rows removed at or above the playing row move it up; the row that took
            // position i is looked at next.
            if (i <= ItemPlaying)
                stepItemPlaying(-1);
        } else {
            ++i;
        }
    }
}

void DeckWindow::mnuShowItemInPlay_Click()
{
    QTreeWidgetItem *item = row(ItemPlaying);
    // Nothing to show when row() finds no item for ItemPlaying.
    if (!item)
        return;
    selectOnly(item);
    lstClipList->scrollToItem(item);
}

// The selection mode is switched to single selection for the change and then put back, so the
// list's own mode holds afterwards.
void DeckWindow::selectOnly(QTreeWidgetItem *item)
{
    const auto mode = lstClipList->selectionMode();
    lstClipList->setSelectionMode(QAbstractItemView::SingleSelection);
    lstClipList->clearSelection();
    lstClipList->setCurrentItem(item);
    item->setSelected(true);
    lstClipList->setSelectionMode(mode);
}

// The item pointer survives sorting where the row number does not: markPlayingRow is read before
// sortItems, and findPlayingRow turns the item back into its new 1-based row.
QTreeWidgetItem *DeckWindow::markPlayingRow() const
{
    return ItemPlaying > 0 ? row(ItemPlaying) : nullptr;
}

void DeckWindow::findPlayingRow(QTreeWidgetItem *marked)
{
    if (!marked)
        return;
    const int index = lstClipList->indexOfTopLevelItem(marked);
    // An item not found at top level gives index -1 and leaves ItemPlaying as it was.
    if (index >= 0)
        setItemPlaying(index + 1);
}

void DeckWindow::mnuRandomOrder_Click()
{
    const int n = rowCount();
    tunora::RandomDraws draws;
    for (int i = 1; i <= n; ++i) {
        // The draw scaled by n plus 1 and truncated gives a key from 1 to n, e.g. a draw of 0.5
        // with 10 rows gives 6; the min holds the key at n. Keys can repeat.
        const int key = std::min(int(draws.next() * n + 1), n);
        // Zero-padding to six digits makes text order match number order for keys up to 999999.
        row(i)->setText(ColAzar, QStringLiteral("%1").arg(key, 6, 10, QLatin1Char('0')));
    }
    QTreeWidgetItem *marked = markPlayingRow();
    lstClipList->sortItems(ColAzar, Qt::AscendingOrder);
    findPlayingRow(marked);
    // Selects and scrolls to the playing row in its new place.
    mnuShowItemInPlay_Click();
}

void DeckWindow::lstClipList_ColumnClick(int ColumnHeader)
{
    if (ColumnHeader < 1 || ColumnHeader > ColumnCount)
        return;
    // Clicking the sorted column again flips between ascending (0) and descending (1); clicking a
    // new column keeps the current order.
    if (ColumnHeader != lastSortedColumn)
        lastSortedColumn = static_cast<int16_t>(ColumnHeader);
    else
        sortOrder = sortOrder == 0 ? 1 : 0;
    QTreeWidgetItem *marked = markPlayingRow();
    // Texts compare as texts: "120" sorts before "95".
    lstClipList->sortItems(ColumnHeader - 1,
                           sortOrder == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    findPlayingRow(marked);
}

void DeckWindow::lstClipList_DblClick()
{
    mnuPlaySelectedItem_Click();
}

void DeckWindow::lstClipList_KeyDown(int KeyCode, int Shift)
{
    Q_UNUSED(Shift);
    // 13 stands for Return and Enter, as ListEvents maps them.
    if (KeyCode == 13)
        mnuPlaySelectedItem_Click();
}

void DeckWindow::lstClipList_MouseUp(int Button, int Shift, int x, int y)
{
    Q_UNUSED(Shift);
    // Button 2 is the right button: the List menu opens at the pointer, mapped from viewport to
    // screen coordinates.
    if (Button == 2)
        mnuList->popup(lstClipList->viewport()->mapToGlobal(QPoint(x, y)));
}

void DeckWindow::lstClipList_MouseMove(int Button, int Shift, int x, int y)
{
    Q_UNUSED(Shift);
    Q_UNUSED(x);
    Q_UNUSED(y);
    // A move with no button pressed means any row drag has ended.
    if (Button == 0)
        Dragging = 0;
}
