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
    const QStringList files = droppedFiles(Data);

    int32_t p = rowCount() + 1;
    if (rowCount() > 0) {
        if (QTreeWidgetItem *under = lstClipList->itemAt(at))
            p = lstClipList->indexOfTopLevelItem(under) + 1;
    }

    // Rows are removed only for a drag that began in this list and found the list as it
    // was then: the recorded row numbers name the dragged rows only while nothing changed.
    const bool move = Dragging == 1 && fromThisList && listChanges == dragListChanges;
    if (move) {
        const int m = std::min<int>(files.size(), DragRows.size() - 1);
        for (int k = m; k >= 1; --k) {
            const int r = DragRows[k];
            if (r < 1 || r > rowCount())
                continue;
            delete lstClipList->takeTopLevelItem(r - 1);
            if (p > rowCount() + 1)
                p = rowCount() + 1;
        }
    }

    for (int k = 0; k < files.size(); ++k)
        OpenFile(files[k], false, p + k);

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
