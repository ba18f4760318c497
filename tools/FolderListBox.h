#pragma once

#include <QListWidget>
#include <QStringList>

namespace tunora {

// The current folder with the folders above it, then its subfolders. One entry can be
// highlighted without being opened; a double click opens it. pathChanged follows every
// change of the current folder, by the operator or by code.
class FolderListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit FolderListBox(QWidget *parent = nullptr);

    // The current folder: no final separator except at the root "/".
    QString path() const { return m_path; }
    // Opens the folder. Returns false, and keeps the current folder, when it cannot be read.
    // Opening the folder that is already current changes nothing.
    bool setPath(const QString &folder);
    // The number of subfolders shown and one of them, counting from 0.
    int listCount() const { return int(m_subfolders.size()); }
    QString subfolder(int index) const;
    // The highlighted entry's folder; the current folder when nothing else is highlighted.
    QString highlightedPath() const;
    // Shows the subfolders the disk holds now.
    void refresh();

signals:
    void pathChanged();
    // A folder the operator chose by double click could not be opened.
    void openFailed(const QString &folder);
    // The keyboard focus left the list for another control of the same window.
    void lostFocus();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void rebuild();

    QString m_path;
    QStringList m_subfolders;
};

} // namespace tunora
