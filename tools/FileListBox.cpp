/*
 * Lists one folder's matching files through readFolder. Each name is shown in display form, while
 * the disk name is kept in the item's data. setPath and setPattern reread only on a real change,
 * and filePath joins the folder with the stored disk name, never the shown text.
 */
#include "tools/FileListBox.h"

#include "platform/files/LocalFileName.h"
#include "tools/FolderScan.h"

namespace tunora {

namespace {
// The name as the disk has it; the text shown may differ (LocalFileName.h).
constexpr int kNameRole = Qt::UserRole;
} // namespace

FileListBox::FileListBox(QWidget *parent) : FileDragList(parent)
{
    // Starts at the program's current folder, made absolute and clean.
    m_path = cleanFolder(QStringLiteral("."));
    refresh();
}

void FileListBox::setPath(const QString &folder)
{
    const QString clean = cleanFolder(folder);
    if (clean == m_path)
        return;
    m_path = clean;
    refresh();
}

void FileListBox::setPattern(const QString &pattern)
{
    if (pattern == m_pattern)
        return;
    m_pattern = pattern;
    refresh();
}

QString FileListBox::fileName(int index) const
{
    const QListWidgetItem *entry = item(index);
    // An index out of range gives an empty name, and filePath then gives the folder with a
    // trailing separator.
    return entry ? entry->data(kNameRole).toString() : QString();
}

QString FileListBox::filePath(int index) const
{
    return joinPath(m_path, fileName(index));
}

void FileListBox::refresh()
{
    // Cleared first, so an unreadable folder leaves the list empty.
    clear();
    for (const QString &name : readFolder(m_path, m_pattern).files) {
        auto *entry = new QListWidgetItem(displayFileName(name), this);
        entry->setData(kNameRole, name);
    }
}

} // namespace tunora
