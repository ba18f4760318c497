// The now-playing answer, from the bytes on the wire to the text on the screen. Any bytes as
// a whole answer keep within the reading limits; a body sent with any framing, split anywhere,
// reads back as sent (up to its limit); the text shown is clean, never longer than the body,
// and reads back as itself; and the answer area lays it out and paints it.
#include "FuzzTarget.h"

#include "platform/web/AnswerText.h"
#include "platform/web/HttpAnswer.h"
#include "tools/AnswerBrowser.h"

#include <QApplication>
#include <QImage>

namespace {

constexpr HttpAnswer::Limits kLimits{512, 2048};

const char *const kTypes[] = {"text/html; charset=utf-8", "text/plain", "",
                              "text/plain; charset=ISO-8859-1", "text/html"};

// Feeds `bytes` in pieces of `piece` bytes, then the end of the connection.
HttpAnswer readAnswer(QByteArrayView bytes, qsizetype piece)
{
    HttpAnswer answer(kLimits);
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        answer.feed(bytes.sliced(at, std::min(piece, bytes.size() - at)));
    answer.finish();
    return answer;
}

QByteArray framed(const QByteArray &body, int framing, qsizetype chunk, const char *type)
{
    QByteArray head = QByteArray("HTTP/1.1 200 OK\r\nContent-Type: ") + type + "\r\n";
    switch (framing) {
    case 0:
        return head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    case 1: {
        QByteArray out = head + "Transfer-Encoding: chunked\r\n\r\n";
        for (qsizetype at = 0; at < body.size(); at += chunk) {
            const QByteArray part = body.mid(at, chunk);
            out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
        }
        return out + "0\r\n\r\n";
    }
    default:
        return head + "\r\n" + body;
    }
}

QByteArray asHtml(const QString &text)
{
    QString html = text.toHtmlEscaped();
    html.replace(u'\n', QStringLiteral("<br>"));
    return html.toUtf8();
}

// Made once and kept to the end of the process: the answer area is a widget.
QApplication &application()
{
    static int argc = 1;
    static char name[] = "fuzz_answer";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Fallback fonts are looked up for every script the inputs hold; that is no news.
        qputenv("QT_LOGGING_RULES",
                "qt.text.font.match=false;qt.text.font.db=false;qt.qpa.fonts=false");
        return new QApplication(argc, argv);
    }();
    return *app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    application();
    // The first byte: how the bytes are split, the framing of the body, its type.
    const qsizetype piece = (data[0] & 7) + 1;
    const int framing = (data[0] >> 3) % 3;
    const char *type = kTypes[(data[0] >> 5) % std::size(kTypes)];
    const QByteArray input(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);

    // Any bytes as the whole answer.
    const HttpAnswer raw = readAnswer(input, piece);
    FUZZ_CHECK(raw.body().size() <= kLimits.body);
    FUZZ_CHECK(raw.state() == HttpAnswer::State::Done || raw.state() == HttpAnswer::State::Failed);
    FUZZ_CHECK((raw.state() == HttpAnswer::State::Failed) ==
               (raw.fault() != HttpAnswer::Fault::None));

    // The bytes as a body, framed as a server frames it.
    const HttpAnswer answer = readAnswer(framed(input, framing, piece * 7, type), piece);
    FUZZ_CHECK(answer.state() == HttpAnswer::State::Done);
    FUZZ_CHECK(answer.status() == 200);
    FUZZ_CHECK(answer.body() == input.left(kLimits.body));
    FUZZ_CHECK(answer.bodyCut() == (input.size() > kLimits.body));
    FUZZ_CHECK(answer.header("content-type") == QByteArray(type));

    const QString text = tunora::answerText(answer.body(), answer.header("Content-Type"));
    FUZZ_CHECK(text.size() <= answer.body().size());
    FUZZ_CHECK(!text.startsWith(u' ') && !text.endsWith(u' ') && !text.endsWith(u'\n'));
    FUZZ_CHECK(!text.contains(QStringLiteral("  ")) && !text.contains(QStringLiteral("\n\n")) &&
               !text.contains(QStringLiteral(" \n")) && !text.contains(QStringLiteral("\n ")));
    for (const QChar c : text)
        FUZZ_CHECK(c == u'\n' ||
                   (c.unicode() >= 0x20 && (c.unicode() < 0x7f || c.unicode() >= 0xa0)));
    // What is shown reads back as itself, as plain text and as the page that says it.
    FUZZ_CHECK(tunora::answerText(text.toUtf8(), "text/plain; charset=utf-8") == text);
    FUZZ_CHECK(tunora::answerText(asHtml(text), "text/html; charset=utf-8") == text);

    static AnswerBrowser *browser = [] {
        auto *b = new AnswerBrowser;
        b->resize(97, 49);
        return b;
    }();
    browser->showAnswer(text);
    static QImage image(97, 49, QImage::Format_ARGB32_Premultiplied);
    browser->render(&image);
    return 0;
}

tunora::fuzz::Corpus tunora::fuzz::corpus()
{
    Corpus corpus;
    const auto seed = [](int control, const QByteArray &bytes) {
        return QByteArray(1, char(control)) + bytes;
    };
    corpus.seeds = {
        seed(0, "<html><body><p>Song accepted</p></body></html>"),
        seed(1 | 1 << 3, "<table><tr><td><table><tr><td>deep</td></tr></table></td></tr></table>"),
        seed(2 | 2 << 3, "<img src=\"/dev/zero\"><a href='file:///etc/passwd'>x &amp; y</a>"),
        seed(3 | 1 << 5, "OK\r\nsong added\x01\t end"),
        seed(4 | 3 << 5, "caf\xe9 cr\xe8me"),
        seed(5, "<script>a<b</script><style>p{}</style><!-- c --><head><title>t<body>b"),
        seed(6 | 2 << 5, "<!DOCTYPE html><p>&#x263A;&#0;&#xD800;&#99999999999;&bogus;&lt;</p>"),
        seed(7, "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"),
        seed(0, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"),
        seed(1, "HTTP/1.1 200 OK\r\nX: " + QByteArray(600, 'a')),
        seed(0, QByteArray(3000, 'w')),
    };
    corpus.tokens = {"<",
                     ">",
                     "</",
                     "<p>",
                     "<br>",
                     "<td>",
                     "<table>",
                     "<script>",
                     "</script>",
                     "<head>",
                     "<body",
                     "<!--",
                     "-->",
                     "&amp;",
                     "&#",
                     "&#x",
                     ";",
                     "\"",
                     "'",
                     "\r\n",
                     "\r\n\r\n",
                     "HTTP/1.1 200 OK\r\n",
                     "Content-Length: ",
                     "Transfer-Encoding: chunked\r\n",
                     "\xc3\xa9",
                     "\xff"};
    return corpus;
}
