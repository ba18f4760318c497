#pragma once

#include <functional>

class QWidget;

// The question that closing a main window asks, and ending the run.
class ProgramExit
{
public:
    // Asks "Exit Program ?"; true when the answer is Yes.
    static bool ask(QWidget *parent);
    // Ends the run: the event loop returns without any window's close handling.
    static void end();
    // True once the run is ending: windows then close without their own closing handling.
    static bool ending();
    // Tests replace the ending to see that it was taken (and reset it with an empty one).
    static void setEnder(std::function<void()> ender);
};
