// "Calculate Total" over 1,000 rows of MP3 and WAV files whose lengths are not known yet,
// beside an in-process GstDiscoverer loop over the same files, kind of file by kind of file
// (200 rows each). The closing lines print the time per file of both and their ratio for each
// kind and for the whole list, and where the lengths the rows got differ from the
// discoverer's and from the length each file was made with.
#include "app/Forms.h"
#include "app/Program.h"
#include "bench/BenchSupport.h"
#include "decks/DeckWindow.h"
#include "decks/frmPlayer.h"
#include "platform/mediagraph/GstMediaGraph.h"
#include "platform/settingsstore/SettingsStore.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each of the 5 kinds gets 8 lengths, so 40 files are made; 1,000 rows spread over 40 files give
// each file 25 rows and each kind 200.
constexpr int kRows = 1000;

// The order matters: kindName indexes its table by these values, and the benchmarks pass them as
// their argument 0 to KindCount - 1. KindCount stays last because it is used as the number of
// kinds.
enum Kind
{
    Wav,
    Mp3CbrInfo,
    Mp3CbrNoInfo,
    Mp3VbrInfo,
    Mp3VbrNoInfo,
    KindCount
};

const char *kindName(int kind)
{
    // The entries must follow the order of Kind, and the argument must be a valid kind.
    static const char *names[KindCount] = {"wav", "mp3 cbr, Info frame", "mp3 cbr, no Info frame",
                                           "mp3 vbr, Info frame", "mp3 vbr, no Info frame"};
    return names[kind];
}

// Runs an outside tool and returns true only if it ends normally with exit code 0 within 60
// seconds; a tool that hangs makes this return false, not block.
bool run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A tone followed by noise, so that a variable-bitrate encoder varies its frames' sizes.
bool writeVariedWav(const QString &path, int toneSeconds, int noiseSeconds, const QString &scratch)
{
    // The two parts go into fixed names in the scratch folder, so each call overwrites those left
    // by the one before.
    const QString tone = scratch + QStringLiteral("/tone.wav");
    const QString noise = scratch + QStringLiteral("/noise.wav");
    const QStringList format{QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                             QStringLiteral("2"),  QStringLiteral("-b"),    QStringLiteral("16")};
    // All three sox runs must succeed; the last one joins tone then noise into path, so its length
    // is the sum of the two parts.
    return run(QStringLiteral("sox"), QStringList{QStringLiteral("-n")}
                                          << format << tone << QStringLiteral("synth")
                                          << QString::number(toneSeconds) << QStringLiteral("sine")
                                          << QStringLiteral("440")) &&
           run(QStringLiteral("sox"), QStringList{QStringLiteral("-n")}
                                          << format << noise << QStringLiteral("synth")
                                          << QString::number(noiseSeconds)
                                          << QStringLiteral("pinknoise") << QStringLiteral("vol")
                                          << QStringLiteral("0.5")) &&
           run(QStringLiteral("sox"), {tone, noise, path});
}

struct Row
{
    // The path is first the master file, then the row's own link to it.
    QString path;
    int kind = 0;
    int seconds = 0; // the length the file was made with
};

// A few files of each kind, made once, and 1,000 rows that name them through hard links
// of their own.
struct Files
{
    QTemporaryDir dir;
    std::vector<Row> rows;

    Files()
    {
        // With these 8 lengths and 5 kinds there are 40 masters, in kind-major order: masters 0 to
        // 7 are WAV, 8 to 15 CBR with Info, and so on.
        constexpr int kLengths[] = {3, 5, 8, 11, 14, 17, 21, 26};
        std::vector<Row> masters;
        for (int kind = 0; kind < KindCount; ++kind) {
            for (int seconds : kLengths) {
                Row m{dir.filePath(
                          QStringLiteral("master-%1-%2.%3")
                              .arg(kind)
                              .arg(seconds)
                              .arg(kind == Wav ? QStringLiteral("wav") : QStringLiteral("mp3"))),
                      kind, seconds};
                // A scratch source shared by every VBR master and rewritten for each one before
                // lame encodes it.
                const QString wav = dir.filePath(QStringLiteral("source.wav"));
                bool made = false;
                switch (kind) {
                case Wav:
                    made = tunora::test::writeSineWav(m.path, seconds);
                    break;
                case Mp3CbrInfo:
                case Mp3CbrNoInfo:
                    made = tunora::test::writeSineMp3(m.path, seconds,
                                                      kind == Mp3CbrInfo
                                                          ? tunora::test::Mp3Header::Info
                                                          : tunora::test::Mp3Header::None);
                    break;
                default: {
                    // lame's -V 2 makes variable-bitrate frames; the -t added below leaves out the
                    // Xing/Info frame, which is what tells the two VBR kinds apart.
                    QStringList args{QStringLiteral("--quiet"), QStringLiteral("-V"),
                                     QStringLiteral("2")};
                    if (kind == Mp3VbrNoInfo)
                        args << QStringLiteral("-t");
                    // The length is split so the parts add back up: for 11 seconds, 5 of tone and
                    // 6 of noise.
                    made = writeVariedWav(wav, seconds / 2, seconds - seconds / 2, dir.path()) &&
                           run(QStringLiteral("lame"), args << wav << m.path);
                }
                }
                if (!made)
                    qFatal("cannot write %s (are sox and lame installed?)", qPrintable(m.path));
                masters.push_back(m);
            }
        }
        for (int i = 0; i < kRows; ++i) {
            // Row i takes master i % 40, so rows 0 to 7 are WAV, 8 to 15 CBR with Info, and the
            // pattern repeats every 40 rows.
            Row r = masters[size_t(i) % masters.size()];
            // The number is padded to four digits and keeps the master's last four characters, so
            // row 7 of a WAV becomes "row0007.wav".
            const QString link =
                dir.filePath(QStringLiteral("row%1-%2").arg(i, 4, 10, QLatin1Char('0'))) +
                r.path.right(4);
            // A hard link gives each row a path of its own to the same bytes, so only 40 files are
            // encoded. It works because the link and its master are in the same folder.
            if (::link(QFile::encodeName(r.path).constData(),
                       QFile::encodeName(link).constData()) != 0)
                qFatal("cannot link %s", qPrintable(link));
            r.path = link;
            rows.push_back(r);
        }
    }
};

Files &files()
{
    // Built on first call. main calls it before the benchmarks start, so making the files is not
    // timed.
    static Files f;
    return f;
}

// Whole seconds as the player stores them: halves to the even neighbour.
int wholeSeconds(double seconds)
{
    // Uses the default rounding mode, so 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(seconds));
}

// Per row of files().rows: seconds as "TotLength" holds them, and the discoverer's length.
std::vector<int> calculatedLengths(kRows, -1);
// Both vectors keep -1 for rows of any kind whose benchmark did not run. printLengthComparison
// then reports those rows as differing.
std::vector<double> discoveredLengths(kRows, -1.0);

// The rows of one kind, as indexes into files().rows.
std::vector<size_t> rowsOf(int kind)
{
    // The indexes come out in row order, 200 for each kind.
    std::vector<size_t> picked;
    for (size_t i = 0; i < files().rows.size(); ++i)
        if (files().rows[i].kind == kind)
            picked.push_back(i);
    return picked;
}

void fillList(DeckWindow &window, const std::vector<size_t> &rows)
{
    // The list is emptied, then given rows that carry only a location. Their length columns are
    // empty, so each calculation starts with no length known.
    window.mnuClear_Click();
    for (size_t i : rows) {
        auto *item = new QTreeWidgetItem(window.lstClipList);
        item->setText(DeckWindow::ColLocation, files().rows[i].path);
    }
}

void BM_CalculateTotal(benchmark::State &state)
{
    // range(0) is the kind, from kinds().
    const std::vector<size_t> rows = rowsOf(int(state.range(0)));
    auto windows = std::make_unique<Forms>();
    frmPlayer &window = windows->player();
    window.setTransitionType(0);
    for (auto _ : state) {
        state.PauseTiming();
        fillList(window, rows);
        state.ResumeTiming();
        window.cmdCalculate_Click();
        state.PauseTiming();
        // A run whose count label does not equal the number of rows filled is marked as an error.
        // TimeReporter then leaves it out, and main skips that kind.
        if (window.lblCantDeTemas->text() != QString::number(rows.size()))
            state.SkipWithError("the run did not count every row");
        state.ResumeTiming();
    }
    // window.row counts from 1, so the row numbered i is rows[i - 1]. Only the last run's lengths
    // are kept, and toInt gives 0 for text that is not a number.
    for (int i = 1; i <= window.rowCount() && size_t(i) <= rows.size(); ++i)
        calculatedLengths[rows[size_t(i) - 1]] =
            window.row(i)->text(DeckWindow::ColTotLength).toInt();
    state.SetLabel(kindName(int(state.range(0))));
    state.SetItemsProcessed(state.iterations() * int64_t(rows.size()));
    // kIsRate divides the files handled by the elapsed time, and kInvert turns that over, so the
    // counter shows the time one file took.
    state.counters["ms_per_file"] =
        benchmark::Counter(double(rows.size()) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DiscovererLoop(benchmark::State &state)
{
    const std::vector<size_t> rows = rowsOf(int(state.range(0)));
    // Without a discoverer the function returns before its loop, and this kind keeps its -1
    // lengths.
    GstDiscoverer *discoverer = tunora::bench::newDiscoverer(state);
    if (!discoverer)
        return;
    // URIs are made once, outside the timed loop, so only discovery is measured.
    std::vector<QByteArray> uris;
    for (size_t i : rows) {
        gchar *uri =
            gst_filename_to_uri(QFile::encodeName(files().rows[i].path).constData(), nullptr);
        uris.emplace_back(uri);
        g_free(uri);
    }
    std::vector<double> lengths(uris.size(), 0.0);
    for (auto _ : state) {
        for (size_t i = 0; i < uris.size(); ++i) {
            GstDiscovererInfo *info =
                gst_discoverer_discover_uri(discoverer, uris[i].constData(), nullptr);
            if (info) {
                const GstClockTime duration = gst_discoverer_info_get_duration(info);
                // Durations are in nanoseconds: 3,000,000,000 becomes 3.0 seconds. An unknown
                // duration is stored as 0, and a failed discovery leaves the value from the run
                // before.
                lengths[i] = GST_CLOCK_TIME_IS_VALID(duration) ? double(duration) / GST_SECOND : 0;
                g_object_unref(info);
            }
        }
    }
    for (size_t i = 0; i < rows.size(); ++i)
        discoveredLengths[rows[i]] = lengths[i];
    g_object_unref(discoverer);
    state.SetLabel(kindName(int(state.range(0))));
    state.SetItemsProcessed(state.iterations() * int64_t(rows.size()));
}

// Kind by kind, the discoverer first and then the calculation on the same files.
void kinds(benchmark::internal::Benchmark *b)
{
    // Registers one run per kind, with arguments 0 to 4.
    b->DenseRange(0, KindCount - 1);
}

// Two fixed iterations go over every file twice. Real time is used because playback pipelines work
// on their own threads, which the benchmark thread's processor time would miss.
BENCHMARK(BM_DiscovererLoop)
    ->Apply(kinds)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_CalculateTotal)
    ->Apply(kinds)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

class TimeReporter : public benchmark::ConsoleReporter
{
public:
    // Without repetitions each benchmark and argument gives one iteration run. It is stored under
    // keys such as "BM_CalculateTotal/3", in milliseconds per pass over the kind's rows.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.run_name.function_name + '/' + run.run_name.args] =
                    run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

// For each kind, counts the rows whose TotLength differs from the discoverer's length rounded by
// wholeSeconds, and the rows that differ from the length they were made with. It keeps the first
// such row (numbered from 1) as an example.
void printLengthComparison()
{
    const auto &rows = files().rows;
    std::printf("\nlengths per kind (%d rows): rows whose \"TotLength\" differs from\n", kRows);
    std::printf("  %-24s %6s %12s %12s %s\n", "kind", "rows", "discoverer", "as made",
                "first difference (row, TotLength, discoverer, made)");
    for (int kind = 0; kind < KindCount; ++kind) {
        int count = 0, offDiscoverer = 0, offMade = 0;
        QString example;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].kind != kind)
                continue;
            ++count;
            const int row = calculatedLengths[i];
            const bool a = row != wholeSeconds(discoveredLengths[i]);
            const bool b = row != rows[i].seconds;
            offDiscoverer += a;
            offMade += b;
            if ((a || b) && example.isEmpty())
                example = QStringLiteral("%1, %2, %3, %4")
                              .arg(i + 1)
                              .arg(row)
                              .arg(discoveredLengths[i], 0, 'f', 3)
                              .arg(rows[i].seconds);
        }
        std::printf("  %-24s %6d %12d %12d %s\n", kindName(kind), count, offDiscoverer, offMade,
                    qPrintable(example));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The QApplication must exist before any window is made, and gst_init must run before the
    // media graph is installed and any discoverer is made.
    tunora::bench::useHeadlessDefaults();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    gst_init(&argc, &argv);
    QTemporaryDir settings;
    tunora::setSettingsFolder(settings.path());
    tunora::setCommandLine(QString());
    tunora::installGstMediaGraph();
    // Makes the files here so the sox and lame runs fall outside every timing.
    files();

    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nCalculate Total against the discoverer, per file (target <= 1x on every "
                "kind):\n");
    double allCalculate = 0, allDiscoverer = 0;
    bool everyKind = true;
    // A kind that is missing either time, or whose discoverer time is 0, is skipped. That also
    // drops the whole-list line, whose sums would then not cover every row.
    for (int kind = 0; kind < KindCount; ++kind) {
        const auto discoverer = reporter.times.find("BM_DiscovererLoop/" + std::to_string(kind));
        const auto calculate = reporter.times.find("BM_CalculateTotal/" + std::to_string(kind));
        if (discoverer == reporter.times.end() || calculate == reporter.times.end() ||
            discoverer->second <= 0) {
            everyKind = false;
            continue;
        }
        // The times are per pass over the kind's rows, so dividing by the row count gives time per
        // file. For example, 400 ms over 200 rows is 2 ms.
        const double rows = double(rowsOf(kind).size());
        allCalculate += calculate->second;
        allDiscoverer += discoverer->second;
        const double ratio = calculate->second / discoverer->second;
        std::printf("  %-24s %7.3f ms against %7.3f ms: %.2fx %s\n", kindName(kind),
                    calculate->second / rows, discoverer->second / rows, ratio,
                    ratio <= 1.0 ? "met" : "NOT met");
    }
    // The five kinds together make up all 1,000 rows, so the summed pass times divided by kRows
    // give the time per file over the whole list.
    if (everyKind && allDiscoverer > 0)
        std::printf("  %-24s %7.3f ms against %7.3f ms: %.2fx\n", "the whole list",
                    allCalculate / kRows, allDiscoverer / kRows, allCalculate / allDiscoverer);
    printLengthComparison();
    return 0;
}
