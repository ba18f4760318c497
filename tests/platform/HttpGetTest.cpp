/*
 * Checks that HttpGet follows the proxy variables of the environment and refuses addresses it will
 * not fetch. Two HttpRecorder servers, one serving as the origin and one as the proxy, record what
 * reaches them. ProxySettings clears every proxy variable so each test sees only those it sets.
 * fetched drives one request to its end before the test inspects the outcome, the answer and the
 * proxy chosen.
 */
#include "platform/web/HttpGet.h"
#include "support/HttpRecorder.h"
#include "support/ScopedEnv.h"

#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>

using tunora::test::HttpRecorder;
using tunora::test::ScopedEnv;

namespace {

constexpr HttpAnswer::Limits kLimits{16 * 1024, 8 * 1024};

// Runs one request to its end.
std::unique_ptr<HttpGet> fetched(const QUrl &url)
{
    // A 10-second request timeout under a 15-second wait lets the request's own timeout end it
    // first. qWaitFor processes events between checks. A failed wait is recorded, but the request
    // is still returned.
    auto request = std::make_unique<HttpGet>(url, std::chrono::seconds(10), kLimits);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return request->outcome() != HttpGet::Outcome::Pending; }, 15000));
    return request;
}

// The environment's proxy settings, none while the test runs but those it sets.
class ProxySettings
{
public:
    // Members are built before this body runs, so each ScopedEnv is made for its name before the
    // variable is unset here.
    ProxySettings()
    {
        for (const char *name : kNames)
            qunsetenv(name);
    }
    void set(const char *name, const QString &value) { qputenv(name, value.toUtf8()); }

private:
    // Lower- and upper-case spellings are both listed, so neither form survives into a test.
    static constexpr std::array<const char *, 8> kNames = {
        "http_proxy", "https_proxy", "all_proxy", "no_proxy",
        "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"};
    std::array<ScopedEnv, 8> m_kept{
        ScopedEnv(kNames[0]), ScopedEnv(kNames[1]), ScopedEnv(kNames[2]), ScopedEnv(kNames[3]),
        ScopedEnv(kNames[4]), ScopedEnv(kNames[5]), ScopedEnv(kNames[6]), ScopedEnv(kNames[7])};
};

class HttpGetProxyTest : public ::testing::Test
{
protected:
    HttpGetProxyTest()
    {
        // Unless a test replaces it, the proxy answers every request with a plain-text body the
        // tests look for.
        proxy.respond = [](const HttpRecorder::Request &) {
            HttpRecorder::Response response;
            response.contentType = "text/plain";
            response.body = "from the proxy";
            return response;
        };
    }

    QString proxyAddress(const QString &user = QString()) const
    {
        return QStringLiteral("http://") + user + QStringLiteral("127.0.0.1:") +
               QString::number(proxy.port());
    }

    // Declared first, so the proxy variables are cleared before either recorder is built and are
    // restored only after both are gone.
    ProxySettings settings;
    HttpRecorder origin;
    HttpRecorder proxy;
};

TEST_F(HttpGetProxyTest, PlainHttpGoesToTheProxyAsARequestForTheWholeAddress)
{
    ASSERT_TRUE(origin.listening() && proxy.listening());
    settings.set("http_proxy", proxyAddress(QStringLiteral("radio:p%40ss@")));
    // QUrl::fromEncoded takes the bytes as they are, keeping the %20 escape, so the proxy must see
    // exactly these bytes as its target.
    const QByteArray address = origin.endpoint().toUtf8() + "/cgi-bin/add_song.cgi?title=A%20B";

    const auto request = fetched(QUrl::fromEncoded(address));
    ASSERT_EQ(request->outcome(), HttpGet::Outcome::Answered);
    EXPECT_EQ(request->answer().body(), "from the proxy");
    EXPECT_EQ(request->proxy().type(), QNetworkProxy::HttpProxy);
    EXPECT_TRUE(origin.requests.empty());
    ASSERT_EQ(proxy.requests.size(), 1u);
    const HttpRecorder::Request &sent = proxy.requests.front();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.target, address);
    EXPECT_TRUE(
        sent.head.contains("\r\nHost: 127.0.0.1:" + QByteArray::number(origin.port()) + "\r\n"))
        << sent.head.constData();
    // The %40 in the user part is decoded before Base64 encoding, so the header carries the
    // encoding of radio:p@ss.
    EXPECT_TRUE(sent.head.contains("\r\nProxy-Authorization: Basic " +
                                   QByteArray("radio:p@ss").toBase64() + "\r\n"))
        << sent.head.constData();
}

TEST_F(HttpGetProxyTest, HttpsGoesThroughATunnelThatHidesTheRequestFromTheProxy)
{
    settings.set("https_proxy", proxyAddress());
    proxy.respond = [](const HttpRecorder::Request &) {
        HttpRecorder::Response response;
        response.tunnel = true;
        return response;
    };
    // Nothing speaks TLS at the other end of the tunnel: the request fails after the
    // handshake has begun, and no byte of it has crossed in the clear.
    const auto request = fetched(QUrl(origin.endpoint(QStringLiteral("https")) +
                                      QStringLiteral("/cgi-bin/add_song.cgi?pass=Se3cret")));
    EXPECT_EQ(request->outcome(), HttpGet::Outcome::NoConnection);
    EXPECT_EQ(request->proxy().type(), QNetworkProxy::HttpProxy);
    EXPECT_TRUE(origin.requests.empty());
    ASSERT_EQ(proxy.requests.size(), 1u);
    EXPECT_EQ(proxy.requests.front().method, "CONNECT");
    // The CONNECT target names only host and port; the path and query never appear in it.
    EXPECT_EQ(proxy.requests.front().target, "127.0.0.1:" + QByteArray::number(origin.port()));
    const qsizetype headEnd = proxy.received.indexOf("\r\n\r\n");
    ASSERT_GE(headEnd, 0);
    // A TLS handshake record follows the tunnel's opening.
    EXPECT_TRUE(proxy.received.mid(headEnd + 4).startsWith("\x16\x03"))
        << proxy.received.mid(headEnd + 4, 8).toHex().constData();
    // Neither the query's secret, nor the path, nor a plain request line may appear anywhere in
    // the bytes the proxy received.
    for (const char *secret : {"Se3cret", "add_song", "GET "})
        EXPECT_FALSE(proxy.received.contains(secret)) << secret;
}

TEST_F(HttpGetProxyTest, HostsTheSettingsExemptAreReachedStraight)
{
    struct Case
    {
        const char *noProxy;
        bool straight;
    };
    const Case cases[] = {
        {"127.0.0.1", true},
        {"example.org, 127.0.0.1", true},
        {"example.org", false},
    };
    settings.set("http_proxy", proxyAddress());
    // The counts build up across cases because both recorders live for the whole test; after the
    // three cases, straight is 2 and viaProxy is 1.
    size_t viaProxy = 0;
    size_t straight = 0;
    for (const Case &c : cases) {
        settings.set("no_proxy", QString::fromLatin1(c.noProxy));
        const auto request = fetched(QUrl(origin.endpoint() + QStringLiteral("/x")));
        ASSERT_EQ(request->outcome(), HttpGet::Outcome::Answered) << c.noProxy;
        (c.straight ? straight : viaProxy) += 1;
        EXPECT_EQ(origin.requests.size(), straight) << c.noProxy;
        EXPECT_EQ(proxy.requests.size(), viaProxy) << c.noProxy;
        EXPECT_EQ(request->proxy().type(),
                  c.straight ? QNetworkProxy::NoProxy : QNetworkProxy::HttpProxy)
            << c.noProxy;
    }
}

TEST(HttpGetTest, AddressesItDoesNotGoToAreRefusedAtOnce)
{
    // Cleared so that no proxy variable of the running environment affects the outcome.
    ProxySettings settings;
    // Port 0 under both schemes, a file URL, an ftp URL and an http URL without a host must each
    // end as AddressRefused.
    for (const char *address : {"http://127.0.0.1:0/x", "https://127.0.0.1:0/",
                                "file:///etc/passwd", "ftp://127.0.0.1/", "http:///no-host"}) {
        const auto request = fetched(QUrl(QString::fromLatin1(address)));
        EXPECT_EQ(request->outcome(), HttpGet::Outcome::AddressRefused) << address;
        EXPECT_EQ(request->refusedAddress(), QUrl(QString::fromLatin1(address))) << address;
        EXPECT_TRUE(request->refusedFrom().isEmpty()) << address;
    }
}

} // namespace
