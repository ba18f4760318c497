#include "decks/PlaylistView.h"

#include "decks/DeckWindow.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

PlaylistView::PlaylistView(DeckWindow &window) : m_window(window)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // The selection marks where a drop lands; no line is drawn between rows.
    setDropIndicatorShown(false);
    setToolTip(QStringLiteral("Drag and drop mp3 files from your explorer window here"));
    // Any change of the rows makes the row numbers recorded at a drag start stale.
    const auto changed = [this] { ++m_window.listChanges; };
    connect(model(), &QAbstractItemModel::rowsInserted, this, changed);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model(), &QAbstractItemModel::rowsMoved, this, changed);
    connect(model(), &QAbstractItemModel::layoutChanged, this, changed);
    connect(model(), &QAbstractItemModel::modelReset, this, changed);
}

PlaylistView::~PlaylistView()
{
    // The tree widget clears its model after this part of the object is gone, and the
    // window that counts the changes may be half torn down already.
    disconnect(model(), nullptr, this, nullptr);
}

void PlaylistView::startDrag(Qt::DropActions)
{
    auto *data = new QMimeData;
    m_window.lstClipList_OLEStartDrag(*data);
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // Only a copy is offered: a file manager must never take a drop from the list as leave
    // to delete or move the operator's files. A move within the list is the drop's work.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void PlaylistView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // As the view's own handling of an accepted drag does; its scrolling near the edges
    // follows the pointer in this state.
    setState(DraggingState);
}

void PlaylistView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    // The view's own handling scrolls the list while the pointer is near its edges, so a
    // drag reaches rows that are not in view; whether to take the drop is decided here.
    QTreeWidget::dragMoveEvent(event);
    m_window.lstClipList_OLEDragOver(event->position().toPoint());
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PlaylistView::dropEvent(QDropEvent *event)
{
    stopAutoScroll();
    setState(NoState);
    event->setDropAction(Qt::CopyAction);
    event->accept();
    m_window.lstClipList_OLEDragDrop(*event->mimeData(), event->position().toPoint(),
                                     event->source() == this);
}
