#pragma once

#include <QListWidget>
#include <QStringList>
#include <QTreeWidget>

#include <functional>

class QMimeData;
class QUrl;

namespace tunora {

// The files as a list of file URLs, the form every file manager and our playlists take.
QMimeData *fileListMimeData(const QStringList &paths);

// A file's URL and back. A name whose bytes are not UTF-8 travels as those bytes,
// percent-encoded, as file managers send it, and comes back as the same name.
QUrl fileUrl(const QString &path);
// Empty for anything that is not a local file.
QString localFileOf(const QUrl &url);

// Drags the files out as copies only: a drop target can never move the operator's media
// files away.
void startFileDrag(QWidget *source, const QStringList &paths);

// A list whose drag offers the paths its owner names.
class FileDragList : public QListWidget
{
    Q_OBJECT
public:
    explicit FileDragList(QWidget *parent = nullptr);
    std::function<QStringList()> dragPaths;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

class FileDragTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit FileDragTree(QWidget *parent = nullptr);
    std::function<QStringList()> dragPaths;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

} // namespace tunora
