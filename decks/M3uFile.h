#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace tunora {

// An M3U playlist as the deck windows keep it: UTF-8 text, one path per line.
// Reading: a line ends at CR or CR LF (a lone LF belongs to the line); every line comes
// back exactly as written, "#" lines included, so the caller can count them.
// Writing: every path followed by CR LF, nothing else.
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

    bool open(const QString &fileName);
    void close();
    // Length of the file in bytes, as it was when opened.
    qint64 size() const { return m_size; }
    ReadStatus readLine(QString &line);

    // Header and extended-information lines carry no path.
    static bool isComment(const QString &line) { return line.startsWith(QLatin1Char('#')); }

    static QByteArray encode(const QStringList &paths);
    // Replaces the file whole, or leaves it untouched when anything fails; errorText then
    // says why.
    static bool save(const QString &fileName, const QStringList &paths,
                     QString *errorText = nullptr);

private:
    bool fill();

    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_size = 0;
    bool m_atEof = false;
};

} // namespace tunora
