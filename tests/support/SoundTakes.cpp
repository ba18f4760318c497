/*
 * Counts pulsesink underflow warnings through a GStreamer log hook and replays a sound test's take
 * when it failed while one happened. installWatch() initialises GStreamer and adds the hook once
 * per process; the hook raises a process-wide counter, and each SinkUnderflowWatch reports the
 * growth since its construction. playTakes runs each take with its gtest results captured, then
 * either retries or passes them on to the real test.
 */
#include "SoundTakes.h"

#include <gst/gst.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace tunora::test {

namespace {

// The log function runs on whichever thread logs, so the counter is atomic.
std::atomic<int> g_underflows{0};

void countUnderflows(GstDebugCategory *category, GstDebugLevel level, const gchar *, const gchar *,
                     gint, GObject *, GstDebugMessage *message, gpointer)
{
    // Only warnings and more severe levels from the "pulse" category pass; a nonzero strcmp means
    // another category.
    if (level > GST_LEVEL_WARNING || std::strcmp(gst_debug_category_get_name(category), "pulse"))
        return;
    const gchar *text = gst_debug_message_get(message);
    if (text && std::strstr(text, "underflow"))
        ++g_underflows;
}

void installWatch()
{
    // The static initializer runs once however many watches are made. If gst_init_check fails, no
    // hook is added and counts stay 0.
    static const bool installed = [] {
        if (!gst_init_check(nullptr, nullptr, nullptr))
            return false;
        // pulsesink says so as a warning; a level asked for by GST_DEBUG stays as it is.
        if (!std::getenv("GST_DEBUG"))
            gst_debug_set_threshold_for_name("pulse", GST_LEVEL_WARNING);
        gst_debug_add_log_function(countUnderflows, nullptr, nullptr);
        return true;
    }();
    (void)installed;
}

} // namespace

SinkUnderflowWatch::SinkUnderflowWatch()
{
    installWatch();
    m_start = g_underflows.load();
}

int SinkUnderflowWatch::count() const
{
    return g_underflows.load() - m_start;
}

void playTakes(const std::function<void()> &take, const std::function<void()> &renew, int takes)
{
    for (int n = 1;; ++n) {
        ::testing::TestPartResultArray results;
        int underflows = 0;
        {
            // Results reported on this thread go into `results` instead of the test. The scope
            // ends before they are read, so the ADD_FAILURE_AT below reaches the real reporter.
            const ::testing::ScopedFakeTestPartResultReporter intercept(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &results);
            const SinkUnderflowWatch watch;
            take();
            underflows = watch.count();
        }
        bool failed = false;
        for (int i = 0; i < results.size(); ++i)
            failed = failed || results.GetTestPartResult(i).failed();
        // A retry needs a failure, an underflow and a take left; with takes = 4, takes 1 to 3 may
        // be replayed and take 4 is always reported.
        if (failed && underflows > 0 && n < takes) {
            std::cout << "take " << n << " of at most " << takes << ": the sound server's sink "
                      << "underflowed " << underflows << " time(s) and the checks failed; "
                      << "playing it again. The failures were:\n";
            for (int i = 0; i < results.size(); ++i)
                std::cout << results.GetTestPartResult(i) << "\n";
            if (renew)
                renew();
            continue;
        }
        // Failures are re-added at their original file and line. A skip is replayed with
        // GTEST_SKIP, which returns from playTakes at once.
        for (int i = 0; i < results.size(); ++i) {
            const ::testing::TestPartResult &result = results.GetTestPartResult(i);
            if (result.skipped())
                GTEST_SKIP() << result.message();
            if (result.failed())
                ADD_FAILURE_AT(result.file_name() ? result.file_name() : "unknown",
                               result.line_number())
                    << result.message()
                    << (underflows > 0 ? "\n(take " + std::to_string(n) + ", a sink underflowed " +
                                             std::to_string(underflows) + " time(s) in it)"
                                       : std::string());
        }
        return;
    }
}

} // namespace tunora::test
