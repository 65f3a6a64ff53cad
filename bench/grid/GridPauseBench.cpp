/*
 * Plays a grid, pauses it after random stretches and times how long the cells take to settle on
 * the paused picture and, after the resume, to move on. runGridPauseBench makes one channel per
 * chosen set and calls measure once per run. Each run builds its own grid but adds to the same
 * Figures, so the printed medians and maxima are over all the pauses of a set. Waits that time out
 * are kept at their full length and not dropped.
 */
#include "GridPauseBench.h"

#include "BenchFigures.h"
#include "BenchGrid.h"
#include "BenchSets.h"
#include "EventLoopWait.h"
#include "Footage.h"
#include "PassSampler.h"
#include "RunEventLoop.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>

namespace {

constexpr BenchSet kSets[] = {
    {"cif16", "16 x CIF", 352, 288, 600, 16},
    {"hd32", "32 x 720p", 1280, 720, 2500, 32},
};

// Enough for the default run, whose random stretches and lead-in come to at most 1.5 + 10 x 1.5 =
// 16.5 s of playing, plus the short waits for each resume.
constexpr double kFootage_s = 60.0;
constexpr int kKeyFrameEveryFrames = 250; // 10 s at 25 frames a second
constexpr double kFrame_s = 1.0 / 25;
constexpr int kWaitMs = 10000; // a pause or resume not done by then counts as this

struct Figures {
    std::vector<double> settled_ms;
    std::vector<double> moving_ms;
    std::vector<double> decoded_paused; // pictures decoded from the pause until a second after
};

// Nanoseconds divided down, which keeps fractions of a millisecond that a whole-number reading
// would lose.
double elapsedMs(const QElapsedTimer& since) {
    return static_cast<double>(since.nsecsElapsed()) / 1e6;
}

// Adds one entry per pause to each of the three vectors. The seed fixes the lengths of the playing
// stretches.
void measure(const VideoChannel& channel, int channels, int pauses, unsigned seed,
             Figures& figures) {
    BenchGrid bench(channel, channels);
    ScreenGrid& grid = bench.grid();
    PassSampler sampler(bench.window(), grid);
    grid.Play();
    benchsupport::runEventLoop(1500);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> playing_ms(700, 1500);
    // Stops early if the grid has stopped, as a pause would then have nothing to settle.
    for (int i = 0; i < pauses && grid.GetState() != GridState::Stopped; ++i) {
        benchsupport::runEventLoop(playing_ms(random));
        // Read before the pause, so pictures still decoded while the cells settle are counted too.
        const auto decoded_before = bench.statistics().video_frames_decoded;
        QElapsedTimer since;
        since.start();
        grid.Pause();
        const double at = grid.GetPlayPos();
        // Settled: every cell shows the picture whose frame holds the paused instant (one that
        // starts within the engine's same instant of it included).
        const auto settled = [&] {
            return grid.AllShown() && sampler.allShowFrameHolding(at, kFrame_s);
        };
        // The result is not needed: after a timeout the elapsed time itself, about 10000 ms,
        // becomes the entry.
        testsupport::waitFor(settled, kWaitMs);
        figures.settled_ms.push_back(elapsedMs(since));
        benchsupport::runEventLoop(1000);
        figures.decoded_paused.push_back(
            static_cast<double>(bench.statistics().video_frames_decoded - decoded_before));

        since.restart();
        grid.Play();
        // Half a frame past the paused position rules out the paused picture itself. Paused at
        // 10.00 s the limit is 10.02, so the picture at 10.04 counts; paused at 10.03 it is 10.05,
        // so the one at 10.08 is needed.
        const auto moving = [&] {
            const std::vector<double> shown = sampler.shown();
            return std::all_of(shown.begin(), shown.end(),
                               [&](double p) { return p >= at + kFrame_s / 2; });
        };
        testsupport::waitFor(moving, kWaitMs);
        figures.moving_ms.push_back(elapsedMs(since));
    }
}

} // namespace

QString gridPauseSetNames() {
    return benchSetNames(kSets);
}

int runGridPauseBench(const GridPauseOptions& options) {
    std::printf("grid pause and resume, footage with a key frame every 10 s, %d pauses of a second "
                "per run, %d runs\n",
                options.pauses, options.runs);
    std::printf("%-10s %22s %22s %24s\n", "", "settled ms med / max", "moving ms med / max",
                "decoded paused med / max");
    std::fflush(stdout);
    benchsupport::FootageSpec footage;
    footage.duration_s = kFootage_s;
    footage.key_frame_interval_frames = kKeyFrameEveryFrames;
    // Outlives the loop, as the grids play from files in it; they are deleted when the function
    // returns.
    const QTemporaryDir folder;
    for (const BenchSet& set : kSets) {
        const VideoChannel channel = chosenSetChannel(set, options.sets, folder, footage);
        if (channel.FileName.empty())
            continue;
        Figures f;
        // Seeds run 1234, 1235, 1236 and start over for each set, so all sets are paused after the
        // same playing stretches.
        for (int run = 0; run < options.runs; ++run)
            measure(channel, set.channels, options.pauses, 1234u + static_cast<unsigned>(run), f);
        using benchsupport::median;
        using benchsupport::percentile;
        std::printf("%-10s %12.1f / %7.1f %12.1f / %7.1f %14.0f / %7.0f\n", set.label,
                    median(f.settled_ms), percentile(f.settled_ms, 1.0), median(f.moving_ms),
                    percentile(f.moving_ms, 1.0), median(f.decoded_paused),
                    percentile(f.decoded_paused, 1.0));
        std::fflush(stdout);
    }
    return 0;
}
