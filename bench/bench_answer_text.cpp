// Reading the now-playing answer: answerText on hostile pages of at most 8 KiB (the most the
// window keeps of an answer), beside the floor of libxml2's HTML parser alone on the same
// bytes, reporting nothing. The closing lines print each page's medians in processor time and
// their ratio, and the slowest page against the 100 ms a window may hold up the decks' timers;
// the repetitions of both run interleaved in random order.
#include "bench/BenchSupport.h"
#include "platform/web/AnswerText.h"

#include <QByteArray>

#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr qsizetype kLimit = 8 * 1024;

QByteArray nestedTables(int levels, const QByteArray &inner)
{
    return QByteArray("<table><tr><td>").repeated(levels) + inner +
           QByteArray("</td></tr></table>").repeated(levels);
}

QByteArray repeated(const QByteArray &piece, const QByteArray &tail = QByteArray())
{
    QByteArray page;
    while (page.size() + piece.size() + tail.size() <= kLimit)
        page += piece;
    return page + tail;
}

struct Page
{
    const char *name;
    QByteArray body;
};

const std::vector<Page> &pages()
{
    static const std::vector<Page> all = {
        {"NestedTables10000Cut", nestedTables(10000, "Song accepted").left(kLimit)},
        {"NestedTables100", nestedTables(100, "Song accepted")},
        {"UnclosedElements", repeated("<b>")},
        {"EndTagsOverADeepStack",
         repeated("<div>").left(kLimit / 2) + repeated("</span>").left(kLimit / 2)},
        {"ReferencesWithoutSemicolon", repeated("&amp")},
        {"NumericReferences", repeated("&#150;")},
        {"EmptyComments", repeated("<!-->")},
        {"BogusCommentsWithoutEnd", repeated("<?x")},
        {"OneLongAttribute", "<a title=\"" + QByteArray(kLimit - 32, 'x') + "\">Song</a>"},
        {"Paragraphs", repeated("<p>Song accepted &mdash; thank you</p>")},
        {"UnclosedScript", "<script>" + repeated("if (a < b) { c(); }")},
    };
    return all;
}

void BM_answerText(benchmark::State &state)
{
    const Page &page = pages()[size_t(state.range(0))];
    state.SetLabel(page.name);
    for (auto _ : state)
        benchmark::DoNotOptimize(tunora::answerText(page.body, "text/html"));
    state.SetBytesProcessed(state.iterations() * page.body.size());
}

// libxml2 reading the bytes as they are, reporting nothing.
void BM_libxml2Floor(benchmark::State &state)
{
    const Page &page = pages()[size_t(state.range(0))];
    state.SetLabel(page.name);
    htmlSAXHandler nothing = {};
    for (auto _ : state) {
        htmlParserCtxtPtr context =
            htmlCreateMemoryParserCtxt(page.body.constData(), int(page.body.size()));
        *context->sax = nothing;
        htmlCtxtUseOptions(context, HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                        HTML_PARSE_NOWARNING);
        htmlParseDocument(context);
        htmlFreeParserCtxt(context);
    }
    state.SetBytesProcessed(state.iterations() * page.body.size());
}

void pageArguments(benchmark::internal::Benchmark *benchmark)
{
    for (size_t i = 0; i < pages().size(); ++i)
        benchmark->Arg(int(i));
}

// Prints, per page, the medians of both in processor time and their ratio.
class PageReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_medians[run.report_label][run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        double slowest = 0;
        std::string slowestPage;
        for (const auto &[page, medians] : m_medians) {
            const auto ours = medians.find("BM_answerText");
            const auto floor = medians.find("BM_libxml2Floor");
            if (ours == medians.end() || floor == medians.end() || floor->second <= 0)
                continue;
            std::printf("%-28s answerText %8.1f us  libxml2 alone %8.1f us  ratio %.2f\n",
                        page.c_str(), ours->second, floor->second, ours->second / floor->second);
            if (ours->second > slowest) {
                slowest = ours->second;
                slowestPage = page;
            }
        }
        std::printf("slowest page: %s, %.2f ms (a window may hold the event loop 100 ms)\n",
                    slowestPage.c_str(), slowest / 1000);
    }

private:
    std::map<std::string, std::map<std::string, double>> m_medians;
};

} // namespace

BENCHMARK(BM_answerText)
    ->Apply(pageArguments)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.05)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_libxml2Floor)
    ->Apply(pageArguments)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.05)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    PageReporter reporter;
    tunora::bench::runInterleaved(argc, argv, reporter);
    return 0;
}
