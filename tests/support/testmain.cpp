#include "platform/shell/MessageBox.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // A test that did not expect a message box still never blocks on one.
    tunora::setMessageBoxHandler(
        [](const tunora::MessageRequest &) { return QMessageBox::NoButton; });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
