/*
 * Keeps the chosen mount point in m_drive, beside the combo box's list. The index-change handler
 * updates it and emits driveChanged only when the text really differs. refresh rebuilds the list
 * with signals blocked, so a refresh never reports a change.
 */
#include "tools/DriveListBox.h"

#include "tools/FolderScan.h"

#include <QSignalBlocker>

namespace tunora {

DriveListBox::DriveListBox(QWidget *parent) : QComboBox(parent)
{
    refresh();
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1, as in an emptied box, counts as an empty drive.
        const QString chosen = index >= 0 ? itemText(index) : QString();
        if (chosen == m_drive)
            return;
        m_drive = chosen;
        emit driveChanged();
    });
}

QString DriveListBox::drive() const
{
    return m_drive;
}

void DriveListBox::setDrive(const QString &drive)
{
    int index = findText(drive);
    if (index < 0) {
        // Blocked only while adding, so the setCurrentIndex after it still reaches the handler and
        // can emit driveChanged.
        const QSignalBlocker blocker(this);
        addItem(drive);
        index = count() - 1;
    }
    setCurrentIndex(index);
}

void DriveListBox::refresh()
{
    const QSignalBlocker blocker(this);
    clear();
    addItems(mountedDrives());
    // On first use the drive is the one holding the program's current folder.
    if (m_drive.isEmpty())
        m_drive = driveOf(cleanFolder(QStringLiteral(".")));
    if (findText(m_drive) < 0)
        addItem(m_drive);
    setCurrentIndex(findText(m_drive));
}

} // namespace tunora
