#include "timing/TimeFormat.h"

#include <QRegularExpression>

#include <cmath>

QString TimeFormat::amText(const QLocale &locale)
{
    const QString text = locale.amText();
    return text.isEmpty() ? QStringLiteral("AM") : text;
}

QString TimeFormat::pmText(const QLocale &locale)
{
    const QString text = locale.pmText();
    return text.isEmpty() ? QStringLiteral("PM") : text;
}

QString TimeFormat::format(QTime time, bool twentyFourHour, const QLocale &locale)
{
    if (!time.isValid())
        return QString();
    // Every part of a valid time has at most two digits; written out by hand, as a timing
    // file of thousands of events renders every time twice.
    QString text;
    text.reserve(16);
    auto two = [&text](int value) {
        text += QChar(u'0' + value / 10);
        text += QChar(u'0' + value % 10);
    };
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    two(twentyFourHour ? time.hour() : hour12);
    text += u':';
    two(time.minute());
    text += u':';
    two(time.second());
    if (!twentyFourHour)
        text += u' ' + (time.hour() < 12 ? amText(locale) : pmText(locale));
    return text;
}

std::optional<QTime> TimeFormat::parse(const QString &text, const QLocale &locale)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2}):(\\d{1,2})(?:\\s*(\\S.*?))?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    const int second = match.captured(3).toInt();
    const QString designator = match.captured(4);
    if (minute > 59 || second > 59)
        return std::nullopt;

    if (designator.isEmpty()) {
        if (hour > 23)
            return std::nullopt;
    } else {
        auto is = [&designator](const QString &word) {
            return designator.compare(word, Qt::CaseInsensitive) == 0;
        };
        const bool am = is(amText(locale)) || is(QStringLiteral("AM"));
        const bool pm = is(pmText(locale)) || is(QStringLiteral("PM"));
        if ((!am && !pm) || hour > 12)
            return std::nullopt;
        if (am)
            hour = hour == 12 ? 0 : hour;
        else
            hour = hour == 12 ? 12 : hour + 12;
    }
    return QTime(hour, minute, second);
}

QString TimeFormat::rerender(const QString &text, bool twentyFourHour, const QLocale &locale)
{
    const std::optional<QTime> time = parse(text, locale);
    return time ? format(*time, twentyFourHour, locale) : text;
}

int TimeFormat::preloadSeconds(double preload)
{
    if (!std::isfinite(preload))
        return 0;
    // Reducing before the cast keeps any double in range; a whole day changes no time of day.
    const double rounded = std::fmod(std::nearbyint(preload), double(SecondsPerDay));
    return static_cast<int>(rounded);
}

QString TimeFormat::dueText(QTime now, double preload, bool twentyFourHour, const QLocale &locale)
{
    const int nowSeconds = wholeSeconds(now).msecsSinceStartOfDay() / 1000;
    int due = (nowSeconds + preloadSeconds(preload)) % SecondsPerDay;
    if (due < 0)
        due += SecondsPerDay;
    return format(QTime(0, 0).addSecs(due), twentyFourHour, locale);
}

QTime TimeFormat::wholeSeconds(QTime time)
{
    return QTime(time.hour(), time.minute(), time.second());
}
