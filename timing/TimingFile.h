#pragma once

#include "timing/TimingEvent.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The timing file: one event per line, "time;path;target", written as UTF-8 with CR LF line
// ends. Read as other programs write it (see TextLineReader): CR, LF or CR LF end a line,
// a line that is not UTF-8 is Windows-1252, but for a path that names a file on disk by its
// bytes (see listedName), which keeps them and is written back as they were. A line of two
// fields targets "Ads"; a line too long to hold a path is left out and counted.
class TimingFile
{
public:
    static QByteArray serialize(const QList<TimingEvent> &events);
    static QList<TimingEvent> parse(const QByteArray &data, qint64 *linesLeftOut = nullptr);

    // Reads the whole file (a regular file only); on failure `events` is left alone and
    // `error` says why. A relative path is taken against the file's own folder.
    static bool read(const QString &fileName, QList<TimingEvent> &events, QString &error,
                     qint64 *linesLeftOut = nullptr);
    // Writes through a temporary file, so a failed write leaves the old file intact.
    static bool write(const QString &fileName, const QList<TimingEvent> &events, QString &error);
};
