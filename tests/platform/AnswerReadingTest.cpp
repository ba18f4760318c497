/*
 * Tests two readers of web answers. HttpAnswer gets raw bytes through feed, plus finish when the
 * peer closes, and must end either Done with a status, a body and a cut flag, or Failed with a
 * fault. answerText turns a body and its content type into the text shown to the user. Each reader
 * runs through one table of named cases; every answer case is replayed with three ways of
 * splitting its bytes, under limits small enough that short inputs reach the cuts and overlong
 * heads. PrintTo and the name lambdas make gtest report cases by name, so each name must be unique
 * and a valid identifier.
 */
#include "platform/web/AnswerText.h"
#include "platform/web/HttpAnswer.h"
#include "support/HttpRecorder.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One answer case: the bytes received, whether the peer then closes, and what the reader must end
// with.
struct ParseCase
{
    const char *name;
    QByteArray bytes;
    bool peerCloses; // the connection ends after the bytes
    // Expected state after all bytes and the optional finish.
    HttpAnswer::State state;
    // Checked only when the state is Done, which is why failed cases give 0.
    int status;
    // The body after chunks are joined and the body limit applied.
    QByteArray body;
    // True when the answer held more body than the limit allowed.
    bool cut = false;
    HttpAnswer::Fault fault = HttpAnswer::Fault::None;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

// The cases bear out both numbers: bodies stop at 8 bytes, and "HeadEndBeyondTheLimit" fails with
// a head of 65 bytes (17 for the status line, 3 for "X: ", 41 letters and 4 for the line ends)
// against 64.
constexpr HttpAnswer::Limits kSmall{64, 8};

// Feeds the bytes in slices of piece bytes, the last one shorter: 10 bytes in pieces of 3 arrive
// as 3, 3, 3 and 1. finish is called only for cases where the peer closes.
HttpAnswer parsed(const ParseCase &c, qsizetype piece)
{
    HttpAnswer answer(kSmall);
    for (qsizetype at = 0; at < c.bytes.size(); at += piece)
        answer.feed(QByteArrayView(c.bytes).sliced(at, std::min(piece, c.bytes.size() - at)));
    if (c.peerCloses)
        answer.finish();
    return answer;
}

class HttpAnswerTest : public ::testing::TestWithParam<ParseCase>
{
};

// Whole, a byte at a time and in pieces of three: the reading never depends on where the
// network split the bytes.
TEST_P(HttpAnswerTest, ReadsTheSameHoweverTheBytesArrive)
{
    const ParseCase &c = GetParam();
    // One more than the input length sends everything in a single feed; 1 and 3 split the head and
    // the body at every point and across line ends.
    for (const qsizetype piece : {c.bytes.size() + 1, qsizetype(1), qsizetype(3)}) {
        const HttpAnswer answer = parsed(c, std::max<qsizetype>(piece, 1));
        EXPECT_EQ(answer.state(), c.state) << "pieces of " << piece;
        EXPECT_EQ(answer.fault(), c.fault) << "pieces of " << piece;
        // Status, body and cut are compared only for Done; failed and waiting answers are judged
        // by state and fault alone.
        if (c.state == HttpAnswer::State::Done) {
            EXPECT_EQ(answer.status(), c.status) << "pieces of " << piece;
            EXPECT_EQ(answer.body(), c.body) << "pieces of " << piece;
            EXPECT_EQ(answer.bodyCut(), c.cut) << "pieces of " << piece;
        }
    }
}

using S = HttpAnswer::State;
using F = HttpAnswer::Fault;

// Examples of the rules: in "Length" the bytes after the two declared ones are dropped;
// "ToCloseWaitsForTheEnd" has no length and stays in Body until finish; "ChunkedCut" is Done with
// 8 of its 12 chunk bytes though no last chunk came; "SameLengthTwice" passes while two different
// lengths fail; endless carriage returns after a chunk fail with BadLength instead of waiting
// forever.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpAnswerTest,
    ::testing::Values(
        ParseCase{"Length", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOKignored", false, S::Done,
                  200, "OK"},
        ParseCase{"LengthCaseAndBlanks", "HTTP/1.0 200 OK\r\ncontent-LENGTH:  3 \r\n\r\nabc", false,
                  S::Done, 200, "abc"},
        ParseCase{"BareLineEnds", "HTTP/1.1 404 Not Found\nContent-Length: 1\n\nx", false, S::Done,
                  404, "x"},
        ParseCase{"StatusWithoutReason", "HTTP/1.1 200\r\n\r\nto close", true, S::Done, 200,
                  "to close"},
        ParseCase{"ToCloseWaitsForTheEnd", "HTTP/1.1 200 OK\r\n\r\nmore", false, S::Body, 0, ""},
        ParseCase{"Chunked",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "3;ext=1\r\nabc\r\n2\r\nde\r\n0\r\nTrailer: x\r\n\r\n",
                  false, S::Done, 200, "abcde"},
        ParseCase{"InterimAnswerFirst",
                  "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 1\r\n\r\ny",
                  false, S::Done, 201, "y"},
        ParseCase{"NoContent", "HTTP/1.1 204 No Content\r\n\r\n", false, S::Done, 204, ""},
        ParseCase{"BodyCutAtItsLimit", "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n0123456789",
                  false, S::Done, 200, "01234567", true},
        ParseCase{"EndlessBodyCut", "HTTP/1.1 200 OK\r\n\r\n" + QByteArray(100, 'z'), false,
                  S::Done, 200, "zzzzzzzz", true},
        ParseCase{"ChunkedCut",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\nabcdef\r\n6\r\n"
                  "ghijkl\r\n",
                  false, S::Done, 200, "abcdefgh", true},
        ParseCase{"HeadTooLong", "HTTP/1.1 200 OK\r\nX: " + QByteArray(200, 'a'), false, S::Failed,
                  0, "", false, F::HeadTooLong},
        ParseCase{"HeadEndBeyondTheLimit",
                  "HTTP/1.1 200 OK\r\nX: " + QByteArray(41, 'a') + "\r\n\r\n", false, S::Failed, 0,
                  "", false, F::HeadTooLong},
        ParseCase{"NotHttp", "SSH-2.0-OpenSSH\r\n\r\n", false, S::Failed, 0, "", false, F::NotHttp},
        ParseCase{"StatusNotANumber", "HTTP/1.1 2x0 OK\r\n\r\n", false, S::Failed, 0, "", false,
                  F::NotHttp},
        ParseCase{"LengthNotANumber", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false,
                  S::Failed, 0, "", false, F::BadLength},
        ParseCase{"LengthTooLarge",
                  "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", false,
                  S::Failed, 0, "", false, F::BadLength},
        ParseCase{"ChunkSizeNotHex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
                  false, S::Failed, 0, "", false, F::BadLength},
        ParseCase{"LengthEndedEarly", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab", true,
                  S::Failed, 0, "", false, F::EndedEarly},
        ParseCase{"NothingButAHalfHead", "HTTP/1.1 200 OK\r\n", true, S::Failed, 0, "", false,
                  F::EndedEarly},
        ParseCase{"TwoDifferentLengths",
                  "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc", false,
                  S::Failed, 0, "", false, F::ConflictingLength},
        ParseCase{"ListOfDifferentLengths", "HTTP/1.1 200 OK\r\nContent-Length: 2, 3\r\n\r\nabc",
                  false, S::Failed, 0, "", false, F::ConflictingLength},
        ParseCase{"SameLengthTwice",
                  "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nOK", false,
                  S::Done, 200, "OK"},
        ParseCase{"TransferCodingNotEndingInChunks",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n3\r\nabc\r\n", false,
                  S::Failed, 0, "", false, F::UnreadableCoding},
        ParseCase{"CompressedChunks",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip,chunked\r\n\r\n3\r\nabc\r\n", false,
                  S::Failed, 0, "", false, F::UnreadableCoding},
        ParseCase{"EndlessCarriageReturnsAfterAChunk",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc" +
                      QByteArray(5000, '\r'),
                  false, S::Failed, 0, "", false, F::BadLength},
        ParseCase{"ContentEncodingNotAskedFor",
                  "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n\x1f\x8b\x08", false, S::Failed,
                  0, "", false, F::UnaskedEncoding},
        ParseCase{"ContentAsItIs",
                  "HTTP/1.1 200\r\nContent-Encoding: identity\r\nContent-Length: 1\r\n\r\nx", false,
                  S::Done, 200, "x"}),
    [](const ::testing::TestParamInfo<ParseCase> &info) { return std::string(info.param.name); });

// One text case: the raw body, the content type as received (possibly empty) and the text expected
// on screen.
struct TextCase
{
    const char *name;
    QByteArray body;
    QByteArray contentType;
    QString text;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

class AnswerTextTest : public ::testing::TestWithParam<TextCase>
{
};

// The same body and type must always give the same text; the expected strings below fix the exact
// spacing and line breaks.
TEST_P(AnswerTextTest, ShowsWhatThePageSays)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(tunora::answerText(c.body, c.contentType), c.text);
}

// The cases fix an order for choosing the encoding: a byte order mark beats the type's charset,
// which beats a meta tag, and the first meta naming a known encoding wins. Latin-1 and ASCII
// labels decode as Windows-1252, and a meta naming UTF-16 means UTF-8. Scripts, styles, comments
// and hidden blocks show nothing, blocks become lines and cells sit side by side. Numeric
// references from 128 to 159 follow Windows-1252, and numbers that are no character become U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerTextTest,
    ::testing::Values(
        TextCase{"Paragraphs",
                 "<html><head><title>T</title><style>p{}</style></head><body><p>Song "
                 "<b>accepted</b></p><p>Next&nbsp;one</p></body></html>",
                 "text/html", "Song accepted\nNext one"},
        TextCase{"ScriptsAndCommentsShowNothing",
                 "<script>document.write('<p>ran</p>')</script><!-- <p>hidden</p> -->OK",
                 "text/html", "OK"},
        TextCase{"References", "a &amp; b &lt;c&gt; &#233;&#x263A; &bogus; &#0; & done",
                 "text/html",
                 QString::fromUtf8("a & b <c> \xc3\xa9\xe2\x98\xba &bogus; "
                                   "\xef\xbf\xbd & done")},
        TextCase{"PicturesAndLinksShowNothingButTheirText",
                 "<img src=\"/etc/passwd\"><a href='file:///dev/zero'>Song added</a>", "text/html",
                 "Song added"},
        TextCase{"QuotedGreaterThanInsideATag", "<a title=\"x > y\">linked</a>", "text/html",
                 "linked"},
        TextCase{"UnclosedTagEndsTheText", "before<a href=\"never", "text/html", "before"},
        TextCase{"UnclosedHeadEndsAtTheBody", "<head><title>x<body>shown", "text/html", "shown"},
        TextCase{"LessThanThatOpensNoTag", "1 < 2 <3", "text/html", "1 < 2 <3"},
        TextCase{"NestedTables", tunora::test::nestedTables(100, "deep"), "text/html", "deep"},
        TextCase{"CellsSideBySideRowsOnLines",
                 "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "text/html",
                 "a b\nc"},
        TextCase{"PlainTextKeepsItsLinesAndDropsControls",
                 QByteArray("Song\r\naccepted\x01\0!\t ok\n\n", 23), "text/plain",
                 "Song\naccepted! ok"},
        TextCase{"CharsetOfTheType", "caf\xe9", "text/plain; charset=ISO-8859-1",
                 QString::fromUtf8("caf\xc3\xa9")},
        TextCase{"CharsetOfThePage", "<meta charset=\"iso-8859-1\"><p>caf\xe9</p>", "text/html",
                 QString::fromUtf8("caf\xc3\xa9")},
        TextCase{"UnknownCharsetIsUtf8", "caf\xc3\xa9", "text/plain; charset=klingon",
                 QString::fromUtf8("caf\xc3\xa9")},
        TextCase{"UntypedPageThatLooksLikeHtml", "<!DOCTYPE html><p>x</p>", "", "x"},
        // Pages as browsers show them.
        TextCase{"ApostropheInAnUnquotedValue", "<p class=it's>Song added</p><p>Thank you</p>",
                 "text/html", "Song added\nThank you"},
        TextCase{"EmptyComments", "<!-->Song added<!--->!", "text/html", "Song added!"},
        TextCase{"ScriptHoldingAnEndTagOfAnotherName",
                 "<script>var end = \"</scripts>\"; document.write(end)</script>Song added",
                 "text/html", "Song added"},
        TextCase{"ReferencesFrom128To159AreWindows1252",
                 "a &#150; b &#147;c&#x94; &#x80;5 &#129;|&#150", "text/html",
                 QStringLiteral("a \u2013 b \u201cc\u201d \u20ac5 |\u2013")},
        TextCase{"NamedReferencesOfHtml",
                 "It&rsquo;s &mdash; 5&euro; &auml; &hellip;&trade;&AMP;&COPY;", "text/html",
                 QStringLiteral("It\u2019s \u2014 5\u20ac \u00e4 \u2026\u2122&\u00a9")},
        TextCase{"NamesBrowsersTakeWithoutSemicolon",
                 "R&amp B &copy 2024 &copy2024 &notit; &notin; &ampx; &hellip &Amp;", "text/html",
                 QStringLiteral("R& B \u00a9 2024 \u00a92024 \u00acit; \u2209 &x; &hellip "
                                "&Amp;")},
        TextCase{"NumbersThatAreNoCharacter", "[&#0;][&#xD800;][&#99999999999;][&#;][&#x;]",
                 "text/html", QStringLiteral("[\ufffd][\ufffd][\ufffd][&#;][&#x;]")},
        TextCase{"Latin1LabelIsWindows1252", "\x93Hi\x94 caf\xe9", "text/html; charset=iso-8859-1",
                 QStringLiteral("\u201cHi\u201d caf\u00e9")},
        TextCase{"AsciiLabelIsWindows1252", "\x93Hi\x94", "text/plain; charset=\"US-ASCII\"",
                 QStringLiteral("\u201cHi\u201d")},
        TextCase{"MetaCharsetWindows1252", "<meta charset=\"windows-1252\"><p>caf\xe9</p>",
                 "text/html", QStringLiteral("caf\u00e9")},
        TextCase{"MetaCharsetOutranksTheBytes", "<meta charset=\"windows-1252\"><p>caf\xc3\xa9</p>",
                 "text/html", QStringLiteral("caf\u00c3\u00a9")},
        TextCase{"MetaHttpEquivLatin5IsWindows1254",
                 "<meta content='text/html; charset=iso-8859-9' http-equiv=Content-Type>\xd0"
                 "a\xf0",
                 "text/html", QStringLiteral("\u011ea\u011f")},
        TextCase{"FirstMetaOfAKnownEncoding",
                 "<meta charset=klingon><meta charset=koi8-r>\xf0\xd2\xc9\xd7\xc5\xd4", "text/html",
                 QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442")},
        TextCase{"MetaSayingUtf16MeansUtf8", "<meta charset=utf-16>caf\xc3\xa9", "text/html",
                 QStringLiteral("caf\u00e9")},
        TextCase{"TypeOutranksMeta", "<meta charset=windows-1252>caf\xc3\xa9",
                 "text/html;charset=UTF-8", QStringLiteral("caf\u00e9")},
        TextCase{"ByteOrderMarkOutranksType", "\xef\xbb\xbf<p>caf\xc3\xa9",
                 "text/html; charset=iso-8859-1", QStringLiteral("caf\u00e9")},
        TextCase{"Utf16ByteOrderMark", QByteArray("\xff\xfe<\0b\0>\0\xe9\0", 10), "text/html",
                 QStringLiteral("\u00e9")},
        TextCase{"SevenBitEncodingsShowNothingOfThePage", "+ADw-p+AD4-hidden",
                 "text/html; charset=iso-2022-kr", QStringLiteral("\ufffd")},
        TextCase{"LabelsBrowsersDoNotKnowAreIgnored", "+ADw-b+AD4-", "text/plain; charset=utf-7",
                 "+ADw-b+AD4-"},
        TextCase{"UndeclaredLatin1Bytes",
                 "<p>\x93"
                 "caf\xe9\x94</p>",
                 "text/html", QStringLiteral("\u201ccaf\u00e9\u201d")},
        TextCase{"Utf8CutAtTheEnd", "<p>caf\xc3\xa9 \xe2\x80", "text/html",
                 QStringLiteral("caf\u00e9")},
        TextCase{"NulAndFormFeedInText", QByteArray("<p>So\0ng\fadded</p>", 20), "text/html",
                 "Song added"},
        TextCase{"BogusCommentsShowNothing", "a<!x>b<?php echo 1 ?>c</ x>d</>e<![if !IE]>f",
                 "text/html", "abcdef"},
        TextCase{"LessThanBeforeALetterOfAnotherScript", "x <\xc3\xa9 <_y> z", "text/html",
                 QStringLiteral("x <\u00e9 <_y> z")},
        TextCase{"HiddenBlocksMakeNoLines", "a<noscript><div>x</div></noscript>b", "text/html",
                 "ab"}),
    [](const ::testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

} // namespace
