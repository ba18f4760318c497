#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Reading folders for the drive, folder and file lists and the folder search. Names are only
// compared and joined here; nothing typed by the operator reaches a shell or another program.
namespace tunora {

// "*" stands for any run of characters, "?" for exactly one; letter case is ignored.
bool wildcardMatch(QStringView pattern, QStringView name);

// Names that are not valid UTF-8 keep their bytes (platform/files/LocalFileName.h), so every
// name listed can be opened again.
struct FolderListing
{
    bool readable = false;
    // Subfolders, not following symbolic links, hidden ones left out; sorted ignoring case.
    QStringList folders;
    // Names of regular files, and of links to regular files, that match the pattern, hidden
    // ones left out; sorted ignoring case.
    QStringList files;
};

enum class ListingParts
{
    FoldersOnly,
    FilesOnly,
    FoldersAndFiles
};

// One pass over the folder. A folder that cannot be opened gives readable false.
FolderListing readFolder(const QString &folder, const QString &pattern,
                         ListingParts parts = ListingParts::FoldersAndFiles);

// The folder and a name in it, with one separator between them also at the root "/".
QString joinPath(const QString &folder, const QString &name);

// An absolute, clean form of a folder typed or stored as text: no final separator except for
// the root.
QString cleanFolder(const QString &folder);

// The mounted file systems, as the folders they are mounted on.
QStringList mountedDrives();
// The mount point that holds the folder.
QString driveOf(const QString &folder);

// The folder last opened on each drive, so that choosing a drive returns to it; the drive's
// own root when none was opened there yet.
QString driveCurrentFolder(const QString &drive);
void setDriveCurrentFolder(const QString &folder);

} // namespace tunora
