#include "timing/TimingFile.h"

#include "platform/files/FileSave.h"
#include "platform/files/ListedPath.h"
#include "platform/files/LocalFileName.h"
#include "platform/files/TextLineReader.h"

#include <QBuffer>
#include <QFileInfo>

QByteArray TimingFile::serialize(const QList<TimingEvent> &events)
{
    QString text;
    for (const TimingEvent &event : events)
        text += event.time + u';' + event.path + u';' + event.target + QStringLiteral("\r\n");
    // A path's kept bytes (a name that is not UTF-8) go back as they were.
    return tunora::TextLineReader::fileStart(text) + tunora::localFileName(text);
}

namespace {

// A path as long as the system takes, the time and the target.
constexpr qsizetype kMaxLineBytes = tunora::TextLineReader::kMaxPathBytes + 64;

// `folder`, for a file on disk: a line that is not UTF-8 whose path field names a file there
// by its bytes keeps them (see listedName); the rest of the line reads as before.
QList<TimingEvent> readEvents(tunora::TextLineReader &reader, bool &failed,
                              const QString *folder = nullptr)
{
    QList<TimingEvent> events;
    QByteArrayView bytes;
    tunora::TextLineReader::Status status;
    while ((status = reader.readLineBytes(bytes)) == tunora::TextLineReader::Status::Line) {
        QStringList fields = tunora::TextLineReader::decode(bytes).split(u';');
        // A line without a path field (an empty line, no ";") is no event.
        if (fields.size() < 2)
            continue;
        if (folder && !bytes.isValidUtf8()) {
            const qsizetype first = bytes.indexOf(';');
            const qsizetype second = bytes.indexOf(';', first + 1);
            const QByteArrayView path =
                bytes.sliced(first + 1, (second < 0 ? bytes.size() : second) - first - 1);
            const QString kept = tunora::listedName(path, *folder);
            if (tunora::hasEscapedBytes(kept))
                fields[1] = kept;
        }
        events.append(
            {fields[0], fields[1], fields.size() >= 3 ? fields[2] : QStringLiteral("Ads")});
    }
    failed = status == tunora::TextLineReader::Status::Failed;
    return events;
}

} // namespace

QList<TimingEvent> TimingFile::parse(const QByteArray &data, qint64 *linesLeftOut)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    tunora::TextLineReader reader(kMaxLineBytes);
    reader.setDevice(&buffer);
    bool failed = false;
    QList<TimingEvent> events = readEvents(reader, failed);
    if (linesLeftOut)
        *linesLeftOut = reader.linesLeftOut();
    return events;
}

bool TimingFile::read(const QString &fileName, QList<TimingEvent> &events, QString &error,
                      qint64 *linesLeftOut)
{
    tunora::TextLineReader reader(kMaxLineBytes);
    if (!reader.open(fileName, &error))
        return false;
    const QString folder = QFileInfo(fileName).absolutePath();
    bool failed = false;
    QList<TimingEvent> read = readEvents(reader, failed, &folder);
    if (failed) {
        error = QStringLiteral("the file could not be read to its end");
        return false;
    }
    for (TimingEvent &event : read)
        event.path = tunora::listedPath(event.path, folder);
    if (linesLeftOut)
        *linesLeftOut = reader.linesLeftOut();
    events = std::move(read);
    return true;
}

bool TimingFile::write(const QString &fileName, const QList<TimingEvent> &events, QString &error)
{
    // A line break inside a field would read back as two lines.
    for (const TimingEvent &event : events) {
        for (const QString &field : {event.time, event.path, event.target}) {
            if (field.contains(u'\r') || field.contains(u'\n')) {
                error = QStringLiteral("\"%1\" holds a line break; a timing file holds each "
                                       "event on one line.")
                            .arg(field);
                return false;
            }
        }
    }
    return tunora::saveWholeFile(tunora::localFileName(fileName), serialize(events), &error);
}
