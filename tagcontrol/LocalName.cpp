#include "LocalName.h"

namespace tagsmith {

namespace {

constexpr char16_t kKeptByteBase = 0xDC00;

// A low surrogate after a high one is half of a real character, not a kept byte.
bool isKeptByte(const QString &name, qsizetype i)
{
    const char16_t c = name.at(i).unicode();
    return c >= 0xDC80 && c <= 0xDCFF && !(i > 0 && name.at(i - 1).isHighSurrogate());
}

} // namespace

QByteArray localName(const QString &fileName)
{
    QByteArray bytes;
    bytes.reserve(fileName.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < fileName.size(); ++i) {
        if (!isKeptByte(fileName, i))
            continue;
        bytes += QStringView(fileName).sliced(runStart, i - runStart).toUtf8();
        bytes += char(fileName.at(i).unicode() - kKeptByteBase);
        runStart = i + 1;
    }
    bytes += QStringView(fileName).sliced(runStart).toUtf8();
    return bytes;
}

} // namespace tagsmith
