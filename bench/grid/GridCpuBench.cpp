/*
 * Compares the CPU a playing grid uses with that of decoding the same files without a grid. For
 * each chosen set, runGridCpuBench gets a channel file, decodes it once flat out, then alternates
 * grid runs and paced decoding runs, and ends with a table of medians set against each set's goal.
 * Both measurements take the same steps: start, warm up, read the counters, run the event loop for
 * the stretch, read again. Their figures cover the whole process, so the two must run one after
 * the other, not together.
 */
#include "GridCpuBench.h"

#include "BenchFigures.h"
#include "BenchGrid.h"
#include "CpuMeter.h"
#include "Footage.h"
#include "MediaProbe.h"
#include "PassSampler.h"
#include "PlainDecoders.h"
#include "ProcessMemory.h"
#include "RunEventLoop.h"
#include "ScreenGrid.h"
#include "VideoSet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// Playing settles (files opened, first bursts decoded, cells aligned) before the stretch counted.
// Both skip the same stretch, so they count the same part of the files.
constexpr int kWarmUpMs = 2000;
// Bounds the wait for Playing, so a grid that never starts ends as a failed run instead of hanging
// the benchmark.
constexpr int kStartTimeoutMs = 20000;
// What a normal start takes at most, for the length of the generated files.
constexpr double kStartAllowance_s = 5.0;

// One line of the benchmark: what to play, in how many cells, and the ratio it has to stay within.
// If recording is set, footage is ignored and the file is looked up under the recordings folder.
struct SetSpec {
    const char* name;
    const char* label;
    int channels;
    double goal;                       // at most this many times the decoding floor
    benchsupport::FootageSpec footage; // unless recording is set
    const char* recording = nullptr;   // a real recording, relative to the recordings folder
};

// Camera-like generated channels: 600 kbit/s at CIF, and at 720p (9 times the pixels) 3 Mbit/s,
// as bitrates grow slower than the picture for the same look.
const std::vector<SetSpec> kSets = {
    {"cif16", "16 x CIF", 16, 1.35, benchsupport::cameraFootage(352, 288, 600)},
    {"cif32", "32 x CIF", 32, 1.35, benchsupport::cameraFootage(352, 288, 600)},
    {"hd4", "4 x 1280x720", 4, 1.25, benchsupport::cameraFootage(1280, 720, 3000)},
    {"xbox16", "16 x xbox.wmv", 16, 1.35, {}, "ms-wpf-samples/xbox.wmv"},
    // Today's recorders: 1080p H.264 with B-frames at 4 Mbit/s and a key frame every 2 s, and 4K
    // HEVC of 10 bits, in MP4 with AAC.
    {"fhd16", "16 x 1080p H.264", 16, 1.15, benchsupport::recorderFootage(1920, 1080, 4000, 50)},
    {"uhd4", "4 x 4K HEVC 10b", 4, 1.15, benchsupport::hevcTenBitFootage(3840, 2160, 20000)},
};

// The set's channel file, generated into folder or the real recording, measured as the video set
// measures it. An empty path when there is none (the reason printed).
VideoChannel channelFor(const SetSpec& set, const QTemporaryDir& folder,
                        const GridCpuOptions& options, double needed_s) {
    QString path;
    if (set.recording) {
        path = QDir(options.recordings).filePath(set.recording);
        if (!QFileInfo::exists(path)) {
            std::printf("%-16s skipped: %s is missing (--recordings DIR)\n", set.label,
                        qPrintable(path));
            return {};
        }
    } else {
        // A copy, since the table is shared and const; only the length is set per call, from the
        // stretch to be measured.
        benchsupport::FootageSpec spec = set.footage;
        spec.duration_s = needed_s;
        // Codec and container are part of the name, so two sets of one size but different codecs
        // get separate files. Bitrate is not: sets differing in that alone would share the file
        // made first.
        path = folder.filePath(QString("%1x%2-%3.%4")
                                   .arg(spec.width)
                                   .arg(spec.height)
                                   .arg(spec.video_codec, spec.format));
        // The 16 and 32 channel sets share one file.
        const QString why =
            QFileInfo::exists(path) ? QString() : benchsupport::encodeFootage(path, spec);
        if (!why.isEmpty()) {
            std::printf("%-16s skipped: %s\n", set.label, qPrintable(why));
            return {};
        }
    }
    const MediaProbe::Result measured = MediaProbe().Probe(path.toStdString());
    if (!measured.ok) {
        std::printf("%-16s skipped: %s cannot be measured: %s\n", set.label, qPrintable(path),
                    measured.error.c_str());
        return {};
    }
    // A short file is still used, with just a note, because a real recording's length cannot be
    // chosen.
    if (measured.duration_s < needed_s)
        std::printf("%-16s note: %.0f s long, shorter than a run needs (%.0f s)\n", set.label,
                    measured.duration_s, needed_s);
    return {path.toStdString(), measured.duration_s, measured.width_px, measured.height_px};
}

// Every run plays from the start: the files must outlast the warm-up and the stretch.
double neededSeconds(int seconds) {
    // For a 20 s stretch this gives 5 + 2 + 20 + 5 = 32 s: start, warm-up, the stretch itself and
    // a margin at the end.
    return kStartAllowance_s + kWarmUpMs / 1000.0 + seconds + 5.0;
}

// What decoding the pictures costs with no waiting at all: the files decoded flat out, as cores
// for playing them in real time.
double flatOutCores(const VideoChannel& channel, int channels) {
    // The meter has to exist before the decoders start, and join() holds the reading back until
    // they are done. Dividing by the length of one channel, not of all together, gives cores for
    // playing them side by side: 16 files of 32 s that cost 16 CPU seconds come to 0.5 cores.
    const CpuMeter meter;
    PlainDecoders(std::vector<std::string>(static_cast<std::size_t>(channels), channel.FileName),
                  PlainDecoders::Pace::FlatOut)
        .join();
    return meter.cpuSeconds() / channel.Duration;
}

// A finished set's line in the closing table. The figures are medians over the runs, except
// flat_out_cores, which is measured once, and the low and high pairs, which are the extremes.
struct Row {
    const SetSpec* set;
    double grid_cores;
    double decoding_cores;
    double flat_out_cores;
    double low_ratio;
    double high_ratio;
    double grid_pictures_per_s;
    double grid_dropped_per_s;
    double decoded_per_s;
    double low_load;
    double high_load;
};

} // namespace

// Plays a fresh grid from the start and reports its rates over the stretch after the warm-up. It
// blocks for the whole run but keeps the event loop turning. The optional other_cpu_s returns a
// running total of CPU seconds spent by work beside the grid, which is taken off the grid's share.
GridCpuRun measureGridCpu(const VideoChannel& channel, int channels, int seconds,
                          const GridCpuSetup& setup, const std::function<double()>& other_cpu_s) {
    BenchGrid bench(channel, channels);
    ScreenGrid& grid = bench.grid();
    // Declared after bench, so it is destroyed before the window and grid it was given.
    std::optional<PassSampler> sampler;
    if (setup.note_spreads) {
        sampler.emplace(bench.window(), grid);
        // Counting stays off through start and warm-up, whose spreads would otherwise mix with
        // those of the stretch.
        sampler->setCounting(false);
    }
    GridCpuRun run;
    if (setup.rate != 1.0)
        grid.SetSpeed(setup.rate);
    grid.Play();
    QElapsedTimer waited;
    waited.start();
    // The grid works on this thread, so waiting means running its event loop in short turns of 20
    // ms rather than sleeping.
    while (grid.GetState() != GridState::Playing && waited.elapsed() < kStartTimeoutMs)
        benchsupport::runEventLoop(20);
    // A timeout does not end the run: the figures are still taken, and the caller must check
    // started before using them.
    run.started = grid.GetState() == GridState::Playing;
    // Called before the warm-up, so that whatever the rearranging costs at first can settle
    // outside the stretch.
    if (setup.arrange)
        setup.arrange(grid);
    benchsupport::runEventLoop(kWarmUpMs);
    if (sampler)
        sampler->setCounting(true);
    // The starting readings are taken together right before the stretch. The counters run from the
    // grid's creation, so only their differences belong to it.
    const PlaybackStatistics before = bench.statistics();
    const double other_before_s = other_cpu_s ? other_cpu_s() : 0.0;
    const CpuMeter meter;
    benchsupport::runEventLoop(seconds * 1000);
    const double wall_s = meter.wallSeconds();
    // With 3 CPU seconds of other work over a 10 s stretch this is 0.3 cores; if the process used
    // 1.5 cores in all, the grid is left with 1.2.
    run.other_cores = other_cpu_s ? (other_cpu_s() - other_before_s) / wall_s : 0.0;
    run.cores = meter.cores() - run.other_cores;
    const PlaybackStatistics after = bench.statistics();
    // Divided by the measured wall time, since the event loop may run somewhat longer than asked.
    // The counts are sums over the cells: 16 cells showing 25 pictures a second each give 400.
    run.pictures_per_s = double(after.pictures_presented - before.pictures_presented) / wall_s;
    run.dropped_per_s = double(after.video_frames_dropped - before.video_frames_dropped) / wall_s;
    run.decoded_per_s = double(after.video_frames_decoded - before.video_frames_decoded) / wall_s;
    // Read while the grid still plays, so its memory in use counts.
    run.resident_mb = benchsupport::residentMb();
    if (sampler)
        run.spreads_ms = sampler->takeSpreads();
    grid.Stop();
    return run;
}

// Gives other benchmarks the same file this one would play for the named set. The file name is
// empty if no set has that name or its file cannot be had.
VideoChannel gridCpuChannel(const QString& set_name, const QTemporaryDir& folder,
                            const GridCpuOptions& options, int seconds) {
    for (const SetSpec& set : kSets)
        if (set_name == set.name)
            return channelFor(set, folder, options, neededSeconds(seconds));
    return {};
}

// The yardstick for measureGridCpu: as many decoders as the grid has cells, paced by the files'
// time stamps at the given rate. The warm-up and stretch match the grid's, so both count about the
// same pictures.
PlainDecodingRun measurePlainDecoding(const VideoChannel& channel, int channels, int seconds,
                                      double rate) {
    PlainDecoders decoders(
        std::vector<std::string>(static_cast<std::size_t>(channels), channel.FileName),
        PlainDecoders::Pace::TimeStamps, rate);
    benchsupport::runEventLoop(kWarmUpMs);
    const std::int64_t before = decoders.pictures();
    const CpuMeter meter;
    benchsupport::runEventLoop(seconds * 1000);
    PlainDecodingRun run;
    run.cores = meter.cores();
    run.pictures_per_s = double(decoders.pictures() - before) / meter.wallSeconds();
    // Stopped before the failure is read, so the answer covers the decoders' whole run.
    decoders.stop();
    run.failure = decoders.failure();
    return run;
}

std::vector<GridCpuSet> gridCpuSets() {
    std::vector<GridCpuSet> sets;
    for (const SetSpec& set : kSets)
        sets.push_back({set.name, set.label, set.channels, set.goal});
    return sets;
}

QString gridCpuSetNames() {
    QStringList names;
    for (const SetSpec& set : kSets)
        names << set.name;
    return names.join(',');
}

// Sets that cannot be prepared or whose runs fail are reported and left out of the table, and the
// rest go on.
int runGridCpuBench(const GridCpuOptions& options) {
    QTemporaryDir folder;
    const double needed_s = neededSeconds(options.seconds);
    std::printf("grid CPU against plain decoding paced by each file's own time stamps: "
                "673x410 grid, %d s measured per run after a warm-up, %d runs, grid and decoding "
                "alternating; cores = CPU seconds per wall second of the whole process\n",
                options.seconds, options.runs);
    std::fflush(stdout);
    std::vector<Row> rows;
    for (const SetSpec& set : kSets) {
        if (!options.sets.isEmpty() && !options.sets.contains(set.name))
            continue;
        const VideoChannel channel = channelFor(set, folder, options, needed_s);
        if (channel.FileName.empty())
            continue;
        // Leaves out all plain decoding, so a profile of the process shows the grid's work. These
        // sets add no row to the table.
        if (options.grid_only) {
            for (int run = 0; run < options.runs; ++run) {
                const GridCpuRun grid = measureGridCpu(channel, set.channels, options.seconds);
                std::printf("%-16s run %d: grid %.3f cores (%.0f pictures/s shown, %.1f "
                            "dropped/s), load %.2f\n",
                            set.label, run + 1, grid.cores, grid.pictures_per_s, grid.dropped_per_s,
                            CpuMeter::loadAverage());
                std::fflush(stdout);
            }
            continue;
        }
        // Once per set is enough, as it only gives a reference column and plays no part in the
        // goal.
        const double flat_out = flatOutCores(channel, set.channels);
        std::vector<double> grid_cores, decoding_cores, ratios, shown, dropped, decoded, loads;
        bool failed = false;
        for (int run = 0; run < options.runs && !failed; ++run) {
            // The load is noted before and after each run, so the range in the table also covers
            // the state before the first one.
            loads.push_back(CpuMeter::loadAverage());
            // Alternating which goes first evens out a load that rises or falls over a run.
            GridCpuRun grid;
            PlainDecodingRun decoding;
            if (run % 2 == 0) {
                grid = measureGridCpu(channel, set.channels, options.seconds);
                decoding = measurePlainDecoding(channel, set.channels, options.seconds);
            } else {
                decoding = measurePlainDecoding(channel, set.channels, options.seconds);
                grid = measureGridCpu(channel, set.channels, options.seconds);
            }
            loads.push_back(CpuMeter::loadAverage());
            // One failed run drops the whole set, including the runs already counted. A decoding
            // failure is named ahead of a grid that did not start.
            if (!decoding.failure.empty() || !grid.started) {
                std::printf("%-16s failed: %s\n", set.label,
                            decoding.failure.empty() ? "the grid did not start playing"
                                                     : decoding.failure.c_str());
                failed = true;
                break;
            }
            grid_cores.push_back(grid.cores);
            decoding_cores.push_back(decoding.cores);
            // Kept per run to show how far the runs spread; the goal is judged by the ratio of the
            // medians instead.
            ratios.push_back(grid.cores / decoding.cores);
            shown.push_back(grid.pictures_per_s);
            dropped.push_back(grid.dropped_per_s);
            decoded.push_back(decoding.pictures_per_s);
            std::printf("%-16s run %d: grid %.3f cores (%.0f pictures/s shown, %.1f dropped/s, "
                        "%.0f MB resident), decoding %.3f cores (%.0f pictures/s), ratio %.2f, "
                        "load %.2f\n",
                        set.label, run + 1, grid.cores, grid.pictures_per_s, grid.dropped_per_s,
                        grid.resident_mb, decoding.cores, decoding.pictures_per_s,
                        grid.cores / decoding.cores, loads.back());
            std::fflush(stdout);
        }
        // Also guards the lines below: with no runs the vectors are empty, and minmax_element
        // would return end iterators that must not be dereferenced.
        if (failed || grid_cores.empty())
            continue;
        const auto [low_ratio, high_ratio] = std::minmax_element(ratios.begin(), ratios.end());
        const auto [low_load, high_load] = std::minmax_element(loads.begin(), loads.end());
        // The row keeps a pointer into kSets, which is constant and outlives the rows.
        rows.push_back({&set, benchsupport::median(grid_cores),
                        benchsupport::median(decoding_cores), flat_out, *low_ratio, *high_ratio,
                        benchsupport::median(shown), benchsupport::median(dropped),
                        benchsupport::median(decoded), *low_load, *high_load});
    }

    std::printf("\n%-16s %8s %8s %6s %5s %11s %8s %9s %13s %9s %9s\n", "set", "grid", "paced",
                "ratio", "goal", "runs' ratios", "flat out", "grid/flat", "grid shown/s",
                "decoded/s", "load avg");
    for (const Row& row : rows) {
        // Medians of 0.52 and 0.40 cores give 1.30, which meets a goal of 1.35. This can differ
        // from the median of the runs' own ratios.
        const double ratio = row.grid_cores / row.decoding_cores;
        std::printf("%-16s %8.3f %8.3f %6.2f %5.2f %5.2f-%-5.2f %8.3f %9.2f %7.0f (%3.0f) %9.0f "
                    "%4.1f-%-4.1f %s\n",
                    row.set->label, row.grid_cores, row.decoding_cores, ratio, row.set->goal,
                    row.low_ratio, row.high_ratio, row.flat_out_cores,
                    row.grid_cores / row.flat_out_cores, row.grid_pictures_per_s,
                    row.grid_dropped_per_s, row.decoded_per_s, row.low_load, row.high_load,
                    ratio <= row.set->goal ? "met" : "MISSED");
    }
    std::printf(
        "grid: cores of the grid playing; paced: cores of its files' pictures decoded alone "
        "at playing pace (medians of the runs); ratio = grid / paced, the goal's measure; "
        "flat out: the pictures decoded with no waiting, as cores for real time; grid "
        "shown/s: pictures all cells showed per second (dropped in brackets); load avg: "
        "the machine's 1-minute load over the runs\n");
    // A missed goal or a skipped set shows in the output alone, not in the exit code.
    return 0;
}
