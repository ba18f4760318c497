// Drags of playlist rows as file URLs, and drops of files on the playlist of both deck
// windows.
#include "decks/DeckWindow.h"

#include "tools/FileDrag.h"

#include <QLabel>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

// The local files a drop brings, in its own order; anything that is not a local file is
// left out.
QStringList droppedFiles(const QMimeData &data)
{
    QStringList files;
    for (const QUrl &url : data.urls()) {
        const QString file = tunora::localFileOf(url);
        if (!file.isEmpty())
            files << file;
    }
    return files;
}

} // namespace

void DeckWindow::lstClipList_OLEStartDrag(QMimeData &Data)
{
    const int count = std::min(rowCount(), int(std::numeric_limits<int16_t>::max()));
    DragRows = QVector<int16_t>(count + 1, 0);
    QList<QUrl> urls;
    DragPlayingFile.clear();
    if (ItemPlaying > 0) {
        if (QTreeWidgetItem *playing = row(ItemPlaying))
            DragPlayingFile = playing->text(ColLocation);
    }
    Dragging = 1;
    dragListChanges = listChanges;
    int n = 0;
    for (int i = 1; i <= count; ++i) {
        QTreeWidgetItem *item = row(i);
        if (!item->isSelected())
            continue;
        ++n;
        DragRows[n] = static_cast<int16_t>(i);
        urls << tunora::fileUrl(item->text(ColLocation));
    }
    Data.setUrls(urls);
}

void DeckWindow::lstClipList_OLEDragOver(const QPoint &at)
{
    if (rowCount() == 0)
        return;
    if (QTreeWidgetItem *under = lstClipList->itemAt(at))
        selectOnly(under);
    else if (QTreeWidgetItem *selected = row(selectedRow())) {
        selected->setSelected(false);
    }
}

void DeckWindow::lstClipList_OLEDragDrop(const QMimeData &Data, const QPoint &at, bool fromThisList)
{
    int32_t p = rowCount() + 1;
    if (rowCount() > 0) {
        if (QTreeWidgetItem *under = lstClipList->itemAt(at))
            p = lstClipList->indexOfTopLevelItem(under) + 1;
    }

    // Rows are removed only for a drag that began in this list and found the list as it
    // was then: the recorded row numbers name the dragged rows only while nothing changed.
    const bool move = Dragging == 1 && fromThisList && listChanges == dragListChanges;
    if (!move) {
        const QStringList files = droppedFiles(Data);
        for (int k = 0; k < files.size(); ++k)
            OpenFile(files[k], false, p + k);
    } else {
        // The moved rows are the recorded ones, read from the rows themselves: a row whose
        // path makes no file URL (an empty playlist line makes one) moves like the others,
        // so none is lost or doubled.
        QStringList paths;
        QVector<int> rows;
        for (int k = 1; k < DragRows.size() && DragRows[k] > 0; ++k) {
            if (QTreeWidgetItem *item = row(DragRows[k])) {
                rows << DragRows[k];
                paths << item->text(ColLocation);
            }
        }
        // The song on air is the one playing now: a hand-over while the drag was held has
        // moved on from the row playing when it began.
        DragPlayingFile.clear();
        if (QTreeWidgetItem *playing = row(ItemPlaying))
            DragPlayingFile = playing->text(ColLocation);
        for (int k = int(rows.size()) - 1; k >= 0; --k) {
            delete lstClipList->takeTopLevelItem(rows[k] - 1);
            if (p > rowCount() + 1)
                p = rowCount() + 1;
        }
        // Each moved row becomes a row again, also one that names a playlist: a move never
        // reads another list into this one.
        for (int k = 0; k < paths.size(); ++k)
            AddFileToList(paths[k], p + k, lstClipList);
    }

    if (!fromThisList)
        return;
    if (move && !DragPlayingFile.isEmpty()) {
        for (int i = 1; i <= rowCount(); ++i) {
            QTreeWidgetItem *item = row(i);
            bool holds = false;
            for (int col = 1; col < ColumnCount && !holds; ++col)
                holds = item->text(col) == DragPlayingFile;
            if (!holds)
                continue;
            selectOnly(item);
            lstClipList->scrollToItem(item);
            setItemPlaying(i);
            item->setText(ColLength, lblTotal->text());
            break;
        }
    }
    DragPlayingFile.clear();
    Dragging = 0;
}
