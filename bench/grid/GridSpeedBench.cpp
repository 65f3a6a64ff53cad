/*
 * Measures the grid and plain decoding of the same file at each speed, one after the other, and
 * repeats the pair for the given number of runs. Each run prints its own line at once; the medians
 * for a speed become one row, and the table of rows comes after the last speed. All measurements
 * share one made file, long enough for the fastest speed. A measurement that fails ends the whole
 * bench.
 */
#include "GridSpeedBench.h"

#include "BenchFigures.h"
#include "BenchSets.h"
#include "CpuMeter.h"
#include "Footage.h"
#include "GridCpuBench.h"
#include "VideoSet.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Playing settles (files opened, first bursts decoded, cells aligned) before the stretch counted.
constexpr int kWarmUpMs = 2000;
// What a start takes at most, in seconds of the file.
constexpr double kStartAllowance_s = 5.0;
// The share of samples with every cell on one picture that playing at normal speed reaches.
constexpr double kGoalSamePicture = 0.99;

// The share of samples in which every cell showed one picture.
double samePictureShare(const std::vector<double>& spreads_ms) {
    // No samples count as 0, so a run that measured nothing misses the goal instead of passing it.
    // The half millisecond below allows for rounded positions: 990 of 1000 samples within it give
    // 0.99, which just meets the goal.
    if (spreads_ms.empty())
        return 0.0;
    return double(std::count_if(spreads_ms.begin(), spreads_ms.end(),
                                [](double spread_ms) { return spread_ms <= 0.5; })) /
           double(spreads_ms.size());
}

} // namespace

int runGridSpeedBench(const GridSpeedOptions& options) {
    QTemporaryDir folder;
    // Needs at least one rate. The fastest sets the length of the file: at 4x with 20 s measured,
    // 4 * (5 + 2 + 20) + 5 = 113 s. Speeds below normal are counted as 1, so slow rates alone
    // still get 32 s.
    const double fastest = *std::max_element(options.rates.begin(), options.rates.end());
    // Every run plays from the start: the file must outlast the warm-up and the stretch.
    const double needed_s =
        std::max(1.0, fastest) * (kStartAllowance_s + kWarmUpMs / 1000.0 + options.seconds) + 5.0;
    benchsupport::FootageSpec footage = benchsupport::cameraFootage(352, 288, 600);
    footage.duration_s = needed_s;
    const QString path = folder.filePath("cif.wmv");
    const std::optional<VideoChannel> made = madeFootage(path, footage);
    if (!made)
        return 1;
    const VideoChannel& channel = *made;
    std::printf("grid at other speeds: %d x CIF (camera-like, sound on the main play cell), "
                "673x410 grid, %d s measured per run after a warm-up, %d runs, grid and plain "
                "decoding paced at the same speed alternating; cores = CPU seconds per wall "
                "second of the whole process\n",
                options.channels, options.seconds, options.runs);
    std::fflush(stdout);
    struct Row {
        double rate;
        double same_picture;
        double grid_cores;
        double decoding_cores;
        double ratio;
        double shown_per_s;
        double grid_decoded_per_s;
        double decoded_per_s;
    };
    std::vector<Row> rows;
    for (const double rate : options.rates) {
        std::vector<double> same, grid_cores, decoding_cores, ratios, shown, grid_decoded, decoded;
        for (int run = 0; run < options.runs; ++run) {
            GridCpuRun grid;
            PlainDecodingRun decoding;
            // Alternating which goes first evens out a load that rises or falls over a run.
            if (run % 2 == 0) {
                // Spreads are noted only because this flag is set; the share of samples on one
                // picture is worked out from them.
                grid = measureGridCpu(channel, options.channels, options.seconds,
                                      {.rate = rate, .arrange = {}, .note_spreads = true});
                decoding = measurePlainDecoding(channel, options.channels, options.seconds, rate);
            } else {
                decoding = measurePlainDecoding(channel, options.channels, options.seconds, rate);
                grid = measureGridCpu(channel, options.channels, options.seconds,
                                      {.rate = rate, .arrange = {}, .note_spreads = true});
            }
            // Without both halves there is no ratio, so the bench stops here and the table is not
            // printed, not even for speeds already done.
            if (!decoding.failure.empty() || !grid.started) {
                std::printf("%5.3gx failed: %s\n", rate,
                            decoding.failure.empty() ? "the grid did not start playing"
                                                     : decoding.failure.c_str());
                return 1;
            }
            const double same_picture = samePictureShare(grid.spreads_ms);
            same.push_back(same_picture);
            grid_cores.push_back(grid.cores);
            decoding_cores.push_back(decoding.cores);
            // Taken within each pair, whose halves ran back to back under much the same load. The
            // table shows the median of these, which can differ from its own grid and paced
            // columns: grid 0.4, 0.6, 0.5 against 0.2, 0.2, 0.25 gives ratios 2, 3, 2 and a median
            // of 2, while the medians 0.5 and 0.2 would give 2.5.
            ratios.push_back(grid.cores / decoding.cores);
            shown.push_back(grid.pictures_per_s);
            grid_decoded.push_back(grid.decoded_per_s);
            decoded.push_back(decoding.pictures_per_s);
            std::printf("%5.3gx run %d: same picture %.2f%% of %zu samples, grid %.3f cores "
                        "(%.0f pictures/s shown, %.0f decoded), decoding %.3f cores (%.0f "
                        "pictures/s), ratio %.2f, load %.2f\n",
                        rate, run + 1, 100.0 * same_picture, grid.spreads_ms.size(), grid.cores,
                        grid.pictures_per_s, grid.decoded_per_s, decoding.cores,
                        decoding.pictures_per_s, grid.cores / decoding.cores,
                        CpuMeter::loadAverage());
            std::fflush(stdout);
        }
        // Filled by position, so the order here must follow the fields of Row; all of them are
        // doubles, and the compiler would not notice a swap.
        rows.push_back({rate, benchsupport::median(same), benchsupport::median(grid_cores),
                        benchsupport::median(decoding_cores), benchsupport::median(ratios),
                        benchsupport::median(shown), benchsupport::median(grid_decoded),
                        benchsupport::median(decoded)});
    }
    std::printf("\n%6s %12s %6s %8s %8s %6s %13s %15s %10s\n", "speed", "same picture", "goal",
                "grid", "paced", "ratio", "grid shown/s", "grid decoded/s", "decoded/s");
    // The goal is checked on the unrounded share, so 98.996% prints as 99.00% and is still missed.
    for (const Row& row : rows)
        std::printf("%5.3gx %11.2f%% %5.0f%% %8.3f %8.3f %6.2f %13.0f %15.0f %10.0f %s\n", row.rate,
                    100.0 * row.same_picture, 100.0 * kGoalSamePicture, row.grid_cores,
                    row.decoding_cores, row.ratio, row.shown_per_s, row.grid_decoded_per_s,
                    row.decoded_per_s, row.same_picture >= kGoalSamePicture ? "met" : "MISSED");
    std::printf("medians of the runs; same picture: share of paint passes with every cell on one "
                "picture; grid: cores of the grid playing; paced: cores of its files' pictures "
                "(every one) decoded alone at the same speed; ratio = grid / paced\n");
    // A missed goal shows only in the table; the exit code is 1 just when the footage or a
    // measurement fails.
    return 0;
}
