#include "platform/files/TextLineReader.h"

#include "platform/ansi/Ansi.h"
#include "platform/files/RegularFile.h"

#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace tunora {

namespace {
constexpr qint64 kChunk = 64 * 1024;
}

TextLineReader::TextLineReader(qsizetype maxLineBytes) : m_maxLineBytes(maxLineBytes) {}

bool TextLineReader::open(const QString &fileName, QString *error)
{
    close();
    if (!openRegularFile(m_file, fileName, error))
        return false;
    start(&m_file);
    return true;
}

void TextLineReader::setDevice(QIODevice *device)
{
    close();
    start(device);
}

void TextLineReader::start(QIODevice *device)
{
    m_device = device;
    m_size = device ? device->size() : 0;
    // A byte-order mark says the file is UTF-8; it is no part of the first line.
    while (m_buffer.size() < 3 && fill()) {
    }
    if (m_buffer.startsWith("\xef\xbb\xbf"))
        m_pos = 3;
}

void TextLineReader::close()
{
    m_file.close();
    m_device = nullptr;
    m_buffer.clear();
    m_pos = 0;
    m_size = 0;
    m_leftOut = 0;
    m_atEnd = false;
    m_failed = false;
    m_pendingLf = false;
    m_discarding = false;
}

// Drops what was read, appends the next piece of the file; false at its end or on an error.
bool TextLineReader::fill()
{
    if (m_atEnd || !m_device)
        return false;
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    // A file's piece is what it has left, up to a chunk: a short file takes no more memory
    // than its length. One byte more shows its end, or bytes written since it was opened.
    qint64 want = kChunk;
    if (!m_device->isSequential())
        want = std::clamp<qint64>(m_device->bytesAvailable() + 1, 1, kChunk);
    const qsizetype old = m_buffer.size();
    m_buffer.resize(old + want);
    const qint64 got = m_device->read(m_buffer.data() + old, want);
    m_buffer.resize(old + std::max<qint64>(got, 0));
    if (got <= 0) {
        m_atEnd = true;
        m_failed = got < 0;
        return false;
    }
    return true;
}

TextLineReader::Status TextLineReader::readLine(QString &line)
{
    QByteArrayView bytes;
    const Status status = readLineBytes(bytes);
    if (status == Status::Line)
        line = decode(bytes);
    return status;
}

TextLineReader::Status TextLineReader::readLineBytes(QByteArrayView &line)
{
    if (!m_device || m_failed)
        return Status::Failed;
    qsizetype from = m_pos;
    for (;;) {
        if (m_pendingLf && m_pos < m_buffer.size()) {
            if (m_buffer.at(m_pos) == '\n')
                ++m_pos;
            m_pendingLf = false;
            from = m_pos;
        }
        const char *data = m_buffer.constData();
        qsizetype end = from;
        while (end < m_buffer.size() && data[end] != '\r' && data[end] != '\n')
            ++end;
        if (end < m_buffer.size()) {
            const QByteArrayView bytes(data + m_pos, end - m_pos);
            const bool tooLong = m_discarding || bytes.size() > m_maxLineBytes;
            m_pos = end + 1;
            if (data[end] == '\r') {
                if (m_pos < m_buffer.size()) {
                    if (data[m_pos] == '\n')
                        ++m_pos;
                } else {
                    m_pendingLf = true;
                }
            }
            if (tooLong) {
                ++m_leftOut;
                m_discarding = false;
                from = m_pos;
                continue;
            }
            line = bytes;
            return Status::Line;
        }
        // No line end yet. A line already past the limit is dropped as it comes.
        if (m_buffer.size() - m_pos > m_maxLineBytes) {
            m_discarding = true;
            m_buffer.clear();
            m_pos = 0;
        }
        const qsizetype scanned = m_buffer.size() - m_pos;
        if (!fill()) {
            if (m_failed)
                return Status::Failed;
            if (m_discarding) {
                ++m_leftOut;
                m_discarding = false;
                m_buffer.clear();
                m_pos = 0;
                return Status::End;
            }
            if (m_pos >= m_buffer.size())
                return Status::End;
            // The last line has no line end.
            const QByteArrayView bytes(m_buffer.constData() + m_pos, m_buffer.size() - m_pos);
            m_pos = m_buffer.size();
            if (bytes.size() > m_maxLineBytes) {
                ++m_leftOut;
                return Status::End;
            }
            line = bytes;
            return Status::Line;
        }
        from = m_pos + scanned;
    }
}

QString TextLineReader::decode(QByteArrayView bytes)
{
    if (bytes.isValidUtf8()) {
        // QString::fromUtf8 drops a mark at the start, which would take it from the path.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return utf8(bytes);
    }
    return ansiToString(bytes);
}

QByteArray TextLineReader::fileStart(const QString &firstLine)
{
    return firstLine.startsWith(QChar(0xfeff)) ? QByteArray("\xef\xbb\xbf") : QByteArray();
}

} // namespace tunora
