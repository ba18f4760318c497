/*
 * Shows a folder as a ladder of its ancestors from the root, then its subfolders one step further
 * in. Each entry carries its full path in kPathRole. setPath reads a folder before accepting it,
 * so m_path only names a folder that could be listed. It then records the folder as its drive's
 * last one, rebuilds the entries and emits pathChanged. A double click opens the entry's path; a
 * failure is reported through openFailed and changes nothing.
 */
#include "tools/FolderListBox.h"

#include "platform/files/LocalFileName.h"
#include "tools/FolderScan.h"

#include <QFocusEvent>
#include <QStyle>

namespace tunora {

namespace {
constexpr int kPathRole = Qt::UserRole;
}

FolderListBox::FolderListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Runs before any connection is made, so this first pathChanged reaches no one.
    setPath(cleanFolder(QStringLiteral(".")));
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        const QString folder = item->data(kPathRole).toString();
        // Double-clicking the open folder returns true with no signal, so it does nothing.
        if (!setPath(folder))
            emit openFailed(folder);
    });
}

bool FolderListBox::setPath(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString clean = cleanFolder(folder);
    // Comparing cleaned forms makes "/a/b/" and "/a/./b" the same folder as "/a/b".
    if (clean == m_path)
        return true;
    FolderListing listing = readFolder(clean, QString(), ListingParts::FoldersOnly);
    if (!listing.readable)
        return false;
    m_path = clean;
    m_subfolders = listing.folders;
    // Remembered per drive, so choosing that drive again in the search window returns here.
    setDriveCurrentFolder(m_path);
    rebuild();
    emit pathChanged();
    return true;
}

QString FolderListBox::subfolder(int index) const
{
    if (index < 0 || index >= m_subfolders.size())
        return QString();
    return joinPath(m_path, m_subfolders.at(index));
}

QString FolderListBox::highlightedPath() const
{
    const QListWidgetItem *item = currentItem();
    // With no item current, this is the open folder itself.
    return item ? item->data(kPathRole).toString() : m_path;
}

void FolderListBox::refresh()
{
    FolderListing listing = readFolder(m_path, QString(), ListingParts::FoldersOnly);
    // An unreadable folder keeps the entries already shown.
    if (!listing.readable)
        return;
    m_subfolders = listing.folders;
    rebuild();
}

void FolderListBox::rebuild()
{
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirIcon);
    const QString indentUnit = QStringLiteral("   ");

    // The folders above and the current one, each one step further in.
    QStringList parts = m_path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString folder = QStringLiteral("/");
    auto *item = new QListWidgetItem(open, folder, this);
    item->setData(kPathRole, folder);
    // Ends as the last ladder entry, which is the open folder (the root entry when m_path is "/");
    // it becomes current.
    QListWidgetItem *current = item;
    int depth = 0;
    for (const QString &part : parts) {
        folder = joinPath(folder, part);
        ++depth;
        current =
            new QListWidgetItem(open, indentUnit.repeated(depth) + displayFileName(part), this);
        current->setData(kPathRole, folder);
    }
    ++depth;
    for (const QString &name : std::as_const(m_subfolders)) {
        item =
            new QListWidgetItem(closed, indentUnit.repeated(depth) + displayFileName(name), this);
        item->setData(kPathRole, joinPath(m_path, name));
    }
    setCurrentItem(current);
}

void FolderListBox::focusOutEvent(QFocusEvent *event)
{
    QListWidget::focusOutEvent(event);
    // Switching to another window or opening a menu keeps the focus inside this window.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        emit lostFocus();
}

} // namespace tunora
