/*
 * Measures what an activity scan running beside a playing grid costs the grid. For each chosen set
 * a run plays the grid alone, plays it again with the scan started through the arrange hook, and
 * then decodes the same files without a grid. note collects the two kinds of grid run separately,
 * and both are divided by the same plain decoding figure, so their ratios can be compared
 * directly. The set's table follows once its runs are done.
 */
#include "GridScanBench.h"

#include "BenchFigures.h"
#include "CpuMeter.h"
#include "GridCpuBench.h"
#include "ScanBeside.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// The share of paint passes whose cells all show one picture, as the grid's other benchmarks
// ask of it.
constexpr double kGoalSameFrame = 0.99;

// The core and drop vectors hold one value per run, while spreads_ms holds those of the paint
// passes of all runs together.
struct Runs {
    std::vector<double> cores, dropped, spreads_ms, other_cores;
};

// Called only for runs in which all three measurements succeeded, which keeps the alone and scan
// vectors equally long.
void note(Runs& runs, const GridCpuRun& run) {
    runs.cores.push_back(run.cores);
    runs.dropped.push_back(run.dropped_per_s);
    runs.other_cores.push_back(run.other_cores);
    runs.spreads_ms.insert(runs.spreads_ms.end(), run.spreads_ms.begin(), run.spreads_ms.end());
}

// Counts spreads of exactly zero, stricter than a tolerance: 198 zeros among 200 passes give 0.99.
// No passes give 0, which misses the goal.
double sameShare(const std::vector<double>& spreads_ms) {
    if (spreads_ms.empty())
        return 0.0;
    return double(std::count(spreads_ms.begin(), spreads_ms.end(), 0.0)) /
           double(spreads_ms.size());
}

} // namespace

// Always returns 0; missed goals and failed runs show only in the output.
int runGridScanBench(const GridScanOptions& options) {
    QTemporaryDir folder;
    GridCpuOptions cpu_options;
    cpu_options.seconds = options.seconds;
    cpu_options.recordings = options.recordings;
    std::printf("grid playing alone and with the activity scan beside it (its threads by the "
                "viewer's rule, idle priority, the set's channels read round after round): %d s "
                "measured per run after a warm-up, %d runs; grid cores leave the scan's threads "
                "out\n",
                options.seconds, options.runs);
    std::fflush(stdout);
    for (const GridCpuSet& set : gridCpuSets()) {
        // An empty list selects nothing here, so the caller has to name the sets it wants.
        if (!options.sets.contains(set.name))
            continue;
        const VideoChannel channel = gridCpuChannel(set.name, folder, cpu_options, options.seconds);
        if (channel.FileName.empty())
            continue;
        // Every cell plays the same recording, so the scan gets that one path once per cell.
        const std::vector<std::string> files(static_cast<std::size_t>(set.channels),
                                             channel.FileName);
        // What each cell decodes, as the viewer counts it.
        const double rate_hz = 25.0;
        // Pixels a second for each cell: a 1920 x 1080 channel at 25 pictures a second comes to
        // 51,840,000.
        const std::vector<double> cells(static_cast<std::size_t>(set.channels),
                                        double(channel.Width) * channel.Height * rate_hz);
        Runs alone, beside;
        std::vector<double> paced, scan_rates;
        unsigned threads = 0;
        for (int run = 0; run < options.runs; ++run) {
            const GridCpuRun by_itself =
                measureGridCpu(channel, set.channels, options.seconds,
                               {.rate = 1.0, .arrange = {}, .note_spreads = true});
            // Held outside the hook so that the scan lives on after the hook returns and can still
            // be asked for its figures once the measurement is over.
            std::unique_ptr<ScanBeside> scan;
            GridCpuSetup with_scan;
            with_scan.note_spreads = true;
            // Creates the scan only when the measurement calls the hook. The lambda refers to
            // locals of this loop, so the setup must not be used beyond this run.
            with_scan.arrange = [&](ScreenGrid&) {
                scan = std::make_unique<ScanBeside>(files, cells);
            };
            // The last argument supplies the CPU time of the scan, so that it can be reported as
            // other_cores and kept out of the grid's own cores.
            const GridCpuRun scanned = measureGridCpu(channel, set.channels, options.seconds,
                                                      with_scan, &ScanBeside::OtherCpuSeconds);
            // Still null if the measurement ended without calling the hook. The figures have to be
            // read before the reset below.
            if (scan) {
                threads = scan->Threads();
                scan_rates.push_back(scan->ChannelSecondsPerSecond());
            }
            // Ended before the plain decoding, which would otherwise compete with the scan for the
            // processor and make a poor yardstick.
            scan.reset();
            const PlainDecodingRun decoding =
                measurePlainDecoding(channel, set.channels, options.seconds);
            // A failure ends the runs of this set, but the earlier ones are kept and still make up
            // its table.
            if (!by_itself.started || !scanned.started || !decoding.failure.empty()) {
                std::printf("%-16s failed: %s\n", qPrintable(set.label),
                            decoding.failure.empty() ? "the grid did not start playing"
                                                     : decoding.failure.c_str());
                break;
            }
            note(alone, by_itself);
            note(beside, scanned);
            paced.push_back(decoding.cores);
            std::printf("%-16s run %d: alone %.3f cores (%.1f dropped/s), with the scan %.3f cores "
                        "(%.1f dropped/s; the scan %.2f cores, %.0f channel s/s), paced %.3f, "
                        "load %.1f\n",
                        qPrintable(set.label), run + 1, by_itself.cores, by_itself.dropped_per_s,
                        scanned.cores, scanned.dropped_per_s, scanned.other_cores,
                        scan_rates.empty() ? 0.0 : scan_rates.back(), decoding.cores,
                        CpuMeter::loadAverage());
            std::fflush(stdout);
        }
        // No run was completed, so there is no yardstick to divide by and no table to print.
        if (paced.empty())
            continue;
        // One yardstick for both rows, so the difference between their ratios comes from the
        // grid's cores alone.
        const double paced_cores = benchsupport::median(paced);
        std::printf("\n%-16s %7s %8s %7s %5s %10s %9s %9s %9s %7s %8s %8s %12s\n", "set", "grid",
                    "ratio", "goal", "", "dropped/s", "same fr", "p50 ms", "p99 ms", "max ms",
                    "threads", "scan", "channel s/s");
        // The pairs hold pointers, which avoids copying the vectors and lets the loop recognise
        // the scan's row by address.
        for (const auto& [name, runs] : {std::pair{"alone", &alone}, std::pair{"scan", &beside}}) {
            const double cores = benchsupport::median(runs->cores);
            // Medians divided by each other: 1.5 cores over 1.2 paced give 1.25, which is then
            // held against the set's goal.
            const double ratio = cores / paced_cores;
            const double same = sameShare(runs->spreads_ms);
            // The scan's threads, cores and channel rate exist only for this row; the other one
            // prints dashes there.
            const bool scanned = runs == &beside;
            std::printf(
                "%-10s %-5s %7.3f %8.2f %7.2f %5s %10.1f %8.1f%% %9.0f %9.0f %7.0f %8s %8s %12s "
                "(same frame %s)\n",
                qPrintable(set.label), name, cores, ratio, set.goal,
                ratio <= set.goal ? "met" : "MISSED", benchsupport::median(runs->dropped),
                100.0 * same, benchsupport::percentile(runs->spreads_ms, 0.5),
                benchsupport::percentile(runs->spreads_ms, 0.99),
                runs->spreads_ms.empty()
                    ? 0.0
                    : *std::max_element(runs->spreads_ms.begin(), runs->spreads_ms.end()),
                scanned ? qPrintable(QString::number(threads)) : "-",
                scanned
                    ? qPrintable(QString::number(benchsupport::median(runs->other_cores), 'f', 2))
                    : "-",
                scanned ? qPrintable(QString::number(benchsupport::median(scan_rates), 'f', 0))
                        : "-",
                same >= kGoalSameFrame ? "met" : "MISSED");
        }
        std::printf("\n");
    }
    std::printf("grid: the grid's own cores (medians); ratio: to its pictures decoded alone at "
                "playing pace (%s), the CPU goal's measure; same fr: paint passes whose cells all "
                "show one picture (goal %.0f %%); p50/p99/max: the spread between cells; threads "
                "and scan: the scan's threads and cores; channel s/s: channel seconds it measured "
                "a wall second\n",
                "median of the runs", 100.0 * kGoalSameFrame);
    return 0;
}
