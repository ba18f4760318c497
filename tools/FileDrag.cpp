/*
 * Turns path lists into file-URL mime data for dragging, and file URLs back into paths.
 * FileDragList and FileDragTree replace the view's own startDrag. Each asks its dragPaths callback
 * for the paths and hands them to startFileDrag, which builds the data through fileListMimeData
 * and fileUrl.
 */
#include "tools/FileDrag.h"

#include "platform/files/LocalFileName.h"

#include <QDrag>
#include <QMimeData>
#include <QUrl>

namespace tunora {

QMimeData *fileListMimeData(const QStringList &paths)
{
    QList<QUrl> urls;
    urls.reserve(paths.size());
    for (const QString &path : paths)
        urls << fileUrl(path);
    // Returned without an owner; in startFileDrag, QDrag::setMimeData takes ownership of it.
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

QUrl fileUrl(const QString &path)
{
    // A name holding bytes that are not UTF-8 is built from its disk bytes (localFileName),
    // percent-encoded with '/' kept. The URL then carries those bytes rather than the characters
    // the name is shown with.
    if (!hasEscapedBytes(path))
        return QUrl::fromLocalFile(path);
    return QUrl::fromEncoded("file://" + localFileName(path).toPercentEncoding("/"));
}

QString localFileOf(const QUrl &url)
{
    if (!url.isLocalFile())
        return QString();
    const QString path = url.toLocalFile();
    if (!path.contains(QChar::ReplacementCharacter))
        return path;
    // Bytes that are not UTF-8 were decoded to U+FFFD: take the bytes themselves.
    return fileNameFromLocal(
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

void startFileDrag(QWidget *source, const QStringList &paths)
{
    // Parented to the source widget; exec blocks until the drop lands or is cancelled.
    auto *drag = new QDrag(source);
    drag->setMimeData(fileListMimeData(paths));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

namespace {
void makeDragSource(QAbstractItemView *view)
{
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    // Drag out only: the view accepts no drops.
    view->setAcceptDrops(false);
}
} // namespace

FileDragList::FileDragList(QWidget *parent) : QListWidget(parent)
{
    makeDragSource(this);
}

void FileDragList::startDrag(Qt::DropActions supportedActions)
{
    // The view's item-based drag is replaced; with no dragPaths set, nothing is dragged.
    Q_UNUSED(supportedActions)
    if (dragPaths)
        startFileDrag(this, dragPaths());
}

FileDragTree::FileDragTree(QWidget *parent) : QTreeWidget(parent)
{
    makeDragSource(this);
}

void FileDragTree::startDrag(Qt::DropActions supportedActions)
{
    Q_UNUSED(supportedActions)
    if (dragPaths)
        startFileDrag(this, dragPaths());
}

} // namespace tunora
