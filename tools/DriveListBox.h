#pragma once

#include <QComboBox>

namespace tunora {

// The mounted file systems; the chosen one is the drive. driveChanged follows every change of
// the drive, by the operator or by code, and not a choice of the drive already shown.
class DriveListBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DriveListBox(QWidget *parent = nullptr);

    QString drive() const;
    // A drive that is not listed (a file system mounted since) is added first.
    void setDrive(const QString &drive);
    // Lists the file systems mounted now and keeps the chosen drive.
    void refresh();

signals:
    void driveChanged();

private:
    QString m_drive;
};

} // namespace tunora
