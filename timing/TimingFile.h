#pragma once

#include "timing/TimingEvent.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The timing file: one event per line, "time;path;target", lines ended by CR LF, text in the
// locale's encoding. A line of two fields targets "Ads".
class TimingFile
{
public:
    static QByteArray serialize(const QList<TimingEvent> &events);
    static QList<TimingEvent> parse(const QByteArray &data);

    // Reads the whole file; on failure `events` is left alone and `error` says why.
    static bool read(const QString &fileName, QList<TimingEvent> &events, QString &error);
    // Writes through a temporary file, so a failed write leaves the old file intact.
    static bool write(const QString &fileName, const QList<TimingEvent> &events, QString &error);
};
