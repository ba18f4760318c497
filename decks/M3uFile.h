#pragma once

#include "platform/files/TextLineReader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tunora {

// An M3U playlist as the deck windows keep it: UTF-8 text, one path per line.
// Reading takes files as other programs write them (see TextLineReader): every line comes
// back as written, "#" lines included, so the caller can count them; a line too long to be
// a path is left out and counted. A line that is not UTF-8 but names an existing file by its
// bytes keeps them (see listedName), else it is Windows-1252.
// Writing: every path followed by CR LF, nothing else; a name's kept bytes go back as the
// bytes they were, so the line names the same file.
class M3uFile
{
public:
    enum class ReadStatus
    {
        Line,
        End,
        Failed
    };

    M3uFile() = default;
    M3uFile(const M3uFile &) = delete;
    M3uFile &operator=(const M3uFile &) = delete;

    // Regular files only: a FIFO or a device is refused like a missing file.
    bool open(const QString &fileName);
    void close();
    // Length of the file in bytes, as it was when opened.
    qint64 size() const { return m_reader.size(); }
    ReadStatus readLine(QString &line);
    // Lines left out so far for being longer than any path.
    qint64 linesLeftOut() const { return m_reader.linesLeftOut(); }

    // Header and extended-information lines carry no path.
    static bool isComment(const QString &line) { return line.startsWith(QLatin1Char('#')); }

    static QByteArray encode(const QStringList &paths);
    // Replaces the file whole, or leaves it untouched when anything fails; errorText then
    // says why.
    static bool save(const QString &fileName, const QStringList &paths,
                     QString *errorText = nullptr);

private:
    TextLineReader m_reader;
    QString m_folder;
};

} // namespace tunora
