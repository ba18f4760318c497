#pragma once

#include "tools/FileDrag.h"

namespace tunora {

// The regular files of one folder whose names match a wildcard pattern, letter case ignored;
// hidden files are left out. Several entries can be selected and dragged out.
class FileListBox : public FileDragList
{
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString &folder);
    QString pattern() const { return m_pattern; }
    void setPattern(const QString &pattern);
    // The name as it is on the disk; the entry's text is that name for the eye.
    QString fileName(int index) const;
    // The folder and the file's name, joined with one separator.
    QString filePath(int index) const;
    // Shows the files the disk holds now.
    void refresh();

private:
    QString m_path;
    QString m_pattern = QStringLiteral("*.*");
};

} // namespace tunora
