/*
 * Implements TimingFixture. The constructor points the settings at a temporary folder, fixes the
 * default locale to US English, records each message box text and answers it with `answer`, stubs
 * the file chooser, and builds fresh windows. timing() loads the timing window and attaches the
 * fixture's `now` as its clock source on first load only; tickAt moves `now` and runs the window's
 * timer handler. The destructor drops the windows before it resets the handlers they may call,
 * then restores the earlier default locale.
 */
#include "TimingFixture.h"

#include "platform/settingsstore/SettingsStore.h"
#include "timing/FileChooser.h"
#include "timing/frmTiming.h"

#include <QFile>
#include <QTreeWidget>

TimingFixture::TimingFixture()
{
    // m_previousLocale is built before this body runs, so it already holds the earlier default,
    // which the destructor restores.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    tunora::setSettingsFolder(dir.filePath(QStringLiteral("settings")));
    // The handler captures this; the destructor replaces it so that no later message box reaches a
    // destroyed fixture.
    tunora::setMessageBoxHandler([this](const tunora::MessageRequest &request) {
        messages << request.text;
        return answer;
    });
    // No test may open a real file dialog.
    setFileChooserHandler([](const FileRequest &) { return QString(); });
    windows = std::make_unique<Forms>();
}

TimingFixture::~TimingFixture()
{
    windows.reset();
    setFileChooserHandler({});
    tunora::setMessageBoxHandler(
        [](const tunora::MessageRequest &) { return QMessageBox::NoButton; });
    QLocale::setDefault(m_previousLocale);
}

frmTiming &TimingFixture::timing()
{
    // This is checked before windows->timing() loads the window, so the source is set only on the
    // first load.
    const bool first = !windows->isTimingLoaded();
    frmTiming &window = windows->timing();
    if (first)
        window.clock().setSource([this] { return now; });
    return window;
}

void TimingFixture::tickAt(QTime time)
{
    // Only the time of day changes; the date stays the same.
    now = QDateTime(now.date(), time);
    timing().Timer1_Timer();
}

QStringList TimingFixture::column(int column)
{
    QStringList texts;
    QTreeWidget *list = timing().lstEvents;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        texts << list->topLevelItem(row)->text(column);
    return texts;
}

QStringList TimingFixture::selectedTimes()
{
    QStringList texts;
    QTreeWidget *list = timing().lstEvents;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        if (list->topLevelItem(row)->isSelected())
            texts << list->topLevelItem(row)->text(frmTiming::ColTime);
    return texts;
}

void TimingFixture::addEvent(const QString &time, const QString &path, const QString &target)
{
    // The call receives a local copy, so any change it makes to the text stays here.
    QString text = time;
    timing().AddEventToList(text, path, target);
}

QString TimingFixture::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // A failed open is recorded as a test failure, and the path is returned either way.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}
