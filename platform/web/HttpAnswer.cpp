/*
 * Reads an HTTP/1.x answer from bytes fed in pieces of any size. feed() gathers the head until a
 * blank line ends it. parseHead() then takes the status and headers and picks how the body is
 * framed: no body, a fixed length, chunks, or the rest of the connection. Body bytes pass through
 * readBody() or readChunked() into keep(), which holds the body limit. finish() settles the answer
 * when the peer closes. m_remaining holds both the bytes a Content-Length still owes and those of
 * the current chunk.
 */
#include "platform/web/HttpAnswer.h"

#include <QtGlobal>

#include <algorithm>

namespace {

// A chunk-size line is a few hex digits; anything longer is not one.
constexpr qsizetype kLongestChunkLine = 1024;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "HTTP/1.1 200 OK" gives 200; anything that is not an HTTP/1.x status line gives 0.
int statusOf(QByteArrayView line)
{
    // The line must be at least "HTTP/1.x NNN" (12 bytes), and a reason may follow only after a
    // space: "HTTP/1.1 200 OK" has '1' at 7, a space at 8, "200" at 9 to 11 and a space at 12.
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !isDigit(line[7]) || line[8] != ' ' ||
        !isDigit(line[9]) || !isDigit(line[10]) || !isDigit(line[11]) ||
        (line.size() > 12 && line[12] != ' '))
        return 0;
    const int status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    // Codes 000 to 099 count as no status, so 0 always means the line was refused.
    return status >= 100 ? status : 0;
}

// A decimal or hexadecimal length of at most 15 digits (so it fits in 64 bits), or -1.
qint64 lengthOf(QByteArrayView text, int base)
{
    // Fifteen digits bound the value: 16^15 is 2^60 and 10^15 is far smaller, so the loop below
    // cannot overflow a qint64.
    if (text.isEmpty() || text.size() > 15)
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        int digit;
        if (isDigit(c))
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;
        value = value * base + digit;
    }
    return value;
}

} // namespace

HttpAnswer::HttpAnswer() : HttpAnswer(Limits()) {}

HttpAnswer::HttpAnswer(Limits limits) : m_limits(limits) {}

void HttpAnswer::fail(Fault fault)
{
    m_state = State::Failed;
    m_fault = fault;
}

HttpAnswer::State HttpAnswer::feed(QByteArrayView bytes)
{
    // One call may end the head and carry on into the body. After an interim 1xx answer the state
    // stays Head, so the leftover bytes are read as the next head.
    while (!bytes.isEmpty() && (m_state == State::Head || m_state == State::Body)) {
        if (m_state == State::Body) {
            readBody(bytes);
            continue;
        }
        // The end of the head lies after what was searched before, less the three bytes a
        // "\r\n\r\n" split by the last read may have left there.
        const qsizetype searchFrom = std::max<qsizetype>(0, m_head.size() - 3);
        // Only as much as the head limit leaves is taken; a head that reaches the limit without
        // its end fails below.
        const QByteArrayView taken =
            bytes.first(std::min(bytes.size(), m_limits.head - m_head.size()));
        m_head.append(taken);
        qsizetype end = m_head.indexOf("\r\n\r\n", searchFrom);
        qsizetype endLength = 4;
        const qsizetype bare = m_head.indexOf("\n\n", searchFrom);
        // Whichever terminator comes first ends the head, so "\r\n\n" is taken as a bare "\n\n".
        if (bare >= 0 && (end < 0 || bare < end)) {
            end = bare;
            endLength = 2;
        }
        if (end < 0) {
            bytes = bytes.sliced(taken.size());
            if (m_head.size() >= m_limits.head)
                fail(Fault::HeadTooLong);
            continue;
        }
        // Whatever of this read follows the head is the body's start.
        const qsizetype headEnd = end + endLength;
        // Example: m_head held 10 bytes and all 20 of this read were taken (30 in all), and the
        // head ends at 25; bytes is then sliced at 20 - 5 = 15, leaving the last 5 bytes as body.
        bytes = bytes.sliced(taken.size() - (m_head.size() - headEnd));
        m_head.truncate(headEnd);
        parseHead();
    }
    return m_state;
}

void HttpAnswer::parseHead()
{
    // Splitting at LF and dropping a trailing CR reads CR LF and bare LF lines alike.
    QList<QByteArray> lines = m_head.split('\n');
    // Cleared so that a head following an interim answer starts empty.
    m_head.clear();
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    m_status = statusOf(lines.value(0));
    if (m_status == 0) {
        fail(Fault::NotHttp);
        return;
    }
    // An interim answer ("100 Continue"): the real one follows.
    if (m_status < 200)
        return;
    m_headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        // Lines with no name before the colon, folded lines that begin with a blank, and the empty
        // closing lines are all skipped.
        if (colon <= 0 || line.front() == ' ' || line.front() == '\t')
            continue;
        m_headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }

    m_state = State::Body;
    // 204 and 304 never carry a body, whatever their headers say.
    if (m_status == 204 || m_status == 304) {
        m_state = State::Done;
        return;
    }
    for (const QByteArray &coding : headerValues("Content-Encoding")) {
        if (coding.toLower() != "identity") {
            fail(Fault::UnaskedEncoding);
            return;
        }
    }
    const QList<QByteArray> transferCodings = headerValues("Transfer-Encoding");
    if (!transferCodings.isEmpty()) {
        // Chunks are the one coding read here; any other (a compression, or no chunks at
        // all, which leaves the end to a closed connection) is refused.
        if (transferCodings.size() != 1 || transferCodings.front().toLower() != "chunked") {
            fail(Fault::UnreadableCoding);
            return;
        }
        m_framing = Framing::Chunked;
        m_chunkStep = ChunkStep::Size;
        return;
    }
    const QList<QByteArray> lengths = headerValues("Content-Length");
    if (lengths.isEmpty()) {
        // With no length given, the body runs until finish() is called.
        m_framing = Framing::ToClose;
        return;
    }
    // The first value is the reference: "10, 10" passes, "10, 12" is ConflictingLength, "ten" is
    // BadLength.
    m_remaining = lengthOf(lengths.front(), 10);
    for (const QByteArray &length : lengths) {
        const qint64 value = lengthOf(length, 10);
        if (value < 0) {
            fail(Fault::BadLength);
            return;
        }
        // Two lengths: which one frames the answer is anyone's guess.
        if (value != m_remaining) {
            fail(Fault::ConflictingLength);
            return;
        }
    }
    m_framing = Framing::Length;
    // A zero length is done at once; any later bytes are ignored.
    if (m_remaining == 0)
        m_state = State::Done;
}

void HttpAnswer::keep(QByteArrayView bytes)
{
    // Example: limit 8192, 8000 kept, 500 arrive: 192 are appended, the body is marked cut and the
    // answer is done, so the rest is never read.
    const qsizetype room = m_limits.body - m_body.size();
    if (bytes.size() <= room) {
        m_body.append(bytes);
        return;
    }
    m_body.append(bytes.first(room));
    m_bodyCut = true;
    m_state = State::Done;
}

void HttpAnswer::readBody(QByteArrayView &bytes)
{
    switch (m_framing) {
    case Framing::ToClose:
        keep(bytes);
        bytes = {};
        return;
    case Framing::Length: {
        // The minimum is taken in 64 bits because m_remaining may exceed qsizetype on 32-bit
        // builds.
        const qsizetype count = qsizetype(std::min<qint64>(bytes.size(), m_remaining));
        keep(bytes.first(count));
        bytes = bytes.sliced(count);
        m_remaining -= count;
        if (m_remaining == 0 && m_state == State::Body)
            m_state = State::Done;
        return;
    }
    case Framing::Chunked:
        readChunked(bytes);
        return;
    }
}

void HttpAnswer::readChunked(QByteArrayView &bytes)
{
    // The loop stops when the bytes run out or the state leaves Body: the last chunk, a fault, or
    // a cut body.
    while (!bytes.isEmpty() && m_state == State::Body) {
        switch (m_chunkStep) {
        case ChunkStep::Size: {
            // A size line may span reads; it gathers in m_chunkLine through its LF, within
            // kLongestChunkLine bytes.
            const qsizetype lineEnd = bytes.indexOf('\n');
            const qsizetype count = lineEnd < 0 ? bytes.size() : lineEnd + 1;
            if (m_chunkLine.size() + count > kLongestChunkLine) {
                fail(Fault::BadLength);
                return;
            }
            m_chunkLine.append(bytes.first(count));
            bytes = bytes.sliced(count);
            if (lineEnd < 0)
                return;
            // Extensions after ';' are dropped, and trimming removes the CR and blanks:
            // "1a;x=y\r\n" gives "1a", 26 bytes.
            const qsizetype extension = m_chunkLine.indexOf(';');
            const QByteArray digits =
                (extension < 0 ? m_chunkLine : m_chunkLine.left(extension)).trimmed();
            m_chunkLine.clear();
            m_remaining = lengthOf(digits, 16);
            if (m_remaining < 0) {
                fail(Fault::BadLength);
                return;
            }
            // The last chunk; its trailers are of no use here.
            if (m_remaining == 0) {
                m_state = State::Done;
                return;
            }
            m_chunkStep = ChunkStep::Data;
            break;
        }
        case ChunkStep::Data: {
            // A chunk's data may span reads; m_remaining carries what is still owed.
            const qsizetype count = qsizetype(std::min<qint64>(bytes.size(), m_remaining));
            keep(bytes.first(count));
            bytes = bytes.sliced(count);
            m_remaining -= count;
            if (m_remaining == 0)
                m_chunkStep = ChunkStep::DataEnd;
            break;
        }
        case ChunkStep::DataEnd:
        case ChunkStep::DataEndLineFeed:
            // A chunk's data ends with CR LF, or a bare LF; anything else, a second CR
            // among it, is no chunk.
            if (bytes.front() == '\n') {
                m_chunkStep = ChunkStep::Size;
            } else if (bytes.front() == '\r' && m_chunkStep == ChunkStep::DataEnd) {
                m_chunkStep = ChunkStep::DataEndLineFeed;
            } else {
                fail(Fault::BadLength);
                return;
            }
            bytes = bytes.sliced(1);
            break;
        }
    }
}

HttpAnswer::State HttpAnswer::finish()
{
    // A length or chunked body that is still open, or a head not yet ended, is EndedEarly; Done
    // and Failed stay as they are.
    if (m_state == State::Body && m_framing == Framing::ToClose)
        m_state = State::Done;
    else if (m_state == State::Head || m_state == State::Body)
        fail(Fault::EndedEarly);
    return m_state;
}

QByteArray HttpAnswer::header(QByteArrayView name) const
{
    // Unlike headerValues(), the first match's whole value is returned, commas included.
    for (const auto &[key, value] : m_headers)
        if (key.size() == name.size() && qstrnicmp(key.constData(), name.data(), key.size()) == 0)
            return value;
    return QByteArray();
}

QList<QByteArray> HttpAnswer::headerValues(QByteArrayView name) const
{
    QList<QByteArray> values;
    for (const auto &[key, value] : m_headers) {
        if (key.size() != name.size() || qstrnicmp(key.constData(), name.data(), key.size()) != 0)
            continue;
        // Repeated headers and comma lists come out as one list in order: "chunked, gzip" gives
        // two items.
        for (const QByteArray &item : value.split(',')) {
            const QByteArray trimmed = item.trimmed();
            if (!trimmed.isEmpty())
                values.append(trimmed);
        }
    }
    return values;
}
