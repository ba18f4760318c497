#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tunora::test {

// What a desktop does with a desktop entry's Exec line when it opens one file, following
// the freedesktop Desktop Entry standard strictly: string escapes first (\s \n \t \r \\, any other
// escape is an error, as GLib's key-file reader treats it), then the quoting rules, then the
// field codes (%% and a %f standing alone; anything else is an error). Characters the
// standard reserves are an error outside quotes. Written independently of the code
// that writes entries, so the two check each other.
class DesktopExec
{
public:
    // The Exec value of the [Desktop Entry] group, still escaped; nothing when absent.
    static std::optional<QString> execValue(const QByteArray &entry)
    {
        bool inEntry = false;
        for (const QByteArray &raw : entry.split('\n')) {
            const QString line = QString::fromUtf8(raw);
            if (line.startsWith(QLatin1Char('['))) {
                inEntry = line == QStringLiteral("[Desktop Entry]");
                continue;
            }
            if (inEntry && line.startsWith(QStringLiteral("Exec=")))
                return line.mid(5);
        }
        return std::nullopt;
    }

    static std::optional<QString> unescapeString(const QString &value)
    {
        QString out;
        for (qsizetype i = 0; i < value.size(); ++i) {
            const QChar c = value.at(i);
            if (c != QLatin1Char('\\')) {
                out += c;
                continue;
            }
            if (++i == value.size())
                return std::nullopt;
            switch (value.at(i).unicode()) {
            case 's':
                out += QLatin1Char(' ');
                break;
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            case '\\':
                out += QLatin1Char('\\');
                break;
            default:
                return std::nullopt;
            }
        }
        return out;
    }

    // The program's argument vector when the desktop opens filePath; nothing when the
    // Exec value breaks a rule.
    static std::optional<QStringList> expand(const QString &escapedExec, const QString &filePath)
    {
        const std::optional<QString> exec = unescapeString(escapedExec);
        if (!exec)
            return std::nullopt;
        static const QString reserved = QStringLiteral("\"'\\><~|&;$*?#()`");
        QStringList args;
        QString current;
        bool inArgument = false;
        bool fieldCode = false; // current argument is %f
        bool fileUsed = false;
        for (qsizetype i = 0; i < exec->size(); ++i) {
            const QChar c = exec->at(i);
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
                if (inArgument)
                    args.append(fieldCode ? filePath : current);
                current.clear();
                inArgument = fieldCode = false;
                continue;
            }
            if (fieldCode)
                return std::nullopt; // %f must stand alone
            if (c == QLatin1Char('"')) {
                inArgument = true;
                for (++i;; ++i) {
                    if (i >= exec->size())
                        return std::nullopt; // unterminated quote
                    const QChar q = exec->at(i);
                    if (q == QLatin1Char('"'))
                        break;
                    if (q == QLatin1Char('\\')) {
                        if (++i >= exec->size())
                            return std::nullopt;
                        const QChar e = exec->at(i);
                        if (!QStringLiteral("\"`$\\").contains(e))
                            return std::nullopt;
                        current += e;
                    } else if (q == QLatin1Char('%')) {
                        if (++i >= exec->size() || exec->at(i) != QLatin1Char('%'))
                            return std::nullopt; // field codes never inside quotes
                        current += QLatin1Char('%');
                    } else {
                        current += q;
                    }
                }
                continue;
            }
            if (reserved.contains(c))
                return std::nullopt;
            if (c == QLatin1Char('%')) {
                if (++i >= exec->size())
                    return std::nullopt;
                const QChar code = exec->at(i);
                if (code == QLatin1Char('%')) {
                    current += QLatin1Char('%');
                } else if (code == QLatin1Char('f') && !inArgument && !fileUsed) {
                    fieldCode = fileUsed = true;
                } else {
                    return std::nullopt;
                }
                inArgument = true;
                continue;
            }
            current += c;
            inArgument = true;
        }
        if (inArgument)
            args.append(fieldCode ? filePath : current);
        return args;
    }
};

} // namespace tunora::test
