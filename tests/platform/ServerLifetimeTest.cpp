// The servers a test starts (Xvfb, openbox, pulseaudio) end with the test program, also when
// it ends without running a destructor: killed by a timeout or by hand, or crashed.
#include "support/WaitFor.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct EndCase
{
    const char *name;
    int signal;
};

// Whether the process, a child of this one (here: an orphan it took in), has ended; reaps it
// when it has.
bool reaped(pid_t pid)
{
    return ::waitpid(pid, nullptr, WNOHANG) == pid;
}

TEST(ServerLifetimeTest, ServersEndWithTheTestProgramHoweverItEnds)
{
    // The holder's orphans come to this process rather than to init, so that it sees them
    // end and reaps them.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

    const EndCase cases[] = {{"killed", SIGKILL}, {"crashed", SIGSEGV}};
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.name);
        // What the servers leave behind goes into a folder of this test's.
        QTemporaryDir scratch;
        ASSERT_TRUE(scratch.isValid());
        QProcess holder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), scratch.path());
        holder.setProcessEnvironment(env);
        holder.setProcessChannelMode(QProcess::SeparateChannels);
        holder.start(QStringLiteral(TUNORA_SERVER_HOLDER), {});
        ASSERT_TRUE(holder.waitForStarted(10000)) << holder.errorString().toStdString();
        ASSERT_TRUE(tunora::test::waitFor(
            [&] {
                holder.waitForReadyRead(50);
                return holder.canReadLine() || holder.state() != QProcess::Running;
            },
            60s))
            << "the holder gave no process ids";
        const QString line = QString::fromLocal8Bit(holder.readLine()).trimmed();
        std::vector<pid_t> servers;
        for (const QString &id : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            servers.push_back(pid_t(id.toLongLong()));
        if (servers.empty()) {
            holder.kill();
            holder.waitForFinished(5000);
            GTEST_SKIP() << "no server could be started: "
                         << holder.readAllStandardError().toStdString();
        }

        ASSERT_EQ(::kill(pid_t(holder.processId()), c.signal), 0);
        ASSERT_TRUE(holder.waitForFinished(10000));
        EXPECT_EQ(holder.exitStatus(), QProcess::CrashExit);

        for (pid_t server : servers) {
            const bool ended = tunora::test::waitFor([&] { return reaped(server); }, 10s);
            EXPECT_TRUE(ended) << "server " << server << " outlived the program that started it";
            if (!ended) {
                ::kill(server, SIGKILL);
                ::waitpid(server, nullptr, 0);
            }
        }
        // Whatever else of theirs has ended, such as the window manager's start-up command,
        // is reaped too.
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
}

} // namespace
