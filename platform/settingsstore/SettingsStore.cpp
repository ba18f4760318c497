#include "platform/settingsstore/SettingsStore.h"

#include "platform/files/FileKind.h"
#include "platform/files/FileSave.h"
#include "platform/files/LocalFileName.h"
#include "platform/settingsstore/IniDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunora {

namespace {
QString &folderRef()
{
    static QString folder;
    return folder;
}

QString &failureRef()
{
    static QString failure;
    return failure;
}

// Only the first failure is kept: the operator is told once.
void noteFailure(const QString &file, const QString &why)
{
    if (!failureRef().isEmpty())
        return;
    failureRef() =
        QStringLiteral("%1 could not be written: %2.").arg(QDir::toNativeSeparators(file), why);
}

QString iniPath(const QString &appName)
{
    // Application names are fixed texts of the program, but keep them to one file name.
    QString safe = appName;
    safe.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QDir(settingsFolder()).filePath(safe + QStringLiteral(".ini"));
}

enum class FileState
{
    Missing,
    Readable,
    TooLarge,
    Refused,
};

struct SettingsFile
{
    FileState state = FileState::Missing;
    QByteArray bytes;
    // Why a file was refused: what it is, or the system's error.
    QString why;
};

// What a file that is no regular file is, named where its links lead.
QString refusedAs(const QString &path, mode_t mode)
{
    QFileInfo end(path);
    for (int links = 0; links < 40 && end.isSymLink(); ++links)
        end.setFile(end.symLinkTarget());
    const QString shown = QDir::toNativeSeparators(displayFileName(path));
    if (end.filePath() == path)
        return QStringLiteral("%1 is %2, not a regular file").arg(shown, fileKind(mode));
    return QStringLiteral("%1 leads to %2, which is %3, not a regular file")
        .arg(shown, QDir::toNativeSeparators(displayFileName(end.filePath())), fileKind(mode));
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The settings file's bytes. What the name names, links followed, is asked before it is
// opened: a FIFO, a device or anything else that is no regular file is never opened, and a
// file larger than settings take is not read. The open itself never waits, and what was
// opened is checked again.
SettingsFile readSettingsFile(const QString &path)
{
    const QByteArray name = localFileName(path);
    const auto failed = [](int code) {
        return code == ENOENT ? SettingsFile{}
                              : SettingsFile{FileState::Refused, {}, systemError(code)};
    };
    struct stat info;
    if (::stat(name.constData(), &info) != 0)
        return failed(errno);
    if (!S_ISREG(info.st_mode))
        return {FileState::Refused, {}, refusedAs(path, info.st_mode)};
    if (info.st_size > kLargestSettingsFile)
        return {FileState::TooLarge, {}, {}};
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    SettingsFile file{FileState::Refused, {}, QStringLiteral("it changed while it was read")};
    struct stat opened;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        // A byte more than the file held tells the end, or a file that grew meanwhile: read on,
        // up to one byte more than settings take. A regular file gives less than asked for only
        // at its end.
        file.bytes.resize(qMin<qint64>(opened.st_size, kLargestSettingsFile) + 1);
        qsizetype got = 0;
        int readError = 0;
        for (;;) {
            const ssize_t n = ::read(fd, file.bytes.data() + got, size_t(file.bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                readError = errno;
            if (n <= 0)
                break;
            got += n;
            if (got < file.bytes.size())
                break;
            if (got > kLargestSettingsFile)
                break;
            file.bytes.resize(qMin<qsizetype>(got * 2, kLargestSettingsFile + 1));
        }
        if (readError != 0) {
            file = {FileState::Refused, {}, systemError(readError)};
        } else if (got > kLargestSettingsFile) {
            file = {FileState::TooLarge, {}, {}};
        } else {
            file.bytes.truncate(got);
            file.state = FileState::Readable;
        }
    }
    ::close(fd);
    return file;
}
} // namespace

QString settingsFolder()
{
    if (!folderRef().isEmpty())
        return folderRef();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tunora");
}

void setSettingsFolder(const QString &folder)
{
    folderRef() = folder;
}

QString GetSetting(const QString &appName, const QString &section, const QString &key,
                   const QString &defaultValue)
{
    const SettingsFile file = readSettingsFile(iniPath(appName));
    if (file.state != FileState::Readable)
        return defaultValue;
    const std::optional<QString> value = IniDocument(file.bytes).value(section, key);
    if (!value || value->size() > kLongestSettingValue)
        return defaultValue;
    return *value;
}

void SaveSetting(const QString &appName, const QString &section, const QString &key,
                 const QString &value)
{
    QDir().mkpath(settingsFolder());
    const QString path = iniPath(appName);
    const SettingsFile file = readSettingsFile(path);
    switch (file.state) {
    case FileState::Missing:
    case FileState::Readable:
        break;
    case FileState::TooLarge:
        // Never read, so rewriting it would lose whatever it holds.
        noteFailure(path, QStringLiteral("%1 is larger than %2 bytes, more than settings take; "
                                         "it was left as it was")
                              .arg(QDir::toNativeSeparators(path))
                              .arg(kLargestSettingsFile));
        return;
    case FileState::Refused:
        noteFailure(path, file.why + QStringLiteral("; it was left as it was"));
        return;
    }
    IniDocument document(file.bytes);
    if (!document.setValue(section, key, value))
        return;
    // A file the store would not read again is not written.
    if (document.bytes().size() > kLargestSettingsFile) {
        noteFailure(path, QStringLiteral("it would grow larger than %1 bytes, more than settings "
                                         "take; it was left as it was")
                              .arg(kLargestSettingsFile));
        return;
    }
    QString why;
    if (!saveWholeFile(localFileName(path), document.bytes(), &why))
        noteFailure(path, why);
}

QString settingsWriteFailure()
{
    return failureRef();
}

void clearSettingsWriteFailure()
{
    failureRef().clear();
}

} // namespace tunora
