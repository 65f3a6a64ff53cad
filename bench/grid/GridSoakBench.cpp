/*
 * Plays one made file in all cells for the given number of minutes and disturbs the playing on a
 * fixed schedule. A single clock, started before playing, sets the ends of the minutes and the
 * times of the seeks and pauses. Between short turns of the event loop the run does at most one
 * thing to the grid: pause and resume, seek, restart or loop back. At the end of each minute the
 * figures are read, printed and kept, and the summary is worked out from the kept minutes alone.
 */
#include "GridSoakBench.h"

#include "BenchFigures.h"
#include "BenchGrid.h"
#include "BenchSets.h"
#include "CpuMeter.h"
#include "Footage.h"
#include "PassSampler.h"
#include "ProcessMemory.h"
#include "RunEventLoop.h"
#include "ScreenGrid.h"
#include "VideoSet.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Long enough that the seeks land all over a real recording's stretch, short enough that the run
// loops through it many times and it is made in seconds.
constexpr double kFootage_s = 120.0;
constexpr qint64 kSeekEveryMs = 20000;
constexpr qint64 kPauseEveryMs = 120000;
// The first pause comes before the seek at its 2-minute mark, so that a 2-minute trial has one.
constexpr qint64 kFirstPauseMs = kPauseEveryMs - 10000;
constexpr int kPauseMs = 2000;
// The grid goes back to the start this long before its channels' end, as a user would.
constexpr double kLoopBefore_s = 3.0;
// How often the run looks at the grid, as the viewer's display timer does.
constexpr int kTickMs = 200;
constexpr int kStartTimeoutMs = 20000;
// Applied to the size of the change, so memory that shrinks by more than this is reported as
// missed too.
constexpr double kMemoryGrowthGoalPercent = 5.0;

// One minute's own figures, not running totals, because the summary adds up the counts and takes
// the largest spread.
struct Minute {
    double cores = 0.0;
    double resident_mb = 0.0;
    std::size_t samples = 0;
    double max_spread_ms = 0.0;
    std::size_t over_a_frame = 0; // samples more than one frame apart
    std::int64_t dropped = 0;
    int loops = 0;
};

// From 200 to 210 gives +5. A start of 0 has no percentage and gives 0.
double changePercent(double from, double to) {
    return from > 0.0 ? (to - from) / from * 100.0 : 0.0;
}

// The minutes whose memory the summary shows: the 5th (or the first, in a shorter trial), the 30th,
// the 60th and the last.
std::vector<int> memoryMarks(int minutes) {
    // The marks rise and do not repeat: 60 minutes give 5, 30, 60; 45 give 5, 30, 45; 2 give 1, 2;
    // and 5 give just 5. They count from 1, so a reader of the minutes takes 1 off. At least one
    // minute is needed.
    std::vector<int> marks = {minutes >= 5 ? 5 : 1};
    for (int mark : {30, 60})
        if (mark <= minutes)
            marks.push_back(mark);
    if (marks.back() != minutes)
        marks.push_back(minutes);
    return marks;
}

void printSummary(const std::vector<Minute>& minutes, double frame_ms, int seeks, int pauses,
                  int stopped) {
    double max_spread_ms = 0.0;
    std::size_t samples = 0;
    std::size_t over_a_frame = 0;
    std::int64_t dropped = 0;
    int loops = 0;
    std::vector<double> cores;
    for (const Minute& minute : minutes) {
        max_spread_ms = std::max(max_spread_ms, minute.max_spread_ms);
        samples += minute.samples;
        over_a_frame += minute.over_a_frame;
        dropped += minute.dropped;
        loops += minute.loops;
        cores.push_back(minute.cores);
    }
    const int count = static_cast<int>(minutes.size());
    std::printf(
        "\nsummary over %d minutes: %d seeks, %d pause/resume cycles, %d loops to the start", count,
        seeks, pauses, loops);
    if (stopped > 0)
        std::printf(", the grid stopped on its own %d times (restarted from the start)", stopped);
    std::printf("\n");

    const std::vector<int> marks = memoryMarks(count);
    std::printf("resident memory:");
    for (int mark : marks)
        std::printf(" %d min %.1f MB,", mark,
                    minutes[static_cast<std::size_t>(mark - 1)].resident_mb);
    // Measured from the first mark rather than from minute 1, so that in a trial of 5 minutes or
    // more the memory taken while starting up does not count as growth. With a single mark both
    // ends are the same minute and the growth is 0.
    const double growth =
        changePercent(minutes[static_cast<std::size_t>(marks.front() - 1)].resident_mb,
                      minutes.back().resident_mb);
    std::printf(" %d vs %d min %+.1f %% (goal within %.0f %%: %s); peak %.1f MB\n", count,
                marks.front(), growth, kMemoryGrowthGoalPercent,
                std::abs(growth) <= kMemoryGrowthGoalPercent ? "met" : "MISSED",
                benchsupport::peakResidentMb());

    std::printf("spread between cells: max %.1f ms = %.2f frames, %zu of %zu samples more than one "
                "frame apart (goal never more than one frame: %s)\n",
                max_spread_ms, max_spread_ms / frame_ms, over_a_frame, samples,
                over_a_frame == 0 ? "met" : "MISSED");
    std::printf("pictures dropped: %lld\n", static_cast<long long>(dropped));
    // The 0.0 and 1.0 percentiles serve as the smallest and the largest value.
    std::printf("CPU per minute, cores: min %.3f, median %.3f, max %.3f",
                benchsupport::percentile(cores, 0.0), benchsupport::median(cores),
                benchsupport::percentile(cores, 1.0));
    // Flat: the last five minutes against the first five after the start's own.
    if (count >= 11) {
        // Minutes 2 to 6; minute 1 is left out for the cost of starting. With 11 minutes the late
        // stretch is 7 to 11, so 11 is the fewest at which the two do not overlap.
        const std::vector<double> early(cores.begin() + 1, cores.begin() + 6);
        const std::vector<double> late(cores.end() - 5, cores.end());
        std::printf("; median of the last 5 minutes vs minutes 2-6 %+.1f %% (goal flat)",
                    changePercent(benchsupport::median(early), benchsupport::median(late)));
    }
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int runGridSoakBench(const GridSoakOptions& options) {
    QTemporaryDir folder;
    const QString file = folder.filePath("testsrc2-cif.wmv");
    benchsupport::FootageSpec footage = benchsupport::cameraFootage(352, 288, 600);
    footage.duration_s = kFootage_s;
    const std::optional<VideoChannel> channel = madeFootage(file, footage);
    if (!channel)
        return 1;
    const double frame_ms = 1000.0 / footage.fps;
    // Positions of neighbouring frames are rounded to the stream's time base.
    const double one_frame_ms = frame_ms + 0.5;

    BenchGrid bench(*channel, options.channels);
    ScreenGrid& grid = bench.grid();
    PassSampler sampler(bench.window(), grid);

    std::printf("grid soak: %d x CIF camera-like channels of %.0f s in a 673x410 grid for %d "
                "minutes, a seek every %lld s, a pause of %d s every %lld minutes, back to the "
                "start %.0f s before the end; cores = CPU seconds per wall second of the process\n",
                options.channels, channel->Duration, options.minutes, kSeekEveryMs / 1000,
                kPauseMs / 1000, kPauseEveryMs / 60000, kLoopBefore_s);
    std::printf("%6s %7s %8s %8s %8s %10s %8s %6s\n", "minute", "cores", "RSS MB", "samples",
                "max ms", ">1 frame", "dropped", "loops");
    std::fflush(stdout);

    QElapsedTimer clock;
    clock.start();
    // Comes before the start here and before each resume, seek, restart and loop below. Keep the
    // pair together when adding another jump, since the spreads are read from this sampler.
    sampler.settle();
    grid.Play();
    while (grid.GetState() != GridState::Playing && clock.elapsed() < kStartTimeoutMs)
        benchsupport::runEventLoop(20);
    if (grid.GetState() != GridState::Playing) {
        std::fprintf(stderr, "grid_bench: the grid did not start playing\n");
        return 1;
    }

    // A fixed seed, so that runs of the same build seek to the same series of positions and can be
    // compared.
    std::mt19937 random(12345);
    // With 120 s of footage this draws from 0 up to 116 s, and rounding down makes 115 s the
    // latest seek. Looping starts at 117 s, so a seek cannot land in the stretch that sends the
    // grid straight back to the start.
    std::uniform_real_distribution<double> where(0.0, channel->Duration - kLoopBefore_s - 1.0);
    qint64 next_seek_ms = kSeekEveryMs;
    qint64 next_pause_ms = kFirstPauseMs;
    int seeks = 0;
    int pauses = 0;
    int stopped = 0;
    std::vector<Minute> minutes;
    for (int number = 1; number <= options.minutes; ++number) {
        Minute minute;
        const CpuMeter meter;
        const std::int64_t dropped_before = bench.statistics().video_frames_dropped;
        // Counted from the start of the clock, not from the end of the last minute, so that
        // overruns do not add up. Minute 1 is shorter by the time the grid took to start.
        const qint64 end_ms = qint64(number) * 60000;
        for (qint64 now_ms = clock.elapsed(); now_ms < end_ms; now_ms = clock.elapsed()) {
            benchsupport::runEventLoop(
                static_cast<int>(std::min<qint64>(kTickMs, end_ms - now_ms)));
            now_ms = clock.elapsed();
            // One action a turn, the pause first. Whatever else is due keeps its due time and is
            // picked up on a later turn. Pauses fall at 110 s, 230 s and so on, seeks at multiples
            // of 20 s, so they are normally 10 s apart.
            if (now_ms >= next_pause_ms) {
                next_pause_ms += kPauseEveryMs;
                ++pauses;
                grid.Pause();
                benchsupport::runEventLoop(kPauseMs);
                sampler.settle();
                grid.Play();
            } else if (now_ms >= next_seek_ms) {
                // Moved on from the due time rather than from now, so that late turns do not make
                // the schedule drift.
                next_seek_ms += kSeekEveryMs;
                ++seeks;
                sampler.settle();
                grid.SetPlayPos(std::floor(where(random)));
            } else if (grid.GetState() == GridState::Stopped) {
                // Only a stop the grid made itself gets here, as the run calls Stop only after the
                // last minute. It needs Play again, unlike the loop below, where the grid is still
                // playing.
                ++stopped;
                sampler.settle();
                grid.SetPlayPos(0.0);
                grid.Play();
            } else if (grid.GetPlayPos() >= channel->Duration - kLoopBefore_s) {
                ++minute.loops;
                sampler.settle();
                grid.SetPlayPos(0.0);
            }
        }
        minute.cores = meter.cores();
        minute.resident_mb = benchsupport::residentMb();
        minute.dropped = bench.statistics().video_frames_dropped - dropped_before;
        const std::vector<double> spreads_ms = sampler.takeSpreads();
        minute.samples = spreads_ms.size();
        minute.max_spread_ms = benchsupport::percentile(spreads_ms, 1.0);
        // The limit has half a millisecond of slack: at 25 frames a second a spread of 40.4 ms is
        // not counted and one of 40.6 ms is.
        minute.over_a_frame = static_cast<std::size_t>(std::count_if(
            spreads_ms.begin(), spreads_ms.end(), [&](double s) { return s > one_frame_ms; }));
        std::printf("%6d %7.3f %8.1f %8zu %8.1f %10zu %8lld %6d\n", number, minute.cores,
                    minute.resident_mb, minute.samples, minute.max_spread_ms, minute.over_a_frame,
                    static_cast<long long>(minute.dropped), minute.loops);
        std::fflush(stdout);
        minutes.push_back(minute);
    }
    grid.Stop();
    printSummary(minutes, frame_ms, seeks, pauses, stopped);
    return 0;
}
