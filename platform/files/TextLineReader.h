#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

class QIODevice;

namespace tunora {

// Reads the lines of a text file as other programs write them: CR, LF and CR LF each end a
// line (the last line needs none); a UTF-8 byte-order mark at the start is skipped; a line
// that is valid UTF-8 is read as such, any other line as Windows-1252. A line longer than
// the limit is left out and counted: no path can be that long, and the lines are read a
// piece at a time, so a file without line ends never has to fit in memory.
class TextLineReader
{
public:
    enum class Status
    {
        Line,
        End,
        Failed
    };

    // The longest path the system takes, in bytes.
    static constexpr qsizetype kMaxPathBytes = 4096;

    explicit TextLineReader(qsizetype maxLineBytes = kMaxPathBytes);
    TextLineReader(const TextLineReader &) = delete;
    TextLineReader &operator=(const TextLineReader &) = delete;

    // Opens a regular file only (see openRegularFile); false, with the reason in `error`,
    // for anything else.
    bool open(const QString &fileName, QString *error = nullptr);
    // Reads from a device the caller opened and keeps alive.
    void setDevice(QIODevice *device);
    void close();

    // Length in bytes of what is read, as it was when opened.
    qint64 size() const { return m_size; }
    Status readLine(QString &line);
    // The same line as its bytes, line end left out; they stay valid until the next read.
    Status readLineBytes(QByteArrayView &line);
    // Lines left out so far for being longer than the limit.
    qint64 linesLeftOut() const { return m_leftOut; }

    // One line's bytes as text: UTF-8 when they are valid UTF-8, else Windows-1252. A
    // byte-order mark that begins the line is part of it.
    static QString decode(QByteArrayView bytes);
    // What a UTF-8 text file whose first line is `firstLine` begins with: reading takes a
    // byte-order mark at the file's start for the encoding, so a first line that begins with
    // one gets a mark of the file's own before it and reads back whole.
    static QByteArray fileStart(const QString &firstLine);

private:
    void start(QIODevice *device);
    bool fill();

    qsizetype m_maxLineBytes;
    QFile m_file;
    QIODevice *m_device = nullptr;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_size = 0;
    qint64 m_leftOut = 0;
    bool m_atEnd = false;
    bool m_failed = false;
    // The last line ended with a CR at the end of the buffer: a LF that follows belongs to it.
    bool m_pendingLf = false;
    // Inside a line already known to be too long; its bytes are dropped as they come.
    bool m_discarding = false;
};

} // namespace tunora
