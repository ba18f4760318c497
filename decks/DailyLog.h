#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace tunora {

// The daily play log of a deck window: one file per day named folder + yyyyMMdd + ".log",
// one CR LF line per entry, appended, in UTF-8 but for the bytes a file name keeps that are
// not UTF-8 (see LocalFileName), written as they are on disk. Name and line come from one reading
// of the clock, which the caller makes (the windows read theirs from Forms).
class DailyLog
{
public:
    static QString fileName(const QString &folder, const QDateTime &when);
    // Date and time as the locale writes them by default: short date, blank, time with
    // seconds; at exactly midnight the date alone.
    static QString dateTimeText(const QDateTime &when);
    // Activation 1 is "LOG START", 2 "LOG END", anything else error text and then the line,
    // with every CR and LF in them written as U+240D and U+240A so the entry stays one line.
    static QString lineText(const QDateTime &when, int16_t activation, const QString &error,
                            const QString &line);
    // Appends one line for the instant, whole or not at all; false, with the reason in
    // `why` when given, when the file could not be opened or written (a missing folder is
    // not created; a full disk leaves the file as it was).
    static bool append(const QString &folder, const QDateTime &when, int16_t activation,
                       const QString &error, const QString &line, QString *why = nullptr);

    // The program's folder when it is writable, else the user's data folder for the
    // program; always ends with "/".
    static QString defaultFolder();
    static QString defaultFolder(const QString &programFolder);
};

} // namespace tunora
