/*
 * Builds the song-submission URL. Each field is percent-encoded byte by byte into a fixed query
 * order. The configured address is reduced to scheme, host and port before the fixed path and the
 * query are appended.
 */
#include "tools/NowPlayingRequest.h"

#include "platform/files/LocalFileName.h"

namespace tunora {

namespace {
bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}
} // namespace

QByteArray percentEncodeQueryValue(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    // A file name's bytes that are not UTF-8 go as they are.
    const QByteArray bytes = localFileName(text);
    QByteArray encoded;
    // At worst every byte becomes three characters.
    encoded.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (isUnreserved(c)) {
            encoded += c;
        } else {
            // Taken as unsigned, so bytes above 0x7F give two proper hex digits. Example: a space
            // (0x20) becomes "%20", and 'é' in UTF-8 (C3 A9) becomes "%C3%A9".
            const auto b = static_cast<unsigned char>(c);
            encoded += '%';
            encoded += hex[b >> 4];
            encoded += hex[b & 0x0F];
        }
    }
    return encoded;
}

QByteArray nowPlayingQuery(const NowPlayingFields &fields)
{
    return "version=2&pass=" + percentEncodeQueryValue(fields.pass) +
           "&handle=" + percentEncodeQueryValue(fields.handle) +
           "&title=" + percentEncodeQueryValue(fields.title) +
           "&artist=" + percentEncodeQueryValue(fields.artist) +
           "&album=" + percentEncodeQueryValue(fields.album) +
           "&seconds=" + percentEncodeQueryValue(fields.seconds) +
           "&fileName=" + percentEncodeQueryValue(fields.fileName);
}

std::optional<QUrl> parseEndpoint(const QString &text)
{
    QString value = text.trimmed();
    if (!value.contains(QStringLiteral("://")))
        value.prepend(QStringLiteral("https://"));
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme();
    // port() is -1 when none is given, which passes; only an explicit 0 is refused. A path of "/"
    // alone is accepted.
    if (!url.isValid() || (scheme != u"https" && scheme != u"http") || url.host().isEmpty() ||
        url.port() == 0 || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment() ||
        (!url.path().isEmpty() && url.path() != u"/"))
        return std::nullopt;
    // A fresh URL made from the checked parts only, so nothing else of the text survives.
    QUrl endpoint;
    endpoint.setScheme(scheme);
    endpoint.setHost(url.host());
    // A port of -1 leaves the port unset.
    endpoint.setPort(url.port());
    return endpoint;
}

QUrl nowPlayingUrl(const QUrl &endpoint, const NowPlayingFields &fields)
{
    // Built from encoded bytes: the query's escapes go out exactly as written here.
    return QUrl::fromEncoded(endpoint.toEncoded() + "/cgi-bin/add_song.cgi?" +
                                 nowPlayingQuery(fields),
                             QUrl::StrictMode);
}

} // namespace tunora
