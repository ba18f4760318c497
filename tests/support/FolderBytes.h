#pragma once

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <dirent.h>

namespace tunora::test {

// The names in a folder as their bytes, hidden ones included, sorted. Qt's own listing turns
// a name that is not UTF-8 into another one.
inline QList<QByteArray> namesIn(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Removes a folder with everything in it, names that Qt cannot reach included.
inline void removeTree(const QByteArray &folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(folder.toStdString(), ignored);
}

} // namespace tunora::test
