#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <utility>

// An HTTP/1.x answer read as its bytes arrive, within fixed limits: the status line and
// headers together may take `head` bytes, the body `body` bytes. A longer head is refused;
// a longer body is cut, and what fits is kept. Nothing grows beyond the limits whatever the
// peer sends. The body is taken only as it is (the request asks for no coding): an answer
// whose length is given twice differently, whose transfer coding is anything but chunked,
// or whose content is encoded (compressed) is refused as soon as its head is read.
class HttpAnswer
{
public:
    struct Limits
    {
        qsizetype head = 16 * 1024;
        qsizetype body = 8 * 1024;
    };
    enum class State
    {
        Head,
        Body,
        Done,
        Failed
    };
    enum class Fault
    {
        None,
        HeadTooLong,
        NotHttp,
        BadLength,
        EndedEarly,
        ConflictingLength,
        UnreadableCoding,
        UnaskedEncoding
    };

    HttpAnswer();
    explicit HttpAnswer(Limits limits);

    // Takes the next bytes of the connection; returns the state after them. Bytes after the
    // answer is done, or has failed, are ignored.
    State feed(QByteArrayView bytes);
    // The peer closed the connection: an answer whose body runs to the end of the
    // connection is whole now; one that still waits for bytes has failed.
    State finish();

    State state() const { return m_state; }
    Fault fault() const { return m_fault; }
    int status() const { return m_status; }
    // The first value of the header of this name (any letter case), without the blanks
    // around it; empty when there is none.
    QByteArray header(QByteArrayView name) const;
    // Every value of the headers of this name, lists split at their commas, blanks taken off
    // and empty items left out.
    QList<QByteArray> headerValues(QByteArrayView name) const;
    const QByteArray &body() const { return m_body; }
    // The body was longer than its limit: body() holds its start.
    bool bodyCut() const { return m_bodyCut; }

private:
    enum class Framing
    {
        ToClose,
        Length,
        Chunked
    };
    enum class ChunkStep
    {
        Size,
        Data,
        DataEnd,
        DataEndLineFeed
    };

    void fail(Fault fault);
    void parseHead();
    void readBody(QByteArrayView &bytes);
    void readChunked(QByteArrayView &bytes);
    void keep(QByteArrayView bytes);

    Limits m_limits;
    State m_state = State::Head;
    Fault m_fault = Fault::None;
    QByteArray m_head;
    int m_status = 0;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    Framing m_framing = Framing::ToClose;
    qint64 m_remaining = 0;
    ChunkStep m_chunkStep = ChunkStep::Size;
    QByteArray m_chunkLine;
    QByteArray m_body;
    bool m_bodyCut = false;
};
