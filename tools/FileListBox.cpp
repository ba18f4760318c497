#include "tools/FileListBox.h"

#include "tools/FolderScan.h"

namespace tunora {

FileListBox::FileListBox(QWidget *parent) : FileDragList(parent)
{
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
    return entry ? entry->text() : QString();
}

QString FileListBox::filePath(int index) const
{
    return joinPath(m_path, fileName(index));
}

void FileListBox::refresh()
{
    clear();
    addItems(readFolder(m_path, m_pattern).files);
}

} // namespace tunora
