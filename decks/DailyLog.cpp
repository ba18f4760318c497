#include "decks/DailyLog.h"

#include "platform/files/FileSave.h"
#include "platform/files/LocalFileName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

namespace tunora {

namespace {

// The locale's long time format without its time-zone part, which the log has no use for.
QString timeFormatWithoutZone(const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
        } else if (!quoted && c == QLatin1Char('t')) {
            while (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('t'))
                ++i;
        } else {
            out += c;
        }
    }
    return out.simplified();
}

// A file name may hold line breaks (the command line and a drop can give one); the entry
// stays one line, each CR and LF shown as its control picture.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QChar(0x240D));
    text.replace(QLatin1Char('\n'), QChar(0x240A));
    return text;
}

bool isWritableFolder(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QString DailyLog::fileName(const QString &folder, const QDateTime &when)
{
    return folder + when.date().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

QString DailyLog::dateTimeText(const QDateTime &when)
{
    const QLocale locale;
    const QString date = locale.toString(when.date(), QLocale::ShortFormat);
    const QTime time = when.time();
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return date;
    return date + QLatin1Char(' ') + locale.toString(time, timeFormatWithoutZone(locale));
}

QString DailyLog::lineText(const QDateTime &when, int16_t activation, const QString &error,
                           const QString &line)
{
    QString text = dateTimeText(when) + QStringLiteral(" ; ");
    if (activation == 1)
        text += QStringLiteral("LOG START");
    else if (activation == 2)
        text += QStringLiteral("LOG END");
    else
        text += oneLine(error + line);
    return text;
}

bool DailyLog::append(const QString &folder, const QDateTime &when, int16_t activation,
                      const QString &error, const QString &line, QString *why)
{
    // UTF-8, but a file name's kept bytes are written as they were, so the entry names the
    // file on disk.
    const QByteArray bytes =
        localFileName(lineText(when, activation, error, line) + QStringLiteral("\r\n"));
    // Half a line left by a full disk would run into the next entry.
    return appendWhole(localFileName(fileName(folder, when)), bytes, why);
}

QString DailyLog::defaultFolder()
{
    return defaultFolder(QCoreApplication::applicationDirPath());
}

QString DailyLog::defaultFolder(const QString &programFolder)
{
    if (!programFolder.isEmpty() && isWritableFolder(programFolder))
        return withSlash(programFolder);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return withSlash(data);
}

} // namespace tunora
