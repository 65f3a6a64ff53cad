/*
 * Weighs a 16-cell grid with its first cell enlarged against the same grid shown whole, first by
 * CPU and then by how well the cells keep to one picture. Both parts play a single generated
 * channel file, made long enough for the longer of them. The CPU part leaves playing and measuring
 * to measureGridCpu, while the sync part builds its own grid for each run, enlarges and returns
 * over and over, and gathers the spreads of the paint passes after each return. Figures are
 * printed per run and then as medians. A failed start or a sync run without a counted pass ends
 * the program with 1; a missed goal is only printed.
 */
#include "GridEnlargeBench.h"

#include "BenchFigures.h"
#include "BenchGrid.h"
#include "GridCpuBench.h"
#include "MediaGridPlayer.h"
#include "PassSampler.h"
#include "RunEventLoop.h"
#include "ScreenGrid.h"
#include "VideoWidget.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kChannels = 16;
constexpr double kZoom = 4.0;
// How long the cell stays enlarged and the grid shown between returns.
constexpr int kEnlargedMs = 1000;
constexpr int kReturnedMs = 800;
constexpr int kStartTimeoutMs = 20000;

// The zoom is centred on the widget's middle, taken from its size after the cell was enlarged. The
// cast is unchecked, so this relies on the first cell's player being a MediaGridPlayer.
void enlargeAndZoom(ScreenGrid& grid) {
    grid.SetEnlargedCell(0u);
    VideoWidget* video = static_cast<MediaGridPlayer&>(*grid.GetCells()[0].Player).videoWidget();
    video->zoomAt(kZoom, QPointF(video->width() / 2.0, video->height() / 2.0));
}

struct SyncRun {
    int first_passes = 0;           // the first pass of each return where every cell has a picture
    int first_same = 0;             // of those, passes with one picture everywhere
    std::vector<double> spreads_ms; // every pass of the returns
};

// One grid lives through all the returns of a run, so a drift between hidden cells can build up
// from one return to the next. If the grid is not playing within kStartTimeoutMs, the result keeps
// first_passes at 0, which the caller reports as a failed run.
SyncRun measureSync(const VideoChannel& channel, int returns) {
    BenchGrid bench(channel, kChannels);
    ScreenGrid& grid = bench.grid();
    SyncRun run;
    grid.Play();
    QElapsedTimer waited;
    waited.start();
    while (grid.GetState() != GridState::Playing && waited.elapsed() < kStartTimeoutMs)
        benchsupport::runEventLoop(20);
    if (grid.GetState() != GridState::Playing)
        return run;
    // A second of plain playing keeps the unevenness of the start out of the first return.
    benchsupport::runEventLoop(1000);
    PassSampler sampler(bench.window(), grid);
    for (int i = 0; i < returns; ++i) {
        sampler.setCounting(false);
        enlargeAndZoom(grid);
        benchsupport::runEventLoop(kEnlargedMs);
        // The result is thrown away on purpose: it clears what was gathered before, so that the
        // next take holds the passes of this return alone.
        sampler.takeSpreads();
        // Counting is on before the grid comes back, otherwise the first pass after the return,
        // the one of most interest, could be missed.
        sampler.setCounting(true);
        grid.SetEnlargedCell(std::nullopt);
        benchsupport::runEventLoop(kReturnedMs);
        const std::vector<double> spreads = sampler.takeSpreads();
        // A return without a counted pass is left out of first_passes instead of being held as a
        // miss, so 20 returns may give a share out of 18.
        if (!spreads.empty()) {
            ++run.first_passes;
            // The comparison adds 1 or 0. Only a spread of exactly zero counts as one picture
            // here, with no tolerance.
            run.first_same += spreads.front() == 0.0;
        }
        run.spreads_ms.insert(run.spreads_ms.end(), spreads.begin(), spreads.end());
    }
    grid.Stop();
    return run;
}

} // namespace

int runGridEnlargeBench(const GridEnlargeOptions& options) {
    QTemporaryDir folder;
    GridCpuOptions cpu_options;
    // One return takes 1000 + 800 ms, so the default 20 returns need 20 * 1800 / 1000 + 2 = 38 s,
    // which outweighs the 20 s of a CPU run. Multiplying before the integer division keeps the
    // part seconds of each return.
    const int file_seconds =
        std::max(options.seconds, options.returns * (kEnlargedMs + kReturnedMs) / 1000 + 2);
    const VideoChannel channel = gridCpuChannel("cif16", folder, cpu_options, file_seconds);
    if (channel.FileName.empty())
        return 1;
    std::printf("16 x CIF grid in 673x410, cell 1 enlarged (zoomed %.0fx in the sync part) against "
                "the grid; %d s measured per CPU run after a warm-up, %d runs each, alternating; "
                "cores = CPU seconds per wall second of the whole process\n",
                kZoom, options.seconds, options.runs);
    std::fflush(stdout);
    std::vector<double> grid_cores, enlarged_cores, grid_shown, enlarged_shown;
    for (int run = 0; run < options.runs; ++run) {
        GridCpuRun plain;
        GridCpuRun enlarged;
        // The cell is enlarged once the grid plays and before the warm-up, so the cost of the
        // switch itself stays out of the measured stretch. Unlike the sync part, this one does not
        // zoom.
        const GridCpuSetup enlarge{.rate = 1.0,
                                   .arrange = [](ScreenGrid& grid) { grid.SetEnlargedCell(0u); },
                                   .note_spreads = false};
        // Swapping the order on odd runs keeps a load that rises or falls over time from counting
        // against one side only.
        if (run % 2 == 0) {
            plain = measureGridCpu(channel, kChannels, options.seconds);
            enlarged = measureGridCpu(channel, kChannels, options.seconds, enlarge);
        } else {
            enlarged = measureGridCpu(channel, kChannels, options.seconds, enlarge);
            plain = measureGridCpu(channel, kChannels, options.seconds);
        }
        if (!plain.started || !enlarged.started) {
            std::printf("failed: the grid did not start playing\n");
            return 1;
        }
        grid_cores.push_back(plain.cores);
        enlarged_cores.push_back(enlarged.cores);
        grid_shown.push_back(plain.pictures_per_s);
        enlarged_shown.push_back(enlarged.pictures_per_s);
        std::printf("run %d: grid %.3f cores (%.0f pictures/s shown), enlarged %.3f cores (%.0f "
                    "pictures/s shown), enlarged / grid %.2f\n",
                    run + 1, plain.cores, plain.pictures_per_s, enlarged.cores,
                    enlarged.pictures_per_s, enlarged.cores / plain.cores);
        std::fflush(stdout);
    }
    // The ratio here is that of the two medians, so it can differ from the median of the ratios
    // printed per run.
    std::printf("CPU medians: grid %.3f cores, enlarged %.3f cores (%.2f of the grid); pictures "
                "shown/s: grid %.0f, enlarged %.0f\n",
                benchsupport::median(grid_cores), benchsupport::median(enlarged_cores),
                benchsupport::median(enlarged_cores) / benchsupport::median(grid_cores),
                benchsupport::median(grid_shown), benchsupport::median(enlarged_shown));

    std::vector<double> first_shares, pass_shares;
    for (int run = 0; run < options.runs; ++run) {
        const SyncRun sync = measureSync(channel, options.returns);
        // This check also protects what follows: one first pass means at least one spread, so
        // neither share divides by zero and max_element has an element to point to.
        if (sync.first_passes == 0) {
            std::printf("sync run %d failed: no pass after a return showed every cell\n", run + 1);
            return 1;
        }
        const double first_share = 100.0 * sync.first_same / sync.first_passes;
        const auto same = std::count(sync.spreads_ms.begin(), sync.spreads_ms.end(), 0.0);
        const double pass_share = 100.0 * double(same) / double(sync.spreads_ms.size());
        const double max_ms = *std::max_element(sync.spreads_ms.begin(), sync.spreads_ms.end());
        first_shares.push_back(first_share);
        pass_shares.push_back(pass_share);
        std::printf("sync run %d: %d returns, first pass on return with one picture everywhere "
                    "%d of %d (%.1f %%); all %zu passes of the returns %.1f %% same picture, "
                    "largest spread %.0f ms\n",
                    run + 1, options.returns, sync.first_same, sync.first_passes, first_share,
                    sync.spreads_ms.size(), pass_share, max_ms);
        std::fflush(stdout);
    }
    // Both medians must reach 99 % for the goal to be met; with 20 returns counted in a run, a
    // single uneven first pass already brings that run down to 95 %.
    std::printf("sync medians: first pass on return %.1f %%, passes of the returns %.1f %% "
                "(goal >= 99 %%: %s)\n",
                benchsupport::median(first_shares), benchsupport::median(pass_shares),
                benchsupport::median(first_shares) >= 99.0 &&
                        benchsupport::median(pass_shares) >= 99.0
                    ? "met"
                    : "MISSED");
    return 0;
}
