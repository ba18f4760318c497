#include "timing/TimingFile.h"

#include "platform/files/SaveFile.h"

#include <QFile>

QByteArray TimingFile::serialize(const QList<TimingEvent> &events)
{
    QString text;
    for (const TimingEvent &event : events)
        text += event.time + u';' + event.path + u';' + event.target + QStringLiteral("\r\n");
    return text.toUtf8();
}

QList<TimingEvent> TimingFile::parse(const QByteArray &data)
{
    const QString text = QString::fromLocal8Bit(data);
    QList<TimingEvent> events;
    qsizetype start = 0;
    while (start < text.size()) {
        // A line ends at CR; a LF right after it belongs to the same line end. A bare LF is
        // part of the line.
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r')
            ++end;
        const QString line = text.mid(start, end - start);
        start = end;
        if (start < text.size() && text[start] == u'\r')
            ++start;
        if (start < text.size() && text[start] == u'\n')
            ++start;

        const QStringList fields = line.split(u';');
        // A line without a path field (an empty line, no ";") is no event.
        if (fields.size() < 2)
            continue;
        events.append(
            {fields[0], fields[1], fields.size() >= 3 ? fields[2] : QStringLiteral("Ads")});
    }
    return events;
}

bool TimingFile::read(const QString &fileName, QList<TimingEvent> &events, QString &error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    events = parse(data);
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
