#include "timing/TimingFile.h"

#include "platform/files/ListedPath.h"
#include "platform/files/SaveFile.h"
#include "platform/files/TextLineReader.h"

#include <QBuffer>
#include <QFileInfo>

QByteArray TimingFile::serialize(const QList<TimingEvent> &events)
{
    QString text;
    for (const TimingEvent &event : events)
        text += event.time + u';' + event.path + u';' + event.target + QStringLiteral("\r\n");
    return tunora::TextLineReader::fileStart(text) + text.toUtf8();
}

namespace {

// A path as long as the system takes, the time and the target.
constexpr qsizetype kMaxLineBytes = tunora::TextLineReader::kMaxPathBytes + 64;

QList<TimingEvent> readEvents(tunora::TextLineReader &reader, bool &failed)
{
    QList<TimingEvent> events;
    QString line;
    tunora::TextLineReader::Status status;
    while ((status = reader.readLine(line)) == tunora::TextLineReader::Status::Line) {
        const QStringList fields = line.split(u';');
        // A line without a path field (an empty line, no ";") is no event.
        if (fields.size() < 2)
            continue;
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
    bool failed = false;
    QList<TimingEvent> read = readEvents(reader, failed);
    if (failed) {
        error = QStringLiteral("the file could not be read to its end");
        return false;
    }
    const QString folder = QFileInfo(fileName).absolutePath();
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
    return tunora::saveWholeFile(fileName, serialize(events), &error);
}
