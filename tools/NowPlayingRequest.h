#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace tunora {

// Every byte of the text outside the unreserved characters (letters, digits, "-", ".", "_",
// "~") written as "%" and two upper-case hexadecimal digits, so that no typed or tagged text
// can change the form of a query. The text goes as UTF-8, except the bytes of a file name
// that are not UTF-8 (kept as platform/files keeps them), which go as they are.
QByteArray percentEncodeQueryValue(const QString &text);

// The values of one song submission, as the window's text boxes hold them.
struct NowPlayingFields
{
    QString pass;
    QString handle;
    QString title;
    QString artist;
    QString album;
    QString seconds;
    QString fileName;
};

// "version=2&pass=...&handle=...&title=...&artist=...&album=...&seconds=...&fileName=...",
// every value percent-encoded.
QByteArray nowPlayingQuery(const NowPlayingFields &fields);

// The service's address as the setting holds it: "https" or "http", a host and at most a
// port other than 0 (a bare host means https). Anything more (a path, a query, a user part)
// or any other scheme gives nothing, so the setting can only choose where the request goes.
std::optional<QUrl> parseEndpoint(const QString &text);

// The endpoint with the submission path and the query.
QUrl nowPlayingUrl(const QUrl &endpoint, const NowPlayingFields &fields);

} // namespace tunora
