/*
 * Checks whether grid cells that play differently cut copies of one footage stay on the same
 * instant once each is offset by its cut. The cuts are made once, and every combination of channel
 * count and load then plays them in a grid of its own. During play, seeks and pauses come in a
 * shuffled order while a sampler gathers the spread between cells. The spreads become percentiles
 * and the share of samples that count as the same frame. The cut's start does double duty, as the
 * grid's offset and as the sampler's shift, and the two must agree.
 */
#include "GridOffsetsBench.h"

#include "BenchFigures.h"
#include "BenchGrid.h"
#include "BenchSets.h"
#include "BusyThreads.h"
#include "Footage.h"
#include "PassSampler.h"
#include "RunEventLoop.h"
#include "ScreenGrid.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>

namespace {

// Turns cut points from frames into seconds, 0.04 s per frame.
constexpr int kFps = 25;
// Different cuts of the footage; the channels take them in turn.
constexpr int kCuts = 8;
// The cuts lie within the footage's first seconds: from this grid time on every channel plays.
constexpr int kLatestCutFrames = 3 * kFps;
// The latest cut is 75 frames, or 3 s, in, so this leaves one second to spare. It is also the
// earliest seek target.
constexpr double kAllPlaying_s = 4.0;
constexpr double kGoalSameFrame = 0.99;

// The shift is where in the common footage this file begins, in seconds.
struct Cut {
    VideoChannel channel;
    double shift_s = 0.0;
};

std::vector<double> measure(const std::vector<Cut>& cuts, int channels,
                            const GridOffsetsOptions& options) {
    std::vector<VideoChannel> set;
    std::vector<double> shifts_s;
    for (int i = 0; i < channels; ++i) {
        // With 16 channels each cut is used twice, channels 0 and 8 sharing the first. The list
        // must hold all kCuts entries.
        const Cut& cut = cuts[static_cast<std::size_t>(i % kCuts)];
        set.push_back(cut.channel);
        shifts_s.push_back(cut.shift_s);
    }
    BenchGrid bench(set);
    ScreenGrid& grid = bench.grid();
    // A cut further in is shown later on the grid's clock, by as much.
    grid.SetOffsets(shifts_s);
    PassSampler sampler(bench.window(), grid);
    // The sampler needs the same shifts as the grid, to compare instants of the footage rather
    // than times within each file.
    sampler.setShifts(shifts_s);
    // From the origin: the channels cut further in join the others at their starts; samples
    // count once every cell shows a picture.
    sampler.settle();
    grid.Play();

    std::vector<char> events(static_cast<std::size_t>(options.seeks), 's');
    events.insert(events.end(), static_cast<std::size_t>(options.pauses), 'p');
    // A fixed seed, so each grid gets the same order of events for the same options.
    std::mt19937 random(4321);
    std::shuffle(events.begin(), events.end(), random);
    // Seeks stay clear of the end by a fifth of the measured time and 3 s more: with 20 s and a
    // duration of 34 s, the latest target is 27 s. The maximum below keeps the range valid when
    // the footage is short.
    const double last_s = grid.GetDuration() - options.seconds * 0.2 - 3.0;
    std::uniform_real_distribution<double> where(kAllPlaying_s, std::max(kAllPlaying_s, last_s));
    // One more gap than events, as playing also follows the last one: 8 seeks and 3 pauses give 12
    // gaps of 1666 ms. The pauses' own 500 ms come on top.
    const int step_ms = options.seconds * 1000 / static_cast<int>(events.size() + 1);
    for (const char event : events) {
        benchsupport::runEventLoop(step_ms);
        if (event == 'p') {
            grid.Pause();
            // Paint passes during the pause are left out. Settling comes before counting and
            // playing start again, so the resume is treated like a first start.
            sampler.setCounting(false);
            benchsupport::runEventLoop(500);
            sampler.settle();
            sampler.setCounting(true);
            grid.Play();
            continue;
        }
        sampler.settle();
        grid.SetPlayPos(where(random));
    }
    benchsupport::runEventLoop(step_ms);
    return sampler.takeSpreads();
}

} // namespace

int runGridOffsetsBench(const GridOffsetsOptions& options) {
    QTemporaryDir folder;
    // Seeded with a constant so that repeated runs of the program cut at the same points.
    std::mt19937 random(2468);
    std::uniform_int_distribution<int> cut_frames(0, kLatestCutFrames);
    std::vector<Cut> cuts;
    for (int i = 0; i < kCuts; ++i) {
        benchsupport::FootageSpec footage = benchsupport::cameraFootage(352, 288, 600);
        footage.sound = false;
        // With 20 s this gives files of 34 s, which leaves the seeks room.
        footage.duration_s = kAllPlaying_s + options.seconds + 10.0;
        footage.start_s = static_cast<double>(cut_frames(random)) / kFps;
        const QString path = folder.filePath(QString("cut%1.wmv").arg(i));
        const std::optional<VideoChannel> channel = madeFootage(path, footage);
        // Ends the whole part, since the channels are dealt out over all the cuts.
        if (!channel)
            return 1;
        cuts.push_back({*channel, footage.start_s});
    }
    std::printf("grid with offsets: CIF channels cut from one footage at %d random points up to "
                "%d frames apart, each offset by its cut; %d s per grid, %d seeks, %d pause/resume "
                "cycles; samples at every paint pass while playing, from 100 ms after each start, "
                "seek and resume; same frame = every cell on one instant of the footage (goal "
                "%.0f %%)\n",
                kCuts, kLatestCutFrames, options.seconds, options.seeks, options.pauses,
                kGoalSameFrame * 100.0);
    std::printf("%8s %6s %8s %10s %10s %10s %11s\n", "channels", "load", "samples", "median ms",
                "p99 ms", "max ms", "same frame");
    for (const int channels : options.channels) {
        for (const bool load : {false, true}) {
            // Lives until the end of this pass of the loop, so the load spans the whole
            // measurement.
            const BusyThreads busy(load ? 3 : 0);
            const std::vector<double> spreads_ms = measure(cuts, channels, options);
            // Half a millisecond allows for rounding only, as neighbouring frames are 40 ms apart.
            // 990 of 1000 samples within it give 99 %, which just meets the goal; no samples at
            // all count as 0 %.
            const double same =
                spreads_ms.empty()
                    ? 0.0
                    : 100.0 *
                          double(std::count_if(spreads_ms.begin(), spreads_ms.end(),
                                               [](double spread_ms) { return spread_ms <= 0.5; })) /
                          double(spreads_ms.size());
            std::printf("%8d %6s %8zu %10.1f %10.1f %10.1f %10.2f%%%s\n", channels,
                        load ? "3 busy" : "quiet", spreads_ms.size(),
                        benchsupport::percentile(spreads_ms, 0.5),
                        benchsupport::percentile(spreads_ms, 0.99),
                        benchsupport::percentile(spreads_ms, 1.0), same,
                        same >= kGoalSameFrame * 100.0 ? "" : "  (below the goal)");
            std::fflush(stdout);
        }
    }
    return 0;
}
