#pragma once

#include <QByteArrayView>
#include <QString>

// The one way the program writes a file. A name is its bytes as the system takes them (see
// localFileName): nothing encodes it again on the way.
//
// The name is looked up once: its folder is opened, and everything after works relative to
// that folder's handle, so the file that was checked is the one written even when the name
// is changed meanwhile. A symbolic link is followed, link after link, to the regular file or
// the new name it leads to; a device, a FIFO, a socket, a folder or a loop of links is
// refused with a reason that names it. A file or a folder without any write bit is read-only
// whoever runs the program, root included.
namespace tunora {

// Replaces the file with `bytes` whole, or leaves whatever was there byte for byte. The bytes
// go to a temporary file in the folder, without a name where the file system allows, which
// is synced and given the old file's mode, owner and group (as far as the system lets this
// user give them) before it takes the name; the folder is synced after. A temporary file
// left by a save that was killed is removed by the next save of that name. False on any
// failure (full disk, read-only folder, missing folder), with the reason in `error`.
bool saveWholeFile(QByteArrayView name, QByteArrayView bytes, QString *error = nullptr);

// Appends `bytes` to the file in one write: afterwards the file holds all of them or none
// (a write cut short is taken back). A missing file is made whole as saveWholeFile makes
// one, so a failed first append leaves no file. False on any failure, with the reason in
// `error`.
bool appendWhole(QByteArrayView name, QByteArrayView bytes, QString *error = nullptr);

} // namespace tunora
