#include "decks/M3uFile.h"

#include "platform/files/SaveFile.h"

namespace tunora {

namespace {
constexpr qint64 kChunk = 64 * 1024;
}

bool M3uFile::open(const QString &fileName)
{
    close();
    m_file.setFileName(fileName);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    m_size = m_file.size();
    return true;
}

void M3uFile::close()
{
    m_file.close();
    m_buffer.clear();
    m_pos = 0;
    m_size = 0;
    m_atEof = false;
}

// Appends the next chunk to the buffer; false at the end of the file or on a read error.
bool M3uFile::fill()
{
    if (m_atEof)
        return false;
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const qsizetype old = m_buffer.size();
    m_buffer.resize(old + kChunk);
    const qint64 got = m_file.read(m_buffer.data() + old, kChunk);
    if (got <= 0) {
        m_buffer.resize(old);
        m_atEof = true;
        return false;
    }
    m_buffer.resize(old + got);
    return true;
}

M3uFile::ReadStatus M3uFile::readLine(QString &line)
{
    if (!m_file.isOpen())
        return ReadStatus::Failed;
    qsizetype from = m_pos;
    for (;;) {
        const qsizetype cr = m_buffer.indexOf('\r', from);
        if (cr >= 0) {
            // A CR at the end of the buffer may be the first half of CR LF.
            if (cr + 1 == m_buffer.size() && !m_atEof) {
                const qsizetype offset = cr - m_pos;
                if (!fill() && m_file.error() != QFileDevice::NoError)
                    return ReadStatus::Failed;
                from = m_pos + offset;
                continue;
            }
            line = QString::fromUtf8(m_buffer.constData() + m_pos, cr - m_pos);
            m_pos = cr + 1;
            if (m_pos < m_buffer.size() && m_buffer.at(m_pos) == '\n')
                ++m_pos;
            return ReadStatus::Line;
        }
        const qsizetype scanned = m_buffer.size() - m_pos;
        if (!fill()) {
            if (m_file.error() != QFileDevice::NoError)
                return ReadStatus::Failed;
            if (m_pos >= m_buffer.size())
                return ReadStatus::End;
            // The last line has no line end.
            line = QString::fromUtf8(m_buffer.constData() + m_pos, m_buffer.size() - m_pos);
            m_pos = m_buffer.size();
            return ReadStatus::Line;
        }
        from = m_pos + scanned;
    }
}

QByteArray M3uFile::encode(const QStringList &paths)
{
    QByteArray bytes;
    for (const QString &path : paths) {
        bytes += path.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

bool M3uFile::save(const QString &fileName, const QStringList &paths, QString *errorText)
{
    // A line break inside a path would read back as two paths.
    for (const QString &path : paths) {
        if (path.contains(QLatin1Char('\r')) || path.contains(QLatin1Char('\n'))) {
            if (errorText)
                *errorText = QStringLiteral("The path \"%1\" holds a line break; a playlist "
                                            "holds each path on one line.")
                                 .arg(path);
            return false;
        }
    }
    return saveWholeFile(fileName, encode(paths), errorText);
}

} // namespace tunora
