#pragma once

#include <QByteArray>
#include <QString>

namespace tunora {

// Replaces the file with `bytes` whole, or leaves whatever was there byte for byte: the
// bytes go to a temporary file beside it that takes the name only once everything was
// written. False on any failure (full disk, read-only folder, missing folder), with the
// reason in `error` when given; no temporary file is left behind. Only a regular file or a
// new name is written, through links as saveTarget says. A file or folder without any write
// bit is read-only whoever runs the program, root included.
bool saveWholeFile(const QString &fileName, const QByteArray &bytes, QString *error = nullptr);

// Appends `bytes` to the file in one write, creating it when missing: afterwards the file
// holds all of them or none (a write cut short is taken back). Only a regular file is
// written to, through links as saveTarget says. False on any failure, with the reason in `error`
// when given.
bool appendWhole(const QString &fileName, const QByteArray &bytes, QString *error = nullptr);

} // namespace tunora
