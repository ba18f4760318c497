/*
 * TimeFormat's static calls each build a TimeWords for the locale, and TimeWords does the work.
 * Rendering writes the digits straight into a preallocated string, and the designator follows in
 * 12-hour texts. Reading tries a fast reader for the plain shape first and falls back to a regular
 * expression. Both paths end in fromParts, which checks the ranges and turns a morning or
 * afternoon word into a 24-hour hour.
 */
#include "timing/TimeFormat.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

QString TimeFormat::amText(const QLocale &locale)
{
    const QString text = locale.amText();
    // A locale without a morning word still gets one, so every 12-hour text carries a designator
    // that parse can read back.
    return text.isEmpty() ? QStringLiteral("AM") : text;
}

QString TimeFormat::pmText(const QLocale &locale)
{
    const QString text = locale.pmText();
    return text.isEmpty() ? QStringLiteral("PM") : text;
}

QString TimeFormat::format(QTime time, bool twentyFourHour, const QLocale &locale)
{
    return TimeWords(locale).format(time, twentyFourHour);
}

std::optional<QTime> TimeFormat::parse(const QString &text, const QLocale &locale)
{
    return TimeWords(locale).parse(text);
}

QString TimeFormat::rerender(const QString &text, bool twentyFourHour, const QLocale &locale)
{
    const TimeWords words(locale);
    const std::optional<QTime> time = words.parse(text);
    // A text that does not parse is returned untouched, so a bad entry in the list survives a
    // change of pattern.
    return time ? words.format(*time, twentyFourHour) : text;
}

int TimeFormat::preloadSeconds(double preload)
{
    // NaN or infinity means no preload at all.
    if (!std::isfinite(preload))
        return 0;
    // Reducing before the cast keeps any double in range; a whole day changes no time of day.
    const double rounded = std::fmod(std::nearbyint(preload), double(SecondsPerDay));
    // Example: 90000.4 rounds to 90000, and fmod gives 3600. fmod keeps the sign, so -3600.5 gives
    // -3600, and the result always lies strictly between -86400 and 86400.
    return static_cast<int>(rounded);
}

QString TimeFormat::dueText(QTime now, double preload, bool twentyFourHour, const QLocale &locale)
{
    const int nowSeconds = wholeSeconds(now).msecsSinceStartOfDay() / 1000;
    // Example: 23:59:50 (86390) plus 20 gives 86410 % 86400 = 10, which is 00:00:10. At 00:00:05
    // with -10, the result is -5, and adding a day gives 86395, which is 23:59:55.
    int due = (nowSeconds + preloadSeconds(preload)) % SecondsPerDay;
    if (due < 0)
        due += SecondsPerDay;
    return format(QTime(0, 0).addSecs(due), twentyFourHour, locale);
}

QTime TimeFormat::wholeSeconds(QTime time)
{
    return QTime(time.hour(), time.minute(), time.second());
}

TimeWords::TimeWords(const QLocale &locale)
    : m_am(TimeFormat::amText(locale)), m_pm(TimeFormat::pmText(locale))
{
}

void TimeWords::writeDigits(QChar *out, QTime time, bool twentyFourHour)
{
    // From the second of the day: the time's own accessors each check it anew.
    const int second = time.msecsSinceStartOfDay() / 1000;
    // Example: 13:05:09 is second 47109, hour 13, minute 47109 / 60 % 60 = 5, second 9.
    const int hour = second / 3600;
    auto two = [&out](int value) {
        *out++ = QChar(u'0' + value / 10);
        *out++ = QChar(u'0' + value % 10);
    };
    // Midnight and noon both read 12 on a 12-hour clock, and 13 reads 1.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    two(twentyFourHour ? hour : hour12);
    *out++ = u':';
    two(second / 60 % 60);
    *out++ = u':';
    two(second % 60);
}

QString TimeWords::format(QTime time, bool twentyFourHour) const
{
    if (!time.isValid())
        return QString();
    // Written straight into the text, as a timing file of thousands of events renders every
    // time twice.
    if (twentyFourHour) {
        // Exactly eight characters, "hh:mm:ss", with no designator.
        QString text(8, Qt::Uninitialized);
        writeDigits(text.data(), time, true);
        return text;
    }
    const QString &word = designator(time);
    // Eight digits and colons, a space, then the word. For "01:05:00 PM" that is 9 + 2 = 11
    // characters.
    QString text(9 + word.size(), Qt::Uninitialized);
    writeDigits(text.data(), time, false);
    text[8] = u' ';
    std::copy(word.cbegin(), word.cend(), text.data() + 9);
    return text;
}

bool TimeWords::isFormatted(QStringView text, QTime time, bool twentyFourHour) const
{
    if (!time.isValid())
        return text.isEmpty();
    const QString *word = twentyFourHour ? nullptr : &designator(time);
    // The length is checked first, so the eight-character compare below stays inside the text.
    if (text.size() != (word ? 9 + word->size() : 8))
        return false;
    QChar digits[8];
    writeDigits(digits, time, twentyFourHour);
    if (!std::equal(digits, digits + 8, text.begin()))
        return false;
    // In 12-hour form, a space and the exact designator must follow the digits.
    return !word || (text[8] == u' ' && text.sliced(9) == *word);
}

namespace {

// One or two ASCII digits at `at`; -1 when there are none.
int twoDigits(QStringView text, qsizetype &at)
{
    auto digit = [&text](qsizetype i) {
        return i < text.size() && text[i] >= u'0' && text[i] <= u'9' ? text[i].unicode() - u'0'
                                                                     : -1;
    };
    const int first = digit(at);
    if (first < 0)
        return -1;
    const int second = digit(at + 1);
    // Advances past one digit or two, so "7:05:00" reads hour 7 and moves on to the colon.
    at += second < 0 ? 1 : 2;
    return second < 0 ? first : first * 10 + second;
}

// The plain shapes "h:m:s" and "h:m:s WORD" with ASCII digits and a designator of printable
// ASCII without blanks, as the list and every timing file write them. Reads the parts and
// the designator; false for any other text, which the full pattern decides.
bool plainParts(QStringView text, int &hour, int &minute, int &second, QStringView &designator)
{
    qsizetype at = 0;
    // Pointers let one loop fill hour, minute and second in turn, with a colon required before the
    // second and third parts.
    int *parts[] = {&hour, &minute, &second};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != u':')
                return false;
            ++at;
        }
        *parts[i] = twoDigits(text, at);
        if (*parts[i] < 0)
            return false;
    }
    if (at == text.size()) {
        designator = QStringView();
        return true;
    }
    // A lone trailing space, or any other character after the seconds, is left to the full
    // pattern.
    if (text[at] != u' ' || at + 1 == text.size())
        return false;
    designator = text.sliced(at + 1);
    // Any blank, control or non-ASCII character in the word sends the text to the full pattern.
    for (QChar c : designator)
        if (c.unicode() <= u' ' || c.unicode() > u'~')
            return false;
    return true;
}

} // namespace

std::optional<QTime> TimeWords::parse(const QString &text) const
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    QStringView designator;
    // Example: "01:05:00 PM" takes this path with hour 1, minute 5, second 0 and designator "PM".
    if (plainParts(text, hour, minute, second, designator))
        return fromParts(hour, minute, second, designator);

    // Allows blanks around the time and before the word, and any word starting with a non-blank.
    // The lazy group keeps trailing blanks out of the word. Each part still has at most two
    // digits.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2}):(\\d{1,2})(?:\\s*(\\S.*?))?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Group 4 is empty when no word follows, which takes the 24-hour branch.
    return fromParts(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt(), match.capturedView(4));
}

std::optional<QTime> TimeWords::fromParts(int hour, int minute, int second,
                                          QStringView designator) const
{
    // The parts come from digits only, so only the upper bounds need checking.
    if (minute > 59 || second > 59)
        return std::nullopt;

    if (designator.isEmpty()) {
        if (hour > 23)
            return std::nullopt;
    } else {
        auto is = [&designator](QStringView word) {
            return designator.compare(word, Qt::CaseInsensitive) == 0;
        };
        // The locale's words and the English ones are accepted in any letter case. If a word
        // matches both, it is taken as morning.
        const bool am = is(m_am) || is(u"AM");
        const bool pm = is(m_pm) || is(u"PM");
        // A designator with an hour above 12, such as "13:00:00 PM", is no time of day.
        if ((!am && !pm) || hour > 12)
            return std::nullopt;
        // Examples: 12 AM becomes 0, 12 PM stays 12, and 1 PM becomes 13.
        if (am)
            hour = hour == 12 ? 0 : hour;
        else
            hour = hour == 12 ? 12 : hour + 12;
    }
    return QTime(hour, minute, second);
}
