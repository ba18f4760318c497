#include "decks/DeckWindow.h"

#include "decks/M3uFile.h"
#include "decks/PlaylistRow.h"
#include "platform/files/ListedPath.h"
#include "platform/shell/MessageBox.h"
#include "services/id3Tag.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// The file dialogs list both letter cases of each pattern: names are case-sensitive here.
const QString kOpenFilter = QStringLiteral(
    "M3U PlayList (*.M3U *.m3u);;Media File (*.mp3 *.MP3 *.wav *.WAV);;Anything (*)");
const QString kSaveFilter = QStringLiteral("M3U PlayList (*.M3U *.m3u)");

// The file name without its last four characters and its folder; short names stay whole.
QString titleFallback(const QString &path)
{
    if (path.size() <= 4)
        return path;
    const QString stem = path.left(path.size() - 4);
    const qsizetype slash =
        std::max(stem.lastIndexOf(QLatin1Char('\\')), stem.lastIndexOf(QLatin1Char('/')));
    return stem.mid(slash + 1);
}

// The row of one media file: its tag's texts, the title fallback, the path as given.
std::unique_ptr<QTreeWidgetItem> playlistRow(const QString &FileName)
{
    id3Tag tag;
    tag.GetMP3Info(FileName);
    std::array<QString, DeckWindow::ColumnCount> texts;
    texts[DeckWindow::ColTitle] =
        tag.sTitle.isEmpty() ? titleFallback(FileName) : std::move(tag.sTitle);
    texts[DeckWindow::ColArtist] = std::move(tag.sArtist);
    texts[DeckWindow::ColCd] = std::move(tag.sAlbum);
    texts[DeckWindow::ColYear] = std::move(tag.sYear);
    texts[DeckWindow::ColGenre] = std::move(tag.sGenre);
    texts[DeckWindow::ColComment] = std::move(tag.sComment);
    texts[DeckWindow::ColLocation] = FileName;
    return std::make_unique<PlaylistRow>(std::move(texts));
}

// A long playlist read lets other events run this often, and at least every so many lines;
// the first lines of every read go in one go, so a short list is read as one step.
constexpr qint64 kMillisecondsBetweenEvents = 20;
constexpr qint64 kLinesBetweenEvents = 4096;
constexpr qint64 kLinesInOneGo = 64;

} // namespace

QString DeckWindow::GetExtension(const QString &FileName) const
{
    if (FileName.size() < 3)
        return QString();
    return FileName.right(3);
}

void DeckWindow::OpenFile(const QString &FileName, bool ClearList, int32_t InsertPos)
{
    // The list is never emptied here: callers that want a fresh list clear it first.
    Q_UNUSED(ClearList);
    if (GetExtension(FileName).toUpper() == QLatin1String("M3U")) {
        if (OpenPlayList(FileName))
            playlistOpened(FileName);
    } else {
        AddFileToList(FileName, InsertPos, lstClipList);
    }
}

void DeckWindow::AddFileToList(const QString &FileName, int32_t InsertPos,
                               QTreeWidget *DestinationList)
{
    if (!DestinationList)
        return;
    std::unique_ptr<QTreeWidgetItem> item = playlistRow(FileName);

    const int count = DestinationList->topLevelItemCount();
    if (InsertPos == 0)
        InsertPos = count + 1;
    if (InsertPos < 1 || InsertPos > count + 1)
        return;
    if (DestinationList == lstClipList && count >= MaxRows) {
        showStatusBarText(QStringLiteral("The list holds %1 rows, all it can: %2 was left out")
                              .arg(MaxRows)
                              .arg(QDir::toNativeSeparators(FileName)));
        return;
    }
    // Inserted as a list of one: the single-item insert gives every row a column store of
    // its own, which the row has no use for.
    DestinationList->insertTopLevelItems(InsertPos - 1, {item.release()});

    // A row added at or above the playing row pushes it down by one.
    if (DestinationList == lstClipList && InsertPos <= ItemPlaying)
        stepItemPlaying(+1);
}

bool DeckWindow::OpenPlayList(const QString &FileName)
{
    tunora::M3uFile file;
    if (!file.open(FileName))
        return true;
    const qint64 length = file.size();
    // Relative lines name files beside the playlist, wherever the program runs.
    const QString folder = QFileInfo(FileName).absolutePath();
    // Other events run while a long list is read; a clear of the list among them (a timing
    // event loading another list, the operator) ends this read, and the list is the
    // clearer's.
    bool cleared = false;
    const QMetaObject::Connection clearWatch =
        connect(lstClipList->model(), &QAbstractItemModel::modelReset, this,
                [&cleared] { cleared = true; });
    const auto unwatch = qScopeGuard([&clearWatch] { disconnect(clearWatch); });
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    qint64 linesSinceEvents = 0;
    qint64 progress = 1;
    qint64 lines = 0;
    bool full = false;
    // The line counter in the panel is written only where it can be seen: before the bar
    // moves (when it counts the lines before this one), before other events run, at a
    // failed read and at the end. Before the first line the panel keeps what it showed.
    const auto showLines = [this](qint64 count) {
        if (count > 0)
            showStatusBarText(QString::number(count));
    };
    // Each line's row goes in at the end of the list, as AddFileToList puts it there; the
    // rows go in together, before anything can see the list: the bar moves, other events
    // run, the read ends.
    QList<QTreeWidgetItem *> rows;
    const auto addRows = [this, &rows] {
        if (rows.isEmpty())
            return;
        const int first = rowCount() + 1;
        lstClipList->insertTopLevelItems(first - 1, rows);
        // A row added at or above the playing row pushes it down by one.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (first + i <= ItemPlaying)
                stepItemPlaying(+1);
        }
        rows.clear();
    };
    QString line;
    for (;;) {
        const auto status = file.readLine(line);
        if (status == tunora::M3uFile::ReadStatus::End)
            break;
        // A failed read gives up at once; the rows read so far stay.
        if (status == tunora::M3uFile::ReadStatus::Failed) {
            addRows();
            showLines(lines);
            return true;
        }
        ++lines;
        if (!tunora::M3uFile::isComment(line)) {
            // Rows past the last one ItemPlaying can count are never added.
            if (rowCount() + rows.size() >= MaxRows) {
                full = true;
                break;
            }
            rows.append(playlistRow(tunora::listedPath(line, folder)).release());
        }
        progress += line.size();
        const int percent = length > 0 ? int(std::min<qint64>(progress * 100 / length, 100)) : 0;
        if (length > 0 && percent != ProgressBar1->value()) {
            addRows();
            showLines(lines - 1);
            ProgressBar1->setValue(percent);
        }
        // A short list is read in one go. A long one lets the windows go on: timers tick,
        // the list and the progress show, the operator is heard.
        ++linesSinceEvents;
        if (linesSinceEvents >= kLinesBetweenEvents ||
            (lines > kLinesInOneGo && sinceEvents.elapsed() >= kMillisecondsBetweenEvents)) {
            addRows();
            showLines(lines);
            QCoreApplication::processEvents();
            if (cleared)
                return false;
            linesSinceEvents = 0;
            sinceEvents.restart();
        }
    }
    addRows();
    const qint64 leftOut = file.linesLeftOut();
    file.close();
    showLines(lines);
    ProgressBar1->setValue(0);
    if (full) {
        showStatusBarText(
            QStringLiteral("The list holds %1 rows, all it can: the rest of the playlist was "
                           "left out")
                .arg(MaxRows));
        return true;
    }
    // A line longer than any path names no file; say how many there were.
    if (leftOut == 0)
        showStatusBarIdle();
    else
        showStatusBarText(QStringLiteral("%1 line(s) longer than %2 bytes left out")
                              .arg(leftOut)
                              .arg(tunora::TextLineReader::kMaxPathBytes));
    return true;
}

void DeckWindow::SavePlayList(const QString &FileName)
{
    QStringList paths;
    paths.reserve(rowCount());
    for (int i = 1; i <= rowCount(); ++i)
        paths << row(i)->text(ColLocation);
    QString error;
    if (!tunora::M3uFile::save(FileName, paths, &error)) {
        tunora::showMessage(this,
                            QStringLiteral("The playlist could not be saved as %1.\n%2")
                                .arg(QDir::toNativeSeparators(FileName), error),
                            QStringLiteral("Tunora Broadcast"), QMessageBox::Ok,
                            QMessageBox::Warning);
    }
}

QString DeckWindow::askFileName(bool save, const QString &filter)
{
    if (fileDialogHandler)
        return fileDialogHandler(save, filter);
    // Open accepts only an existing file; save asks before overwriting one.
    return save ? QFileDialog::getSaveFileName(this, QString(), QString(), filter)
                : QFileDialog::getOpenFileName(this, QString(), QString(), filter);
}

void DeckWindow::mnuOpen_Click()
{
    const QString name = askFileName(false, kOpenFilter);
    if (!name.isEmpty())
        OpenFile(name, false, 0);
}

void DeckWindow::mnuSaveListAs_Click()
{
    SaveListAs();
}

void DeckWindow::SaveListAs()
{
    // The name is used as it comes back: no extension is added.
    const QString name = askFileName(true, kSaveFilter);
    if (!name.isEmpty())
        SavePlayList(name);
}
