#pragma once

#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>

// Times of day as the timing window shows them: "HH:mm:ss" when the format caption is exactly
// "24hs", otherwise "hh:mm:ss" followed by the locale's morning or afternoon word.
class TimeFormat
{
public:
    static constexpr int SecondsPerDay = 24 * 60 * 60;

    static bool is24Hour(const QString &formatCaption) { return formatCaption == u"24hs"; }

    static QString format(QTime time, bool twentyFourHour, const QLocale &locale = QLocale());

    // Reads "H:mm:ss" (24-hour) or "h:mm:ss <AM/PM>" with the locale's words or the English
    // ones, in any letter case. Anything else is not a time of day.
    static std::optional<QTime> parse(const QString &text, const QLocale &locale = QLocale());

    // The text re-rendered in the given pattern; a text that is no time of day stays as it is.
    static QString rerender(const QString &text, bool twentyFourHour,
                            const QLocale &locale = QLocale());

    // The preload rounded to whole seconds, halves to the even neighbour, reduced to one day.
    static int preloadSeconds(double preload);

    // The time text that is due at `now` (whole seconds): now plus the rounded preload,
    // wrapping at midnight, in the given pattern.
    static QString dueText(QTime now, double preload, bool twentyFourHour,
                           const QLocale &locale = QLocale());

    // The time of day as it reads on the clock: whole seconds only.
    static QTime wholeSeconds(QTime time);

    static QString amText(const QLocale &locale);
    static QString pmText(const QLocale &locale);
};

// The same rendering and reading with the locale's morning and afternoon words looked up once,
// for a whole list of times.
class TimeWords
{
public:
    explicit TimeWords(const QLocale &locale = QLocale());

    QString format(QTime time, bool twentyFourHour) const;
    // True when the text is the time exactly as format() renders it.
    bool isFormatted(QStringView text, QTime time, bool twentyFourHour) const;
    std::optional<QTime> parse(const QString &text) const;

private:
    const QString &designator(QTime time) const
    {
        return time.msecsSinceStartOfDay() < 12 * 3600 * 1000 ? m_am : m_pm;
    }
    // The digits of the pattern, "hh:mm:ss" or "HH:mm:ss".
    static void writeDigits(QChar *out, QTime time, bool twentyFourHour);
    std::optional<QTime> fromParts(int hour, int minute, int second, QStringView designator) const;

    QString m_am;
    QString m_pm;
};
