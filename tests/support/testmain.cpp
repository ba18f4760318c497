#include "platform/shell/ApplicationFont.h"
#include "platform/shell/MessageBox.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // CI runs without a login session; give Qt a private runtime folder instead of a warning.
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // The same font as the program, so that text measured in window tests matches.
    tunora::setApplicationFont();
    // A test that did not expect a message box still never blocks on one.
    tunora::setMessageBoxHandler(
        [](const tunora::MessageRequest &) { return QMessageBox::NoButton; });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
