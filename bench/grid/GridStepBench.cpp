#include "GridStepBench.h"

#include "BenchFigures.h"
#include "BenchGrid.h"
#include "BenchSets.h"
#include "CpuMeter.h"
#include "EventLoopWait.h"
#include "Footage.h"
#include "GridReview.h"
#include "MediaGridPlayer.h"
#include "PassSampler.h"
#include "RunEventLoop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// The first string is matched against the sets option and the second labels the printed row; the
// last number is how many cells the grid gets.
constexpr BenchSet kSets[] = {
    {"cif16", "16 x CIF", 352, 288, 600, 16},
    {"cif32", "32 x CIF", 352, 288, 600, 32},
    {"hd4", "4 x 720p", 1280, 720, 2500, 4},
    {"hd16", "16 x 720p", 1280, 720, 2500, 16},
};

// Today's recorders' footage: 1080p H.264 at 4 Mbit/s in MP4, with B-frames (three between
// references, or two) or none (as phones record), a key frame every 2 s, or every 15 s as some
// recorders write it; on 16 channels, or on one alone on screen.
struct RecorderSet {
    const char* name;
    const char* label;
    int key_frame_every_frames;
    int b_frames;
    int channels;
};
constexpr RecorderSet kRecorderSets[] = {
    {"fhd16", "16 x 1080p H.264, 2 s GOP", 50, 3, 16},
    {"fhd16gop15", "16 x 1080p H.264, 15 s GOP", 375, 3, 16},
    {"fhd16gop15b2", "16 x 1080p, 15 s GOP, 2 B", 375, 2, 16},
    {"fhd16gop15p", "16 x 1080p, 15 s GOP, IPPP", 375, 0, 16},
    {"fhd1gop15b2", "1 x 1080p, 15 s GOP, 2 B", 375, 2, 1},
    {"fhd1gop15p", "1 x 1080p, 15 s GOP, IPPP", 375, 0, 1},
};

// Real recordings with long GOPs, relative to the recordings folder, stepped from the frame before
// a key frame.
struct RecordingSet {
    const char* name;
    const char* label;
    const char* recording;
    double start_s;
    int channels;
};
constexpr RecordingSet kRecordingSets[] = {
    // 320x240 H.264 Baseline at 10 frames a second, a key frame every 15 s (at 30 s).
    {"ipod16", "16 x sample_iPod.m4v", "metadata-extractor-images/sample_iPod.m4v", 29.9, 16},
    // 1080p H.264 Baseline at 30 frames a second, a key frame every 8.33 s (at 25 s).
    {"lowrate16", "16 x long_1080p_lowbitrate", "androidx-media/long_1080p_lowbitrate.mp4",
     749.0 / 30.0, 16},
    {"lowrate1", "1 x long_1080p_lowbitrate", "androidx-media/long_1080p_lowbitrate.mp4",
     749.0 / 30.0, 1},
    // 1080p H.264 High with B-frames at 50 frames a second, one key frame in its 2 s.
    {"sowt16", "16 x sowt-with-video.mov", "androidx-media/sowt-with-video.mov", 1.94, 16},
    {"sowt1", "1 x sowt-with-video.mov", "androidx-media/sowt-with-video.mov", 1.94, 1},
};

constexpr double kFootage_s = 40.0;
constexpr int kKeyFrameEveryFrames = 250; // 10 s at 25 frames a second
// Where the steps start: 9 s after a key frame, the worst place to decode back from it; for the
// recorders' footage the frame before a key frame (at 30 s), as far from the one before as it gets.
constexpr double kStartAt_s = 29.0;
constexpr double kRecorderStartAt_s = 29.96;
constexpr int kPressEveryMs = 100;
constexpr int kRepeatEveryMs = 33;

struct RunFigures {
    std::vector<double> back_ms;
    std::vector<double> forward_ms;
    double jog_pictures_per_s = 0.0;
    double jog_same_share = 0.0;
    double store_mb = 0.0;
    double seek_ms = 0.0; // from the seek to the start until every cell shows it
    // The first step back from there: the one that decodes from the key frame before.
    double first_back_ms = 0.0;
};

// The 1.5 ms tolerance is far below the 40 ms between pictures at 25 a second, so a neighbouring
// picture can't pass for the right one. A cell without a picture reports -1 and fails the test.
bool everyCellShows(PassSampler& sampler, double position_s) {
    const std::vector<double> shown = sampler.shown();
    return std::all_of(shown.begin(), shown.end(),
                       [&](double p) { return std::abs(p - position_s) < 0.0015; });
}

// The cast is unchecked, so every cell's player must be a MediaGridPlayer.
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
    // A refused step ends the series, while one that takes over 5 s adds no sample, so the result
    // can be shorter than the number of steps.
    for (int i = 0; i < steps; ++i) {
        QElapsedTimer since;
        since.start();
        const auto step = review.StepFrames(frames, false);
        if (!step)
            break;
        if (testsupport::waitFor([&] { return everyCellShows(sampler, step->position_s); }, 5000))
            latencies_ms.push_back(static_cast<double>(since.nsecsElapsed()) / 1e6);
        store_mb = std::max(store_mb, storeMegabytes(grid));
        // Only the rest of the interval is waited: a step shown after 30 ms leaves 70 ms, and one
        // that took 100 ms or more is followed by the next at once.
        const auto left_ms = kPressEveryMs - static_cast<int>(since.elapsed());
        if (left_ms > 0)
            benchsupport::runEventLoop(left_ms);
    }
    return latencies_ms;
}

RunFigures measure(const VideoChannel& channel, int channels, double start_s,
                   const GridStepOptions& options) {
    RunFigures figures;
    BenchGrid bench(channel, channels);
    ScreenGrid& grid = bench.grid();
    PassSampler sampler(bench.window(), grid);
    GridReview review(grid);
    benchsupport::runEventLoop(500);
    QElapsedTimer sought;
    sought.start();
    grid.SetPlayPos(start_s);
    testsupport::waitFor([&] { return everyCellShows(sampler, start_s); }, 10000);
    figures.seek_ms = static_cast<double>(sought.nsecsElapsed()) / 1e6;
    benchsupport::runEventLoop(500);

    figures.back_ms = press(review, grid, sampler, -1, options.steps, figures.store_mb);
    if (!figures.back_ms.empty())
        figures.first_back_ms = figures.back_ms.front();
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
    QStringList names = {benchSetNames(kSets)};
    for (const RecorderSet& set : kRecorderSets)
        names << set.name;
    for (const RecordingSet& set : kRecordingSets)
        names << set.name;
    return names.join(',');
}

int runGridStepBench(const GridStepOptions& options) {
    QTemporaryDir folder;
    std::printf(
        "grid stepping from a seek to the frame a key frame's time before the next (WMV "
        "footage: key frames 10 s apart, from 9 s after one), %d presses each way at %d "
        "ms, step-back key held %d s (repeats every %d ms), medians of %d runs; load %.1f\n",
        options.steps, kPressEveryMs, options.jog_seconds, kRepeatEveryMs, options.runs,
        CpuMeter::loadAverage());
    std::printf("%-28s %8s %9s %28s %28s %10s %8s %9s\n", "", "seek ms", "1st back",
                "back ms p50 / p95 / max", "forward ms p50 / p95 / max", "jog pic/s", "jog same",
                "store MiB");
    std::fflush(stdout);
    const auto report = [&](const char* label, const VideoChannel& channel, int channels,
                            double start_s) {
        std::vector<double> seek, first_back, p50b, p95b, maxb, p50f, p95f, maxf, jog, same, store;
        for (int run = 0; run < options.runs; ++run) {
            const RunFigures f = measure(channel, channels, start_s, options);
            seek.push_back(f.seek_ms);
            first_back.push_back(f.first_back_ms);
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
        std::printf("%-28s %8.0f %9.1f %10.1f / %6.1f / %6.1f %10.1f / %6.1f / %6.1f %10.1f "
                    "%7.1f%% %9.1f  load %.1f\n",
                    label, median(seek), median(first_back), median(p50b), median(p95b),
                    median(maxb), median(p50f), median(p95f), median(maxf), median(jog),
                    median(same), median(store), CpuMeter::loadAverage());
        std::fflush(stdout);
    };
    benchsupport::FootageSpec footage;
    footage.duration_s = kFootage_s;
    footage.key_frame_interval_frames = kKeyFrameEveryFrames;
    for (const BenchSet& set : kSets) {
        if (!options.sets.isEmpty() && !options.sets.contains(set.name))
            continue;
        const VideoChannel channel = benchSetChannel(set, folder, footage);
        if (!channel.FileName.empty())
            report(set.label, channel, set.channels, kStartAt_s);
    }
    for (const RecorderSet& set : kRecorderSets) {
        if (!options.sets.isEmpty() && !options.sets.contains(set.name))
            continue;
        benchsupport::FootageSpec recorder = benchsupport::recorderFootage(
            1920, 1080, 4000, set.key_frame_every_frames, set.b_frames);
        recorder.duration_s = kFootage_s;
        if (const std::optional<VideoChannel> channel =
                madeFootage(folder.filePath(QString("%1.mp4").arg(set.name)), recorder))
            report(set.label, *channel, set.channels, kRecorderStartAt_s);
    }
    for (const RecordingSet& set : kRecordingSets) {
        if (!options.sets.isEmpty() && !options.sets.contains(set.name))
            continue;
        const QString path = QDir(options.recordings).filePath(set.recording);
        if (!QFileInfo::exists(path)) {
            std::printf("%-28s skipped: %s is missing (--recordings DIR)\n", set.label,
                        qPrintable(path));
            continue;
        }
        if (const std::optional<VideoChannel> channel = measuredChannel(path))
            report(set.label, *channel, set.channels, set.start_s);
    }
    return 0;
}
