#pragma once

class QProcess;

namespace tunora::test {

// Makes a process started afterwards end when this test program ends, however it ends: a
// crash, a timeout's SIGKILL, a kill by hand. The kernel sends the process SIGKILL when the
// thread that started it goes, so start it from the main thread, which lives as long as the
// program does.
void endWithTestProgram(QProcess &process);

} // namespace tunora::test
