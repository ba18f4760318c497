/*
 * Holds two process-wide values in function-local statics: a replacement for ending the run, and a
 * flag set when the real ending starts. When a replacement is set, end() calls only the
 * replacement and leaves the flag false. handleMainWindowClose reads the flag to accept closes
 * without each window's handling.
 */
#include "app/ProgramExit.h"

#include "platform/shell/MessageBox.h"

#include <QCoreApplication>

namespace {
std::function<void()> &enderRef()
{
    static std::function<void()> ender;
    return ender;
}

bool &endingRef()
{
    static bool ending = false;
    return ending;
}
} // namespace

bool ProgramExit::ask(QWidget *parent)
{
    return tunora::showMessage(parent, QStringLiteral("Exit Program ?"),
                               QStringLiteral("Tunora Broadcast"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::NoIcon,
                               QMessageBox::Yes) == QMessageBox::Yes;
}

void ProgramExit::end()
{
    if (const auto &ender = enderRef()) {
        ender();
        return;
    }
    // Set before exit(0), so any window closed from here on is accepted without its own handling.
    endingRef() = true;
    // exit(), unlike quit(), sends no close events: no window runs its closing handling.
    QCoreApplication::exit(0);
}

bool ProgramExit::ending()
{
    return endingRef();
}

void ProgramExit::setEnder(std::function<void()> ender)
{
    enderRef() = std::move(ender);
}
