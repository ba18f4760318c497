#include "decks/DeckWindow.h"

#include "decks/M3uFile.h"
#include "platform/files/ListedPath.h"
#include "platform/shell/MessageBox.h"
#include "services/id3Tag.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QProgressBar>
#include <QTreeWidget>

#include <algorithm>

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
        OpenPlayList(FileName);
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
    id3Tag tag;
    tag.GetMP3Info(FileName);

    const int count = DestinationList->topLevelItemCount();
    if (InsertPos == 0)
        InsertPos = count + 1;
    if (InsertPos < 1 || InsertPos > count + 1)
        return;

    auto *item = new QTreeWidgetItem;
    item->setText(ColTitle, tag.sTitle.isEmpty() ? titleFallback(FileName) : tag.sTitle);
    item->setText(ColArtist, tag.sArtist);
    item->setText(ColCd, tag.sAlbum);
    item->setText(ColYear, tag.sYear);
    item->setText(ColGenre, tag.sGenre);
    item->setText(ColComment, tag.sComment);
    item->setText(ColLocation, FileName);
    DestinationList->insertTopLevelItem(InsertPos - 1, item);

    // A row added at or above the playing row pushes it down by one.
    if (DestinationList == lstClipList && InsertPos <= ItemPlaying)
        stepItemPlaying(+1);
}

void DeckWindow::OpenPlayList(const QString &FileName)
{
    tunora::M3uFile file;
    if (!file.open(FileName))
        return;
    const qint64 length = file.size();
    // Relative lines name files beside the playlist, wherever the program runs.
    const QString folder = QFileInfo(FileName).absolutePath();
    qint64 progress = 1;
    qint64 lines = 0;
    QString line;
    for (;;) {
        const auto status = file.readLine(line);
        if (status == tunora::M3uFile::ReadStatus::End)
            break;
        // A failed read gives up at once; the rows read so far stay.
        if (status == tunora::M3uFile::ReadStatus::Failed)
            return;
        ++lines;
        if (!tunora::M3uFile::isComment(line))
            AddFileToList(tunora::listedPath(line, folder), rowCount() + 1, lstClipList);
        progress += line.size();
        if (length > 0)
            ProgressBar1->setValue(int(std::min<qint64>(progress * 100 / length, 100)));
        showStatusBarText(QString::number(lines));
    }
    const qint64 leftOut = file.linesLeftOut();
    file.close();
    ProgressBar1->setValue(0);
    // A line longer than any path names no file; say how many there were.
    if (leftOut == 0)
        showStatusBarIdle();
    else
        showStatusBarText(QStringLiteral("%1 line(s) longer than %2 bytes left out")
                              .arg(leftOut)
                              .arg(tunora::TextLineReader::kMaxPathBytes));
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
