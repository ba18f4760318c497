/*
 * Reads and writes M3U playlists through TextLineReader. open records the playlist's folder, which
 * readLine passes to listedName with each line's bytes, so open must come before any read. save
 * refuses any path holding a line break, then has saveWholeFile write the bytes encode builds.
 */
#include "decks/M3uFile.h"

#include "platform/files/FileSave.h"
#include "platform/files/ListedPath.h"
#include "platform/files/LocalFileName.h"

#include <QFileInfo>

namespace tunora {

bool M3uFile::open(const QString &fileName)
{
    // The folder is set even when the open fails.
    m_folder = QFileInfo(fileName).absolutePath();
    return m_reader.open(fileName);
}

void M3uFile::close()
{
    m_reader.close();
}

M3uFile::ReadStatus M3uFile::readLine(QString &line)
{
    QByteArrayView bytes;
    // Failed, and any status outside the three handled cases, both give ReadStatus::Failed.
    switch (m_reader.readLineBytes(bytes)) {
    case TextLineReader::Status::Line:
        line = listedName(bytes, m_folder);
        return ReadStatus::Line;
    case TextLineReader::Status::End:
        return ReadStatus::End;
    case TextLineReader::Status::Failed:
        break;
    }
    return ReadStatus::Failed;
}

QByteArray M3uFile::encode(const QStringList &paths)
{
    // The leading bytes come from TextLineReader::fileStart for the first path; an empty list
    // gives an empty file.
    QByteArray bytes = paths.isEmpty() ? QByteArray() : TextLineReader::fileStart(paths.first());
    for (const QString &path : paths) {
        // A name's kept bytes are written back as they were: the line names the same file.
        bytes += localFileName(path);
        bytes += "\r\n";
    }
    return bytes;
}

bool M3uFile::save(const QString &fileName, const QStringList &paths, QString *errorText)
{
    // A line break inside a path would read back as two paths.
    for (const QString &path : paths) {
        if (path.contains(QLatin1Char('\r')) || path.contains(QLatin1Char('\n'))) {
            if (errorText)
                *errorText = QStringLiteral("The path \"%1\" holds a line break; a playlist "
                                            "holds each path on one line.")
                                 .arg(path);
            return false;
        }
    }
    return saveWholeFile(localFileName(fileName), encode(paths), errorText);
}

} // namespace tunora
