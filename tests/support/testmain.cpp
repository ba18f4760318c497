#include "platform/shell/ApplicationFont.h"
#include "platform/shell/MessageBox.h"

#ifdef TUNORA_TEST_DESKTOP
#include "DesktopSession.h"

#include <memory>
#endif

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

bool onlyListsTests(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
#ifdef TUNORA_TEST_DESKTOP
    // The windows of this program go to a desktop of its own with a window manager, which
    // must run before the application connects. Listing the tests needs none.
    auto session = std::make_unique<tunora::test::DesktopSession>();
    if (!onlyListsTests(argc, argv)) {
        if (session->start()) {
            qputenv("DISPLAY", session->display().toLocal8Bit());
            qputenv("QT_QPA_PLATFORM", "xcb");
            tunora::test::detail::setDesktop(session.get(), QString());
        } else {
            tunora::test::detail::setDesktop(nullptr, session->notAvailableReason());
        }
    }
#else
    (void)onlyListsTests;
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // CI runs without a login session; give Qt a private runtime folder instead of a warning.
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    QStandardPaths::setTestModeEnabled(true);
    // The tests' requests go to servers on this machine, which the proxy settings of the
    // machine running them would send elsewhere; tests of those settings set their own.
    for (const char *name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                             "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"})
        qunsetenv(name);
    int result = 0;
    {
        QApplication app(argc, argv);
        // The same font as the program, so that text measured in window tests matches.
        tunora::setApplicationFont();
        // A test that did not expect a message box still never blocks on one.
        tunora::setMessageBoxHandler(
            [](const tunora::MessageRequest &) { return QMessageBox::NoButton; });
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
#ifdef TUNORA_TEST_DESKTOP
    // The application has closed its connection; now the desktop may go.
    tunora::test::detail::setDesktop(nullptr, QStringLiteral("the desktop has stopped"));
    session.reset();
#endif
    return result;
}
