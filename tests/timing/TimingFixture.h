#pragma once

#include "app/Forms.h"
#include "platform/shell/MessageBox.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class frmTiming;
class QTreeWidgetItem;

// A fresh set of windows with settings in a temporary folder, English AM/PM words, a wall
// clock the test sets, and every message box recorded (answered with `answer`).
class TimingFixture : public ::testing::Test
{
protected:
    TimingFixture();
    ~TimingFixture() override;

    // Loads the timing window (its start-up runs once) and hands it the fake clock.
    frmTiming &timing();

    // Sets the wall clock to that time of day and runs one clock tick.
    void tickAt(QTime time);

    // Time texts, targets and keys of the rows, in list order.
    QStringList column(int column);
    QStringList selectedTimes();
    void addEvent(const QString &time, const QString &path, const QString &target);
    QString writeFile(const QString &name, const QByteArray &content);

    QTemporaryDir dir;
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(8, 0, 0));
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    std::unique_ptr<Forms> windows;

private:
    QLocale m_previousLocale;
};
