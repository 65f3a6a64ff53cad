#include "GridStepBench.h"

#include "BenchFigures.h"
#include "BenchGrid.h"
#include "BenchSets.h"
#include "EventLoopWait.h"
#include "Footage.h"
#include "GridReview.h"
#include "MediaGridPlayer.h"
#include "PassSampler.h"
#include "RunEventLoop.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr BenchSet kSets[] = {
    {"cif16", "16 x CIF", 352, 288, 600, 16},
    {"cif32", "32 x CIF", 352, 288, 600, 32},
    {"hd4", "4 x 720p", 1280, 720, 2500, 4},
    {"hd16", "16 x 720p", 1280, 720, 2500, 16},
};

constexpr double kFootage_s = 40.0;
constexpr int kKeyFrameEveryFrames = 250; // 10 s at 25 frames a second
// Where the steps start: 9 s after a key frame, the worst place to decode back from it.
constexpr double kStartAt_s = 29.0;
constexpr int kPressEveryMs = 100;
constexpr int kRepeatEveryMs = 33;

struct RunFigures {
    std::vector<double> back_ms;
    std::vector<double> forward_ms;
    double jog_pictures_per_s = 0.0;
    double jog_same_share = 0.0;
    double store_mb = 0.0;
};

bool everyCellShows(PassSampler& sampler, double position_s) {
    const std::vector<double> shown = sampler.shown();
    return std::all_of(shown.begin(), shown.end(),
                       [&](double p) { return std::abs(p - position_s) < 0.0015; });
}

double storeMegabytes(ScreenGrid& grid) {
    std::size_t bytes = 0;
    for (const ScreenCell& cell : grid.GetCells())
        bytes += static_cast<MediaGridPlayer&>(*cell.Player).mediaPlayer().stepPicturesBytes();
    return static_cast<double>(bytes) / (1 << 20);
}

// Presses the key `steps` times at a user's pace; the latency of each.
std::vector<double> press(GridReview& review, ScreenGrid& grid, PassSampler& sampler, int frames,
                          int steps, double& store_mb) {
    std::vector<double> latencies_ms;
    for (int i = 0; i < steps; ++i) {
        QElapsedTimer since;
        since.start();
        const auto step = review.StepFrames(frames, false);
        if (!step)
            break;
        if (testsupport::waitFor([&] { return everyCellShows(sampler, step->position_s); }, 5000))
            latencies_ms.push_back(static_cast<double>(since.nsecsElapsed()) / 1e6);
        store_mb = std::max(store_mb, storeMegabytes(grid));
        const auto left_ms = kPressEveryMs - static_cast<int>(since.elapsed());
        if (left_ms > 0)
            benchsupport::runEventLoop(left_ms);
    }
    return latencies_ms;
}

RunFigures measure(const VideoChannel& channel, int channels, const GridStepOptions& options) {
    RunFigures figures;
    BenchGrid bench(channel, channels);
    ScreenGrid& grid = bench.grid();
    PassSampler sampler(bench.window(), grid);
    GridReview review(grid);
    grid.SetPlayPos(kStartAt_s);
    testsupport::waitFor([&] { return everyCellShows(sampler, kStartAt_s); }, 10000);
    benchsupport::runEventLoop(500);

    figures.back_ms = press(review, grid, sampler, -1, options.steps, figures.store_mb);
    figures.forward_ms = press(review, grid, sampler, 1, options.steps, figures.store_mb);

    // Held: a repeat every 33 ms, which does nothing until every cell shows the last step.
    int shown = 0;
    int same = 0;
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < options.jog_seconds * 1000) {
        if (review.StepFrames(-1, true)) {
            ++shown;
            testsupport::waitFor([&] { return grid.AllShown(); }, 5000);
            const std::vector<double> positions = sampler.shown();
            if (std::all_of(positions.begin(), positions.end(),
                            [&](double p) { return p == positions.front(); }))
                ++same;
        }
        benchsupport::runEventLoop(kRepeatEveryMs);
    }
    figures.store_mb = std::max(figures.store_mb, storeMegabytes(grid));
    figures.jog_pictures_per_s = shown / (static_cast<double>(held.elapsed()) / 1000.0);
    figures.jog_same_share = shown > 0 ? 100.0 * same / shown : 0.0;
    return figures;
}

} // namespace

QString gridStepSetNames() {
    return benchSetNames(kSets);
}

int runGridStepBench(const GridStepOptions& options) {
    QTemporaryDir folder;
    std::printf("grid stepping, footage with a key frame every 10 s, %d presses each way at %d ms, "
                "step-back key held %d s (repeats every %d ms), medians of %d runs\n",
                options.steps, kPressEveryMs, options.jog_seconds, kRepeatEveryMs, options.runs);
    std::printf("%-10s %28s %28s %10s %8s %9s\n", "", "back ms p50 / p95 / max",
                "forward ms p50 / p95 / max", "jog pic/s", "jog same", "store MiB");
    std::fflush(stdout);
    benchsupport::FootageSpec footage;
    footage.duration_s = kFootage_s;
    footage.key_frame_interval_frames = kKeyFrameEveryFrames;
    for (const BenchSet& set : kSets) {
        const VideoChannel channel = chosenSetChannel(set, options.sets, folder, footage);
        if (channel.FileName.empty())
            continue;
        std::vector<double> p50b, p95b, maxb, p50f, p95f, maxf, jog, same, store;
        for (int run = 0; run < options.runs; ++run) {
            const RunFigures f = measure(channel, set.channels, options);
            p50b.push_back(benchsupport::percentile(f.back_ms, 0.5));
            p95b.push_back(benchsupport::percentile(f.back_ms, 0.95));
            maxb.push_back(benchsupport::percentile(f.back_ms, 1.0));
            p50f.push_back(benchsupport::percentile(f.forward_ms, 0.5));
            p95f.push_back(benchsupport::percentile(f.forward_ms, 0.95));
            maxf.push_back(benchsupport::percentile(f.forward_ms, 1.0));
            jog.push_back(f.jog_pictures_per_s);
            same.push_back(f.jog_same_share);
            store.push_back(f.store_mb);
        }
        using benchsupport::median;
        std::printf("%-10s %10.1f / %6.1f / %6.1f %10.1f / %6.1f / %6.1f %10.1f %7.1f%% %9.1f\n",
                    set.label, median(p50b), median(p95b), median(maxb), median(p50f), median(p95f),
                    median(maxf), median(jog), median(same), median(store));
        std::fflush(stdout);
    }
    return 0;
}
