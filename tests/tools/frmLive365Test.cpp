/*
 * Checks the Live365 now-playing sender in two parts. The first part tests the pure helpers:
 * percent-encoding of query values, the order of the query's keys, and which endpoint settings are
 * accepted. The second part tests the frmLive365 window against an HttpRecorder on this machine:
 * what is sent, what is shown for each kind of answer, and whether hostile answers hold up the
 * event loop or open local files. The fixture saves the recorder's address as the endpoint in a
 * temporary settings folder. Each test fills the boxes, calls the Send handler, then waits on the
 * recorder's request count and on isSending() turning false before it checks WebBrowser1.
 */
#include "tools/frmLive365.h"
#include "app/Forms.h"
#include "platform/files/LocalFileName.h"
#include "platform/settingsstore/SettingsStore.h"
#include "support/FileBytes.h"
#include "support/HttpRecorder.h"
#include "tools/AnswerBrowser.h"
#include "tools/NowPlayingRequest.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using tunora::test::decodedQuery;
using tunora::test::HttpRecorder;
using tunora::test::nestedTables;

namespace {

// The keys in the order nowPlayingQuery writes them. A test compares this against the decoded
// query, so a missing, extra or reordered key fails.
const QStringList kKeys = {QStringLiteral("version"), QStringLiteral("pass"),
                           QStringLiteral("handle"),  QStringLiteral("title"),
                           QStringLiteral("artist"),  QStringLiteral("album"),
                           QStringLiteral("seconds"), QStringLiteral("fileName")};

// Keeps every key, duplicates included, in query order, so that a repeated key shows up as a
// mismatch against kKeys.
QStringList keysOf(const QList<std::pair<QString, QString>> &pairs)
{
    QStringList keys;
    for (const auto &pair : pairs)
        keys.append(pair.first);
    return keys;
}

// Returns the first match only. The "<missing>" marker keeps an absent key apart from one sent
// with an empty value, which the password test relies on.
QString valueOf(const QList<std::pair<QString, QString>> &pairs, const QString &key)
{
    for (const auto &pair : pairs)
        if (pair.first == key)
            return pair.second;
    return QStringLiteral("<missing>");
}

// Every byte of every file below a folder.
QByteArray allFileBytes(const QString &folder)
{
    QByteArray bytes;
    // QDir::Hidden and Subdirectories make the search cover dot files and nested folders too, so a
    // password saved anywhere below the settings folder is found.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        bytes += tunora::test::readBytes(it.next());
    return bytes;
}

// Each case pairs a text with its exact encoding, then decodes the encoding back to the text. For
// example, the space goes to %20, never to '+', and '&' goes to %26. Only A-Z, a-z, 0-9 and "-._~"
// pass through unchanged.
TEST(NowPlayingRequestTest, EveryByteOutsideTheUnreservedOnesIsEncoded)
{
    struct Case
    {
        QString text;
        QByteArray encoded;
    };
    const Case cases[] = {
        {QStringLiteral("Rock & Roll = #1? 100% +x"),
         "Rock%20%26%20Roll%20%3D%20%231%3F%20100%25%20%2Bx"},
        {QStringLiteral("AZaz09-._~"), "AZaz09-._~"},
        {QStringLiteral("a/b\\c:d;e,f@g!h'i(j)k*l$m"),
         "a%2Fb%5Cc%3Ad%3Be%2Cf%40g%21h%27i%28j%29k%2Al%24m"},
        {QStringLiteral("Beyonc\u00e9 \u2013 \u65e5\u672c"),
         "Beyonc%C3%A9%20%E2%80%93%20%E6%97%A5%E6%9C%AC"},
        {QString::fromUtf8("\xf0\x9f\x8e\xb5"), "%F0%9F%8E%B5"},
        {QStringLiteral("line\r\nend\t\x01"), "line%0D%0Aend%09%01"},
        {QString(), ""},
    };
    for (const Case &c : cases) {
        // The test prints the case's text on failure, since the expected bytes alone do not say
        // which input broke.
        EXPECT_EQ(tunora::percentEncodeQueryValue(c.text), c.encoded) << c.text.toStdString();
        // The round trip shows that non-ASCII text is encoded as its UTF-8 bytes: é becomes
        // %C3%A9, and a four-byte sequence becomes four escapes.
        EXPECT_EQ(QString::fromUtf8(QByteArray::fromPercentEncoding(c.encoded)), c.text);
    }
    // A file name's bytes that are not UTF-8 go as the bytes they are, beside UTF-8 ones.
    for (const QByteArray name : {QByteArray("M\xfcller \xc3\xa9.mp3"), QByteArray("\x80\xff")}) {
        // The first name mixes a lone byte that is not UTF-8 with a valid two-byte sequence.
        // fileNameFromLocal must keep both so that decoding gives back the exact bytes.
        const QByteArray encoded = tunora::percentEncodeQueryValue(tunora::fileNameFromLocal(name));
        EXPECT_EQ(QByteArray::fromPercentEncoding(encoded), name) << encoded.constData();
        // %3F is '?'. Its absence shows that no undecodable byte was turned into a question-mark
        // replacement.
        EXPECT_FALSE(encoded.contains("%3F")) << encoded.constData();
    }
}

TEST(NowPlayingRequestTest, QueryHasTheEightKeysInTheirOrder)
{
    // version is never assigned, yet the query starts with version=2. Reserved characters in every
    // value are escaped, so "p&ss=1" cannot split into extra pairs.
    tunora::NowPlayingFields fields;
    fields.pass = QStringLiteral("p&ss=1");
    fields.handle = QStringLiteral("station");
    fields.title = QStringLiteral("T?");
    fields.artist = QStringLiteral("A+B");
    fields.album = QStringLiteral("#");
    fields.seconds = QStringLiteral("270");
    fields.fileName = QStringLiteral("a b.mp3");
    EXPECT_EQ(tunora::nowPlayingQuery(fields),
              "version=2&pass=p%26ss%3D1&handle=station&title=T%3F&artist=A%2BB&album=%23"
              "&seconds=270&fileName=a%20b.mp3");
    // The dereference assumes the setting parses. The URL then keeps scheme, host and port and
    // appends the fixed /cgi-bin/add_song.cgi path before the query.
    const QUrl endpoint = *tunora::parseEndpoint(QStringLiteral("https://live.example:8443"));
    EXPECT_EQ(tunora::nowPlayingUrl(endpoint, fields).toEncoded(),
              "https://live.example:8443/cgi-bin/add_song.cgi?version=2&pass=p%26ss%3D1"
              "&handle=station&title=T%3F&artist=A%2BB&album=%23&seconds=270"
              "&fileName=a%20b.mp3");
}

TEST(NowPlayingRequestTest, EndpointSettingChoosesSchemeHostAndPortOnly)
{
    struct Case
    {
        QString setting;
        // An empty expected string means parseEndpoint returns no value for that setting.
        QString expected; // empty: refused
    };
    // Accepted settings are trimmed, the host is lowercased and a trailing slash is dropped; a
    // bare host gets https. Port 0, schemes other than http and https, user info, a path, a query,
    // a fragment and a space in the host are all refused.
    const Case cases[] = {
        {QStringLiteral("https://www.live365.example"),
         QStringLiteral("https://www.live365.example")},
        {QStringLiteral(" https://Live.Example/ "), QStringLiteral("https://live.example")},
        {QStringLiteral("live.example"), QStringLiteral("https://live.example")},
        {QStringLiteral("http://127.0.0.1:8080"), QStringLiteral("http://127.0.0.1:8080")},
        {QStringLiteral("http://127.0.0.1:0"), QString()},
        {QStringLiteral("ftp://live.example"), QString()},
        {QStringLiteral("file:///etc/passwd"), QString()},
        {QStringLiteral("https://user:pw@live.example"), QString()},
        {QStringLiteral("https://live.example/other/path"), QString()},
        {QStringLiteral("https://live.example?pass=x"), QString()},
        {QStringLiteral("https://live.example#x"), QString()},
        {QStringLiteral("javascript:alert(1)"), QString()},
        {QStringLiteral("https://live example"), QString()},
        {QString(), QString()},
    };
    for (const Case &c : cases) {
        const std::optional<QUrl> endpoint = tunora::parseEndpoint(c.setting);
        // An empty QString stands for "refused", so a refused setting and an accepted one print
        // the same way in the comparison.
        EXPECT_EQ(endpoint ? endpoint->toString() : QString(), c.expected)
            << c.setting.toStdString();
    }
}

// The longest time the event loop went without running a timer of 2 ms, from its start,
// counted in processor time of the thread: how long work done on the event loop held up
// the decks' timers. Time the thread was not running at all (other programs' load, the
// machine reclaiming memory) is not the program's doing and would make the figure a measure
// of the machine; a read of a local file that blocks is caught by watching the file.
class StallProbe
{
public:
    // /proc/thread-self resolves to the thread that opens it, so the probe measures the thread
    // that constructs it, here the test's event-loop thread. O_CLOEXEC keeps the descriptor out of
    // child processes.
    StallProbe() : m_schedstat(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC))
    {
        // A precise 2 ms timer ticks often enough that any gap between ticks well above 2 ms of
        // running time means the loop was busy with other work.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        // The start point is taken before the timer runs, so the first gap is counted from
        // construction.
        m_running = runningNs();
        m_timer.start();
    }
    ~StallProbe()
    {
        if (m_schedstat >= 0)
            ::close(m_schedstat);
    }
    // The probe is false when the file could not be opened or reads as zero. Tests treat that as a
    // kernel without per-thread accounting instead of as a pass.
    bool works() const { return m_schedstat >= 0 && runningNs() > 0; }
    // The gap still open since the last tick counts too, so a stall that has not ended yet is
    // reported. For example, ticks at 10 ms and 150 ms of running time give a longest gap of 140
    // ms, reported as 140, which fails a limit of 100.
    qint64 longestMs() const { return std::max(m_longest, runningNs() - m_running) / 1000000; }

private:
    // Nanoseconds this thread has run on a processor.
    qint64 runningNs() const
    {
        // pread at offset 0 rereads from the start each time without seeking. Reading one byte
        // less than the buffer keeps the zero that sscanf needs.
        char text[128] = {};
        if (m_schedstat < 0 || ::pread(m_schedstat, text, sizeof text - 1, 0) <= 0)
            return 0;
        long long running = 0;
        // The first field of schedstat is the time spent on a processor, in nanoseconds. Any read
        // or parse failure yields 0.
        return std::sscanf(text, "%lld", &running) == 1 ? running : 0;
    }
    // Each tick records the running time used since the previous tick and keeps the largest gap
    // seen.
    void tick()
    {
        const qint64 now = runningNs();
        m_longest = std::max(m_longest, now - m_running);
        m_running = now;
    }

    // The file's descriptor, or -1 when the open failed. Every use checks it first.
    int m_schedstat;
    QTimer m_timer;
    qint64 m_running = 0;
    qint64 m_longest = 0;
};

// A FIFO that tells whether anyone opened it for reading: a thread keeps trying to open
// its writing end without blocking, which works only while a reader has it open, and then
// gives the reader a byte and the end of the file, so that a reader never hangs for good.
class FifoWatch
{
public:
    // The path is kept in the local 8-bit encoding because mkfifo and open take bytes.
    explicit FifoWatch(const QString &path) : m_path(QFile::encodeName(path))
    {
        // mkfifo fails if the path already exists. The watching thread is started only when the
        // FIFO was made here.
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        if (m_made)
            m_thread = std::thread([this] { watch(); });
    }
    ~FifoWatch()
    {
        // m_stop is set before the join. The loop checks it on each pass, so the destructor waits
        // about one pass of 1 ms at most.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool made() const { return m_made; }
    bool opened() const { return m_opened; }

private:
    void watch()
    {
        while (!m_stop) {
            // By POSIX, a non-blocking open of a FIFO for writing fails while no reader has it
            // open. A success therefore proves that someone opened the FIFO for reading.
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                m_opened = true;
                // One byte followed by the close gives the reader data and then end of file, so
                // its read returns instead of waiting.
                [[maybe_unused]] const auto written = ::write(fd, "x", 1);
                ::close(fd);
            }
            // Polling every millisecond is frequent enough to catch a reader that opens and closes
            // the FIFO quickly.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    QByteArray m_path;
    bool m_made = false;
    // Both flags are atomic because the watching thread and the test thread share them.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};

// Counts every opening of a file while it lives.
class OpenWatch
{
public:
    explicit OpenWatch(const QString &path)
    {
        // A non-blocking inotify descriptor lets openings() drain the queued events and stop
        // without waiting for new ones.
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool watching() const { return m_watch >= 0; }
    // Reading consumes the events, so a second call counts only the openings since the first. With
    // a failed descriptor, read fails and the count is 0.
    int openings() const
    {
        alignas(inotify_event) char buffer[4096];
        int count = 0;
        ssize_t size;
        // Each event is a fixed header followed by a name of len bytes. Stepping by both lands on
        // the next event in the buffer.
        while ((size = ::read(m_fd, buffer, sizeof buffer)) > 0)
            for (char *at = buffer; at < buffer + size;
                 at += sizeof(inotify_event) + reinterpret_cast<inotify_event *>(at)->len)
                ++count;
        return count;
    }

private:
    int m_fd = -1;
    int m_watch = -1;
};

// The window with its service address pointing at a recorder on this machine.
class frmLive365Test : public ::testing::Test
{
protected:
    // Members are built before this body runs, so the Forms object already exists when the
    // settings are set. The window itself is reached through live365() only later, in each test.
    frmLive365Test()
    {
        tunora::setSettingsFolder(dir.path());
        setEndpoint(server->endpoint());
    }
    ~frmLive365Test() override
    {
        // The windows go first, while the temporary folder is still the settings folder. Clearing
        // the folder afterwards keeps the next test from inheriting it.
        windows.reset();
        tunora::setSettingsFolder(QString());
    }
    void setEndpoint(const QString &value)
    {
        tunora::SaveSetting(QStringLiteral("Tunora Broadcast"), QStringLiteral("Live365"),
                            QStringLiteral("Endpoint"), value);
    }
    frmLive365 &window() { return windows->live365(); }

    // Fills the boxes as a song load does and presses Send.
    void sendSong(const QString &title)
    {
        frmLive365 &w = window();
        w.txtTitle->setText(title);
        w.txtArtist->setText(QStringLiteral("Artist"));
        w.txtAlbum->setText(QStringLiteral("Album"));
        w.txtSeconds->setText(QStringLiteral("270"));
        w.txtFilename->setText(QStringLiteral("song.mp3"));
        w.cmdSendId3Tags_Click();
    }
    void switchOn()
    {
        frmLive365 &w = window();
        // The window is shown so the switch has a real size. The click lands 8 pixels in, at half
        // height, where the check box reacts.
        w.show();
        QTest::mouseClick(w.chkSend, Qt::LeftButton, {}, QPoint(8, w.chkSend->height() / 2));
        // An assertion failing inside a void helper returns only from the helper, so the calling
        // test carries on.
        ASSERT_TRUE(w.chkSend->isChecked());
    }
    bool waitUntilIdle()
    {
        // qWaitFor keeps processing events while it waits. Replies are handled on the event loop,
        // so a plain sleep would never see isSending() turn false.
        return QTest::qWaitFor([&] { return !window().isSending(); }, 10000);
    }

    QTemporaryDir dir;
    // Declared before windows, so on destruction the windows go before the recorder they may still
    // be talking to.
    std::unique_ptr<HttpRecorder> server = std::make_unique<HttpRecorder>();
    std::unique_ptr<Forms> windows = std::make_unique<Forms>();
};

TEST_F(frmLive365Test, SwitchOffSendsNothingAndEverySendWithItOnIsOneGet)
{
    ASSERT_TRUE(server->listening());
    frmLive365 &w = window();
    w.txtUserName->setText(QStringLiteral("station"));
    w.txtPassword->setText(QStringLiteral("s3cret pw"));

    // Pressed with the switch off, this song must produce no request and no transfer in flight.
    sendSong(QStringLiteral("Off"));
    EXPECT_FALSE(w.isSending());

    switchOn();
    sendSong(QStringLiteral("Rock & Roll = #1? 100% +x"));
    ASSERT_TRUE(server->waitForRequests(1));
    // Waiting for idle before the second song matters, because a new song replaces a request still
    // in flight.
    ASSERT_TRUE(waitUntilIdle());
    sendSong(QStringLiteral("Second"));
    ASSERT_TRUE(server->waitForRequests(2));

    // Were the press with the switch off sent, it would have arrived first.
    ASSERT_EQ(server->requests.size(), 2u);
    const HttpRecorder::Request &first = server->requests.front();
    EXPECT_EQ(first.method, "GET");
    // The raw target pins the exact escaping. The decoded pairs below check key order and the
    // round trip of the awkward title.
    EXPECT_EQ(first.target, "/cgi-bin/add_song.cgi?version=2&pass=s3cret%20pw&handle=station"
                            "&title=Rock%20%26%20Roll%20%3D%20%231%3F%20100%25%20%2Bx"
                            "&artist=Artist&album=Album&seconds=270&fileName=song.mp3");
    const auto pairs = decodedQuery(first.target);
    EXPECT_EQ(keysOf(pairs), kKeys);
    EXPECT_EQ(valueOf(pairs, QStringLiteral("title")), QStringLiteral("Rock & Roll = #1? 100% +x"));
    EXPECT_EQ(valueOf(decodedQuery(server->requests.back().target), QStringLiteral("title")),
              QStringLiteral("Second"));

    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(w.WebBrowser1->toPlainText(), QStringLiteral("OK"));
}

TEST_F(frmLive365Test, SwitchShowsItsTwoStates)
{
    frmLive365 &w = window();
    struct State
    {
        bool checked;
        const char *caption;
        QColor background;
        bool sendEnabled;
    };
    // Off shows "Disabled" on dark green with Send disabled; on shows "Enabled" on bright green
    // with Send enabled.
    const State off{false, "Disabled", QColor(0x00, 0x80, 0x00), false};
    const State on{true, "Enabled", QColor(0x00, 0xFF, 0x00), true};
    auto expectState = [&](const State &s) {
        EXPECT_EQ(w.chkSend->isChecked(), s.checked);
        EXPECT_EQ(w.chkSend->text(), QLatin1String(s.caption));
        EXPECT_EQ(w.chkSend->palette().color(w.chkSend->backgroundRole()), s.background);
        EXPECT_EQ(w.cmdSendId3Tags->isEnabled(), s.sendEnabled);
    };
    expectState(off);
    w.show();
    w.chkSend->setFocus();
    QTest::keyClick(w.chkSend, Qt::Key_Space);
    expectState(on);
    QTest::keyClick(w.chkSend, Qt::Key_Space);
    expectState(off);
    // Setting the state from code gives the same look as a key press, so the look follows the
    // check state itself, not the input event.
    w.chkSend->setChecked(true);
    expectState(on);
}

TEST_F(frmLive365Test, PasswordBoxStartsEmptyAndEchoesStars)
{
    frmLive365 &w = window();
    EXPECT_TRUE(w.txtPassword->text().isEmpty());
    // The placeholder is a 15-character design hint that is shown while the box is empty.
    EXPECT_EQ(w.txtPassword->placeholderText().size(), 15);
    w.show();
    w.txtPassword->setFocus();
    QTest::keyClicks(w.txtPassword, QStringLiteral("pw9"));
    EXPECT_EQ(w.txtPassword->text(), QStringLiteral("pw9"));
    // displayText shows one star per character while text() keeps the real input, so the box
    // echoes as a password box.
    EXPECT_EQ(w.txtPassword->displayText(), QStringLiteral("***"));

    // The design hint is never sent as the password.
    w.txtPassword->clear();
    switchOn();
    sendSong(QStringLiteral("t"));
    ASSERT_TRUE(server->waitForRequests(1));
    // After clear(), the sent pass is empty. The placeholder text never reaches the query.
    EXPECT_EQ(valueOf(decodedQuery(server->requests.front().target), QStringLiteral("pass")),
              QString());
}

TEST_F(frmLive365Test, FailuresShowHostAndStatusButNeverThePassword)
{
    // A distinctive password, so a search of shown text and saved files cannot match by accident.
    const QString password = QStringLiteral("Pa55-w0rd");
    struct Case
    {
        const char *name;
        HttpRecorder::Response response;
        QString expected;
    };
    // Empty bodies make the status the only thing the window can report.
    HttpRecorder::Response refused;
    refused.status = "403 Forbidden";
    refused.body.clear();
    HttpRecorder::Response missing;
    missing.status = "404 Not Found";
    missing.body.clear();
    const Case cases[] = {
        {"403", refused, QStringLiteral("127.0.0.1 answered with status 403.")},
        {"404", missing, QStringLiteral("127.0.0.1 answered with status 404.")},
    };
    frmLive365 &w = window();
    w.txtPassword->setText(password);
    switchOn();
    size_t sent = 0;
    for (const Case &c : cases) {
        // Capturing c by reference is fine here because each case waits until idle before the loop
        // moves on.
        server->respond = [&](const HttpRecorder::Request &) { return c.response; };
        sendSong(QStringLiteral("x"));
        ASSERT_TRUE(server->waitForRequests(++sent));
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(w.WebBrowser1->toPlainText(), c.expected) << c.name;
    }

    // Nobody listening any more.
    const quint16 port = server->port();
    // The windows go before the recorder so that no request is in flight when its port closes. The
    // port is then reused as an address where nothing listens.
    windows.reset();
    server.reset();
    setEndpoint(QStringLiteral("http://127.0.0.1:%1").arg(port));
    // A new Forms object reads the endpoint saved just before.
    windows = std::make_unique<Forms>();
    window().txtPassword->setText(password);
    switchOn();
    sendSong(QStringLiteral("x"));
    ASSERT_TRUE(waitUntilIdle());
    const QString shown = window().WebBrowser1->toPlainText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("No answer from 127.0.0.1")))
        << shown.toStdString();
    // Neither the password nor any part of the request URL may appear, so the error text cannot
    // leak the query.
    for (const QString &secret : {password, QStringLiteral("pass="), QStringLiteral("add_song")})
        EXPECT_FALSE(shown.contains(secret)) << shown.toStdString();

    // Destroying the windows first lets anything they save on teardown be written before the
    // settings folder is searched.
    windows.reset();
    EXPECT_FALSE(allFileBytes(dir.path()).contains(password.toUtf8()));
}

TEST_F(frmLive365Test, HttpsToAServerWithoutTlsNeverSendsThePasswordInTheClear)
{
    const QString password = QStringLiteral("Pa55-w0rd");
    // The recorder speaks plain HTTP, so a TLS handshake to it fails before any request is sent.
    setEndpoint(server->endpoint(QStringLiteral("https")));
    frmLive365 &w = window();
    EXPECT_FALSE(w.lblUnencrypted->isVisibleTo(&w));
    w.txtPassword->setText(password);
    switchOn();
    sendSong(QStringLiteral("x"));
    ASSERT_TRUE(waitUntilIdle());
    // No parsed request, and raw received bytes without the password or path, show that nothing of
    // the query crossed in clear text.
    EXPECT_TRUE(server->requests.empty());
    EXPECT_FALSE(server->received.contains(password.toUtf8()));
    EXPECT_FALSE(server->received.contains("add_song"));
    const QString shown = w.WebBrowser1->toPlainText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("No answer from 127.0.0.1")))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(password));
}

TEST_F(frmLive365Test, AddressIsHttpsUnlessTheOperatorSetsPlainHttp)
{
    {
        frmLive365 &w = window();
        ASSERT_TRUE(w.endpoint());
        // The fixture's recorder address is http, so the warning label is shown and the window is
        // tall enough to hold it.
        EXPECT_EQ(w.endpoint()->scheme(), QStringLiteral("http"));
        EXPECT_TRUE(w.lblUnencrypted->isVisibleTo(&w));
        EXPECT_TRUE(w.lblUnencrypted->text().contains(QStringLiteral("unencrypted")));
        EXPECT_GT(w.height(), w.lblUnencrypted->y());
    }
    windows.reset();
    // A folder that does not exist has no saved endpoint, so the window falls back to an https
    // default, hides the label and ends above it.
    tunora::setSettingsFolder(dir.filePath(QStringLiteral("empty")));
    windows = std::make_unique<Forms>();
    frmLive365 &w = window();
    ASSERT_TRUE(w.endpoint());
    EXPECT_EQ(w.endpoint()->scheme(), QStringLiteral("https"));
    EXPECT_FALSE(w.lblUnencrypted->isVisibleTo(&w));
    EXPECT_LE(w.height(), w.lblUnencrypted->y());
}

TEST_F(frmLive365Test, UnusableAddressSendsNothingAndTheNextSongTriesAgain)
{
    // User info and a path are both refused by parseEndpoint, so the window must not start a
    // transfer.
    setEndpoint(QStringLiteral("https://user:pw@live.example/x"));
    frmLive365 &w = window();
    switchOn();
    sendSong(QStringLiteral("x"));
    EXPECT_FALSE(w.isSending());
    EXPECT_TRUE(w.WebBrowser1->toPlainText().contains(QStringLiteral("nothing was sent")));
}

TEST_F(frmLive365Test, ANewSongReplacesARequestStillOnItsWay)
{
    int answered = 0;
    // Only the first answer is held. Its body would echo the fourth decoded pair, which by kKeys'
    // order is title.
    server->respond = [&](const HttpRecorder::Request &request) {
        HttpRecorder::Response response;
        response.hold = answered++ == 0;
        response.contentType = "text/plain";
        response.body = "answer for " + decodedQuery(request.target).value(3).second.toUtf8();
        return response;
    };
    frmLive365 &w = window();
    switchOn();
    sendSong(QStringLiteral("one"));
    ASSERT_TRUE(server->waitForRequests(1));
    EXPECT_TRUE(w.isSending());
    sendSong(QStringLiteral("two"));
    // The second request arriving while the first is held shows that the new song did not wait for
    // the old one.
    ASSERT_TRUE(server->waitForRequests(2));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(w.WebBrowser1->toPlainText(), QStringLiteral("answer for two"));
    // abandoned() reaching 1 shows that the window dropped the held connection instead of leaving
    // it open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->abandoned() == 1; }, 10000));

    // A late answer to the first song changes nothing.
    server->release();
    QTest::qWait(50);
    EXPECT_EQ(w.WebBrowser1->toPlainText(), QStringLiteral("answer for two"));
}

TEST_F(frmLive365Test, ClosingHidesTheWindowAndKeepsEverything)
{
    frmLive365 &w = window();
    switchOn();
    w.txtPassword->setText(QStringLiteral("pw"));
    // close() returning false means the close was refused, yet the window is hidden and Forms
    // still holds it with its state.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isHidden());
    EXPECT_TRUE(windows->isLive365Loaded());
    EXPECT_TRUE(w.chkSend->isChecked());
    EXPECT_EQ(w.txtPassword->text(), QStringLiteral("pw"));
    int16_t Cancel = 0;
    // Form_Unload sets Cancel to 1, so unloading is refused the same way as closing.
    w.Form_Unload(Cancel);
    EXPECT_EQ(Cancel, 1);

    // A hidden window still sends.
    sendSong(QStringLiteral("hidden"));
    ASSERT_TRUE(server->waitForRequests(1));
}

TEST_F(frmLive365Test, AnswerPageFetchesNothingItNames)
{
    // The page names a local image, a remote stylesheet and image on the recorder, a script and a
    // file: link.
    const QString imagePath = dir.filePath(QStringLiteral("local.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(imagePath));
    const QUrl local = QUrl::fromLocalFile(imagePath);
    const QUrl remote(server->endpoint() + QStringLiteral("/img.png"));
    server->respond = [&](const HttpRecorder::Request &) {
        HttpRecorder::Response response;
        response.body = "<html><head><link rel=stylesheet href=\"" + remote.toEncoded() +
                        "\"><script>document.write('ran')</script></head><body>"
                        "<img src=\"" +
                        local.toEncoded() + "\"><img src=\"" + remote.toEncoded() +
                        "\"><a href=\"file:///etc/passwd\">Song added</a></body></html>";
        return response;
    };
    frmLive365 &w = window();
    switchOn();
    sendSong(QStringLiteral("x"));
    ASSERT_TRUE(server->waitForRequests(1));
    ASSERT_TRUE(waitUntilIdle());
    // The extra wait gives any late fetch time to reach the recorder before the request count is
    // checked.
    QTest::qWait(50);
    EXPECT_TRUE(w.WebBrowser1->toPlainText().contains(QStringLiteral("Song added")));
    // The script's source itself contains "ran", so its absence shows that the script neither ran
    // nor appears as text.
    EXPECT_FALSE(w.WebBrowser1->toPlainText().contains(QStringLiteral("ran")));
    // A single request means neither remote URL named in the page was fetched.
    EXPECT_EQ(server->requests.size(), 1u);
}

TEST_F(frmLive365Test, AnOversizedAnswerIsCutOff)
{
    server->respond = [](const HttpRecorder::Request &) {
        HttpRecorder::Response response;
        response.contentType = "text/plain";
        // A 3 MiB body is far beyond the 8 KiB the window keeps.
        response.body = QByteArray(3 * 1024 * 1024, 'a');
        return response;
    };
    frmLive365 &w = window();
    switchOn();
    sendSong(QStringLiteral("x"));
    ASSERT_TRUE(server->waitForRequests(1));
    ASSERT_TRUE(waitUntilIdle());
    const QString shown = w.WebBrowser1->toPlainText();
    const QString notice =
        QStringLiteral("The answer was longer than 8 KiB; only its start is shown.\n");
    ASSERT_TRUE(shown.startsWith(notice)) << shown.left(100).toStdString();
    // The kept part is counted in characters after the notice line. It must be non-empty and at
    // most 8192.
    const qsizetype kept = shown.size() - notice.size();
    EXPECT_GT(kept, 0);
    EXPECT_LE(kept, 8 * 1024);
}

// Answers that are no page to show: the window says in one line what happened.
TEST_F(frmLive365Test, AnswersThatAreNoPageSayWhatHappened)
{
    const auto answer = [](const QByteArray &status, const QByteArray &headers,
                           const QByteArray &body) {
        HttpRecorder::Response response;
        response.status = status;
        response.headers = headers;
        response.body = body;
        return response;
    };
    struct Case
    {
        const char *name;
        HttpRecorder::Response response;
        QString shown;
    };
    // Clearing the content type leaves the 204 answer with no type at all.
    HttpRecorder::Response noContent = answer("204 No Content", "", "");
    noContent.contentType.clear();
    // CutAtItsLimit expects the notice alone. PageWithoutText shows that a title and a script
    // count as nothing to show. TwoLengths adds a Content-Length that disagrees with the body, and
    // the whole answer is refused.
    const Case cases[] = {
        {"CutAtItsLimit", answer("200 OK", "", nestedTables(10000, "Song accepted")),
         QStringLiteral("The answer was longer than 8 KiB; only its start is shown.")},
        {"NoContent", noContent,
         QStringLiteral("127.0.0.1 answered with status 204 and nothing to show.")},
        {"PageWithoutText",
         answer("200 OK", "", "<html><head><title>OK</title></head><body><script>ok()</script>"),
         QStringLiteral("127.0.0.1 answered with status 200 and nothing to show.")},
        {"RedirectToAFile",
         answer("302 Found", "Location: file:///etc/passwd\r\n", "<p>Moved to the file</p>"),
         QStringLiteral("127.0.0.1 sent the request on to a file: address, which is not "
                        "followed.")},
        {"RedirectToPortZero",
         answer("307 Temporary Redirect", "Location: http://127.0.0.1:0/x\r\n", ""),
         QStringLiteral("127.0.0.1 sent the request on to port 0 of 127.0.0.1, which is not "
                        "followed.")},
        {"EncodedWithoutBeingAsked",
         answer("200 OK", "Content-Encoding: gzip\r\n",
                QByteArray::fromHex("1f8b08000000000000ff0bcecf4b57484c4e4e2d28494d0100")),
         QStringLiteral("127.0.0.1 sent the answer encoded (gzip), which was not asked for; it "
                        "is not shown.")},
        {"TwoLengths", answer("200 OK", "Content-Length: 3\r\n", "<p>Song accepted</p>"),
         QStringLiteral("127.0.0.1 gave the answer two different lengths; it was not taken.")},
        {"TransferCodingOtherThanChunks",
         answer("200 OK", "Transfer-Encoding: gzip\r\n", "<p>Song accepted</p>"),
         QStringLiteral("127.0.0.1 sent the answer in a transfer coding that is not read here "
                        "(gzip); it was not taken.")},
    };
    frmLive365 &w = window();
    switchOn();
    size_t sent = 0;
    for (const Case &c : cases) {
        server->respond = [&](const HttpRecorder::Request &) { return c.response; };
        sendSong(QStringLiteral("x"));
        ASSERT_TRUE(server->waitForRequests(++sent)) << c.name;
        ASSERT_TRUE(waitUntilIdle()) << c.name;
        EXPECT_EQ(w.WebBrowser1->toPlainText(), c.shown) << c.name;
    }
}

// A browser follows the service where it sends the request on; a chain that never ends is
// given up.
TEST_F(frmLive365Test, RedirectsAreFollowedAFewTimes)
{
    // The first answer redirects add_song to /moved, which then answers with its own target, so
    // two requests make one song.
    server->respond = [](const HttpRecorder::Request &request) {
        HttpRecorder::Response response;
        response.contentType = "text/plain";
        if (request.target.startsWith("/cgi-bin/")) {
            response.status = "302 Found";
            response.headers = "Location: /moved?from=add_song\r\n";
            response.body.clear();
        } else if (request.target.startsWith("/loop")) {
            response.status = "307 Temporary Redirect";
            response.headers = "Location: " + request.target + "x\r\n";
            response.body.clear();
        } else {
            response.body = "Song accepted at " + request.target;
        }
        return response;
    };
    frmLive365 &w = window();
    switchOn();
    sendSong(QStringLiteral("x"));
    ASSERT_TRUE(server->waitForRequests(2));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(w.WebBrowser1->toPlainText(),
              QStringLiteral("Song accepted at /moved?from=add_song"));

    // The init-capture copies the previous responder, so the wrapper calls it instead of calling
    // itself.
    server->respond = [inner = server->respond](const HttpRecorder::Request &request) {
        HttpRecorder::Response response = inner(request);
        if (request.target.startsWith("/cgi-bin/"))
            response.headers = "Location: /loop\r\n";
        return response;
    };
    const size_t before = server->requests.size();
    sendSong(QStringLiteral("y"));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(w.WebBrowser1->toPlainText(),
              QStringLiteral("127.0.0.1 sent the request on too many times."));
    // Six requests are the original plus five followed redirects (/loop through /loopxxxx). The
    // sixth redirect is given up.
    EXPECT_EQ(server->requests.size() - before, 6u);
}

TEST_F(frmLive365Test, TagPaddingIsNotSent)
{
    frmLive365 &w = window();
    switchOn();
    // Twenty NUL characters stand for the padding of fixed-width tag fields.
    const QString pad(20, QChar(0));
    w.txtTitle->setText(QStringLiteral("Ten Songs") + pad);
    w.txtArtist->setText(QStringLiteral("Metro Trio") + pad);
    w.txtAlbum->setText(pad + QStringLiteral("after padding"));
    w.txtSeconds->setText(QStringLiteral("270"));
    w.txtFilename->setText(QStringLiteral("song.mp3"));
    w.cmdSendId3Tags_Click();
    ASSERT_TRUE(server->waitForRequests(1));
    const QByteArray target = server->requests.front().target;
    // No %00 escapes means the padding never reaches the query.
    EXPECT_FALSE(target.contains("%00")) << target.constData();
    const auto pairs = decodedQuery(target);
    EXPECT_EQ(valueOf(pairs, QStringLiteral("title")), QStringLiteral("Ten Songs"));
    EXPECT_EQ(valueOf(pairs, QStringLiteral("artist")), QStringLiteral("Metro Trio"));
    // An album that starts with NULs is sent empty, so the value is cut at the first NUL and the
    // text after it is dropped.
    EXPECT_EQ(valueOf(pairs, QStringLiteral("album")), QString());
}

// The answers of a hostile or broken server. Each ends within the request's deadline with
// something shown, and none holds up the event loop: the decks' timers run on it.
struct HostileCase
{
    const char *name;
    HttpRecorder::Response response;
    QString shownStart;
};

// gtest prints a parameter through this, so failures name the case instead of dumping its bytes.
void PrintTo(const HostileCase &c, std::ostream *os)
{
    *os << c.name;
}

// Only the body is set; status and content type keep the recorder's defaults.
HttpRecorder::Response html(const QByteArray &body)
{
    HttpRecorder::Response response;
    response.body = body;
    return response;
}

HostileCase neverAnswers()
{
    HttpRecorder::Response response;
    // A held answer never arrives, so the request must end by its deadline.
    response.hold = true;
    return {"NeverAnswers", response,
            QStringLiteral("No answer from 127.0.0.1 within 1.5 seconds.")};
}

HostileCase drips()
{
    HttpRecorder::Response response;
    // One byte every 100 ms never completes within 1.5 seconds, so the deadline bounds the whole
    // transfer and not just the gaps between bytes.
    response.dripMs = 100;
    return {"DripsAByteAtATime", response,
            QStringLiteral("No answer from 127.0.0.1 within 1.5 seconds.")};
}

HostileCase endlessHeader()
{
    HttpRecorder::Response response;
    response.endlessHeader = true;
    return {"EndlessHeader", response, QStringLiteral("127.0.0.1 sent headers too long to read")};
}

HostileCase endlessCarriageReturns()
{
    HttpRecorder::Response response;
    response.endlessCarriageReturns = true;
    return {"EndlessCarriageReturnsAfterAChunk", response,
            QStringLiteral("127.0.0.1 sent no readable answer.")};
}

class HostileAnswerTest : public frmLive365Test, public ::testing::WithParamInterface<HostileCase>
{
};

// Each case must end within its deadline with the expected start shown, and no gap in the loop's
// running time may reach 100 ms.
TEST_P(HostileAnswerTest, EndsInTimeWithoutHoldingUpTheEventLoop)
{
    const HostileCase &c = GetParam();
    server->respond = [&](const HttpRecorder::Request &) { return c.response; };
    frmLive365 &w = window();
    // 1.5 seconds matches the time named in the expected messages.
    w.transferDeadline = std::chrono::milliseconds(1500);
    switchOn();
    // An answer shown beforehand means the check below can only pass once the new result has
    // replaced it.
    w.WebBrowser1->showAnswer(QStringLiteral("Song accepted (the song before)"));
    // The window's first painting is not the answer's doing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(50);

    // The probe starts after the window's first paint, so only work caused by the answer is
    // measured.
    StallProbe probe;
    ASSERT_TRUE(probe.works()) << "the kernel keeps no processor time per thread";
    QElapsedTimer clock;
    clock.start();
    sendSong(QStringLiteral("x"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isSending(); }, 6000));
    const qint64 took = clock.elapsed();
    // A few more turns of the loop, so that the answer is painted too.
    QTest::qWait(100);

    EXPECT_TRUE(w.WebBrowser1->toPlainText().startsWith(c.shownStart))
        << w.WebBrowser1->toPlainText().toStdString();
    // The transfer may take up to one second beyond its deadline before it counts as late.
    EXPECT_LT(took, 1500 + 1000);
    EXPECT_LT(probe.longestMs(), 100);
}

// The names of the cases become the test names, so each must stay a valid gtest identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileAnswerTest,
    ::testing::Values(HostileCase{"NestedTables18", html(nestedTables(18, "Song accepted")),
                                  QStringLiteral("Song accepted")},
                      HostileCase{"NestedTables100", html(nestedTables(100, "Song accepted")),
                                  QStringLiteral("Song accepted")},
                      neverAnswers(), drips(), endlessHeader(), endlessCarriageReturns()),
    [](const ::testing::TestParamInfo<HostileCase> &info) { return std::string(info.param.name); });

TEST_F(frmLive365Test, PicturesTheAnswerNamesAreNeverRead)
{
    const QString picture = dir.filePath(QStringLiteral("local.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    // If anything opened the FIFO to read it as an image, the watch sees it, and its byte plus end
    // of file keep that read from hanging.
    FifoWatch fifo(dir.filePath(QStringLiteral("fifo")));
    ASSERT_TRUE(fifo.made());
    // inotify counts every open of the real picture file, including a read that never shows on
    // screen.
    OpenWatch pictureOpened(picture);
    ASSERT_TRUE(pictureOpened.watching());

    server->respond = [&](const HttpRecorder::Request &) {
        return html("<p>Song accepted</p><img src=\"" + QFile::encodeName(picture) +
                    "\"><img src=\"" + QFile::encodeName(dir.filePath(QStringLiteral("fifo"))) +
                    "\">");
    };
    frmLive365 &w = window();
    switchOn();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(50);
    StallProbe probe;
    ASSERT_TRUE(probe.works()) << "the kernel keeps no processor time per thread";
    sendSong(QStringLiteral("x"));
    ASSERT_TRUE(server->waitForRequests(1));
    ASSERT_TRUE(waitUntilIdle());
    // repaint() paints right away, so any image loading done during painting happens before the
    // checks.
    w.WebBrowser1->repaint();
    QTest::qWait(100);

    EXPECT_EQ(w.WebBrowser1->toPlainText(), QStringLiteral("Song accepted"));
    // No opening of the picture file and none of the FIFO show that neither name in the answer was
    // read.
    EXPECT_EQ(pictureOpened.openings(), 0);
    EXPECT_FALSE(fifo.opened());
    EXPECT_LT(probe.longestMs(), 100);
}

} // namespace
