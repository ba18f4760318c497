/*
 * Reads one folder with opendir and readdir on its disk bytes. Entries are split into subfolders
 * and wildcard-matched regular files, both sorted ignoring case. The file also joins and cleans
 * paths and lists mount points. It keeps a process-wide map from each drive to the folder last
 * opened on it; setDriveCurrentFolder writes the map and driveCurrentFolder reads it, both keyed
 * through driveOf.
 */
#include "tools/FolderScan.h"

#include "platform/files/LocalFileName.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStorageInfo>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace tunora {

namespace {

bool sameLetter(QChar a, QChar b)
{
    if (a == b)
        return true;
    // Most names are plain ASCII: no table to look up for those.
    if (a.unicode() < 0x80 && b.unicode() < 0x80) {
        // Capitals lie 32 below small letters: 'A' (65) plus 32 is 'a' (97).
        const auto lower = [](char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c; };
        return lower(a.unicode()) == lower(b.unicode());
    }
    // Other characters compare by their case folding.
    return a.toCaseFolded() == b.toCaseFolded();
}

bool lessIgnoringCase(const QString &a, const QString &b)
{
    // Example: "abc" and "ABC" are equal ignoring case. They then compare by code unit, so "ABC"
    // sorts first.
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    // Names that differ only in letter case keep one stable order.
    return c != 0 ? c < 0 : a < b;
}

QHash<QString, QString> &driveFolders()
{
    // Function-local static: created on first use and shared by every caller in the process.
    static QHash<QString, QString> folders;
    return folders;
}

} // namespace

bool wildcardMatch(QStringView pattern, QStringView name)
{
    // Greedy matching with one backtrack point. On a mismatch, the last '*' swallows one more name
    // character and matching resumes after it. Example: for pattern "*.mp3" and name "a.b.mp3",
    // '.' first fails against 'a', then against 'b' after the retries. It succeeds once starN
    // reaches 3, and ".mp3" matches the rest.
    qsizetype p = 0;
    qsizetype n = 0;
    // Where the last "*" was seen and how far the name had got then, to retry one further.
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') || sameLetter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest: "a*" matches "a". An empty pattern matches only an empty
    // name.
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

FolderListing readFolder(const QString &folder, const QString &pattern, ListingParts parts)
{
    FolderListing listing;
    // A NUL would cut the byte path short at the C call, so such a folder is refused as
    // unreadable.
    if (folder.isEmpty() || folder.contains(QChar(0)))
        return listing;
    DIR *dir = ::opendir(localFileName(folder).constData());
    if (!dir)
        return listing;
    listing.readable = true;
    const bool wantFolders = parts != ListingParts::FilesOnly;
    const bool wantFiles = parts != ListingParts::FoldersOnly;
    // Entries are examined relative to this descriptor, so their names never need joining with the
    // folder.
    const int fd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const char *raw = entry->d_name;
        // Hidden entries, "." and ".." all start with a dot.
        if (raw[0] == '.')
            continue;
        unsigned char type = entry->d_type;
        // DT_UNKNOWN comes from file systems that do not report the type. AT_SYMLINK_NOFOLLOW
        // classifies the entry itself, not a link's target, and an entry that has vanished is
        // skipped.
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(fd, raw, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(st.st_mode)   ? DT_DIR
                   : S_ISLNK(st.st_mode) ? DT_LNK
                   : S_ISREG(st.st_mode) ? DT_REG
                                         : DT_UNKNOWN;
        }
        // A link to a folder is DT_LNK, not DT_DIR, so the walk never enters it.
        if (type == DT_DIR) {
            if (wantFolders)
                listing.folders << fileNameFromLocal(raw);
            continue;
        }
        if (!wantFiles || (type != DT_REG && type != DT_LNK))
            continue;
        const QString name = fileNameFromLocal(raw);
        // Matched before the link is followed, so only matching links cost a second stat.
        if (!wildcardMatch(pattern, name))
            continue;
        // A link counts as the file it leads to, and only when that is a regular file.
        struct stat target;
        // Flags 0 follow the link to what it leads to.
        if (type == DT_LNK && (::fstatat(fd, raw, &target, 0) != 0 || !S_ISREG(target.st_mode)))
            continue;
        listing.files << name;
    }
    ::closedir(dir);
    // Sorted after closedir, since readdir gives whatever order the file system keeps.
    std::sort(listing.folders.begin(), listing.folders.end(), lessIgnoringCase);
    std::sort(listing.files.begin(), listing.files.end(), lessIgnoringCase);
    return listing;
}

QString joinPath(const QString &folder, const QString &name)
{
    // At the root, no second separator is added: joinPath("/", "x") is "/x".
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString cleanFolder(const QString &folder)
{
    // Relative text is resolved against the process's current folder, and "." and ".." are
    // collapsed.
    return QDir::cleanPath(QDir::current().absoluteFilePath(folder));
}

QStringList mountedDrives()
{
    QStringList drives;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        // A mount point reported by several volumes is listed once. Volumes not valid or not ready
        // are left out.
        if (volume.isValid() && volume.isReady() && !drives.contains(volume.rootPath()))
            drives << volume.rootPath();
    }
    std::sort(drives.begin(), drives.end(), lessIgnoringCase);
    return drives;
}

QString driveOf(const QString &folder)
{
    const QStorageInfo volume(folder);
    // Falls back to "/" when no volume holds the folder.
    return volume.isValid() ? volume.rootPath() : QStringLiteral("/");
}

QString driveCurrentFolder(const QString &drive)
{
    // A drive never opened maps to itself, its own root.
    return driveFolders().value(drive, drive);
}

void setDriveCurrentFolder(const QString &folder)
{
    // Replaces the drive's previous entry.
    driveFolders().insert(driveOf(folder), folder);
}

} // namespace tunora
