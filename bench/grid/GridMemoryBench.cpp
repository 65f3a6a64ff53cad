/*
 * Measures the resident memory of a process playing a grid of videos and prints one row of medians
 * per set. The same entry point serves two roles. With a set to run named, it plays that set in
 * this process, prints one line of figures and leaves. Otherwise it makes the footage for each
 * chosen set, starts this program again for each run, reads that line back from the child's
 * standard output, and takes turns with mpv on the same file. The format string shared by printing
 * and reading is the contract between the two processes.
 */
#include "GridMemoryBench.h"

#include "BenchFigures.h"
#include "BenchGrid.h"
#include "BenchSets.h"
#include "EventLoopWait.h"
#include "Footage.h"
#include "GridReview.h"
#include "MpvGrid.h"
#include "ProcessMemory.h"
#include "RunEventLoop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <vector>

namespace {

// The name is a key as well as a title: it selects the set on the command line, is handed to the
// child process and becomes the stem of the footage file. The label is only printed.
struct MemorySet {
    const char* name;
    const char* label;
    int channels;
    benchsupport::FootageSpec footage; // its length is the run's
};

// WMV footage with a key frame every 10 s, as the stepping part has it (the longest way back from
// a step), and today's recorders' 1080p H.264; all with sound.
benchsupport::FootageSpec longGop(benchsupport::FootageSpec footage) {
    // Counted in frames, so it follows the footage's own rate: 25 fps would give 250. The spec is
    // taken by value, so the caller's stays as it was.
    footage.key_frame_interval_frames = 10 * footage.fps;
    return footage;
}
const MemorySet kSets[] = {
    {"cif16", "16 x CIF WMV", 16, longGop(benchsupport::cameraFootage(352, 288, 600))},
    {"hd32", "32 x 720p WMV", 32, longGop(benchsupport::cameraFootage(1280, 720, 2500))},
    {"fhd16", "16 x 1080p H.264", 16, benchsupport::recorderFootage(1920, 1080, 4000, 50)},
};

// At one press per 100 ms, the 60 steps back take at least 6 s, and the 3 seeks with 20 steps each
// at least another 6 s.
constexpr int kStepsBack = 60;
constexpr int kSeeks = 3;
constexpr int kStepsAfterSeek = 20;
constexpr int kPressEveryMs = 100;
// The longest wait for all cells to show their picture; the review goes on after it either way.
constexpr int kWaitMs = 10000;
// The viewer's video panel at its designed size, which mpv's grid is made to fill alike.
constexpr int kPanelWidth = 673;
constexpr int kPanelHeight = 410;

// Every figure is a double, thread counts too, so that one format string and one median over a
// member pointer serve them all.
struct ViewerFigures {
    double empty_mb = 0.0; // before the grid is made
    double playing_mb = 0.0;
    double reviewed_mb = 0.0;
    double again_mb = 0.0;
    double threads_playing = 0.0;
    double threads_again = 0.0;
};

// Steps `steps` frames one at a time at a user's pace, each once every cell shows the last.
void stepAtPace(GridReview& review, ScreenGrid& grid, int frames, int steps) {
    for (int i = 0; i < steps; ++i) {
        QElapsedTimer since;
        since.start();
        // A refused step ends this series early; the caller carries on with the next part of the
        // review.
        if (!review.StepFrames(frames, false))
            return;
        testsupport::waitFor([&] { return grid.AllShown(); }, kWaitMs);
        // The time the cells took counts towards the pace: shown after 30 ms, the loop runs 70 ms
        // more; shown after 140 ms, the next step follows at once.
        if (const auto left_ms = kPressEveryMs - static_cast<int>(since.elapsed()); left_ms > 0)
            benchsupport::runEventLoop(static_cast<int>(left_ms));
    }
}

// The order is the measurement: the empty figure must be read before the grid is built, and each
// later one at the end of its phase, while the grid still exists. The review refers to the grid
// and is declared after it, so it is destroyed first.
ViewerFigures measureViewer(const VideoChannel& channel, int channels, int seconds) {
    ViewerFigures f;
    f.empty_mb = benchsupport::residentMb();
    BenchGrid bench(channel, channels);
    ScreenGrid& grid = bench.grid();
    GridReview review(grid);
    grid.Play();
    benchsupport::runEventLoop(seconds * 1000);
    f.playing_mb = benchsupport::residentMb();
    f.threads_playing = benchsupport::threadsOf();

    grid.Pause();
    // Stepping starts from a settled picture, so the first step's time does not include the pause.
    testsupport::waitFor([&] { return grid.AllShown(); }, kWaitMs);
    stepAtPace(review, grid, -1, kStepsBack);
    for (int seek = 1; seek <= kSeeks; ++seek) {
        // Spreads the seeks evenly inside the part already played: with 20 s they land at 5, 10
        // and 15 s.
        grid.SetPlayPos(seconds * static_cast<double>(seek) / (kSeeks + 1));
        testsupport::waitFor([&] { return grid.AllShown(); }, kWaitMs);
        stepAtPace(review, grid, 1, kStepsAfterSeek);
    }
    f.reviewed_mb = benchsupport::residentMb();

    // Playing resumes where the last steps forward ended, not from the start.
    grid.Play();
    benchsupport::runEventLoop(seconds * 1000);
    f.again_mb = benchsupport::residentMb();
    f.threads_again = benchsupport::threadsOf();
    return f;
}

// The viewer's figures as a run apart prints them, and reads them back.
constexpr const char* kViewerFormat = "viewer %lf %lf %lf %lf %lf %lf\n";
void printViewer(const ViewerFigures& f) {
    // %lf suits a double in both printf and scanf, which is what lets one format serve both ways.
    std::printf(kViewerFormat, f.empty_mb, f.playing_mb, f.reviewed_mb, f.again_mb,
                f.threads_playing, f.threads_again);
}
std::optional<ViewerFigures> readViewer(const QByteArray& printed) {
    ViewerFigures f;
    // All six values must convert. The text has to begin with the word "viewer", so the child must
    // print nothing to standard output ahead of this line.
    if (std::sscanf(printed.constData(), kViewerFormat, &f.empty_mb, &f.playing_mb, &f.reviewed_mb,
                    &f.again_mb, &f.threads_playing, &f.threads_again) != 6)
        return std::nullopt;
    return f;
}

// A run of the viewer's grid in a fresh process of this program; nothing when it failed.
std::optional<ViewerFigures> measureViewerApart(const MemorySet& set, const QString& footage,
                                                int seconds) {
    QProcess run;
    // Only standard error passes through to the console; standard output stays captured, as the
    // figures are read from it.
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(QCoreApplication::applicationFilePath(),
              {"--memory-run", set.name, "--memory-footage", footage, "--seconds",
               QString::number(seconds)});
    // Waits without a time limit. False here also covers a program that could not be started.
    if (!run.waitForFinished(-1) || run.exitCode() != 0) {
        std::printf("  %s: a run of the viewer's grid failed (exit code %d)\n", set.label,
                    run.exitCode());
        return std::nullopt;
    }
    return readViewer(run.readAllStandardOutput());
}

// How mpv decodes: with its own choice of threads for every file (one per core and one more
// where the decoder takes them: H.264's), and with one thread per file, as the viewer's small
// pictures are decoded (its larger ones take a second thread from a budget).
struct MpvDecoding {
    const char* label;
    int threads; // its --vd-lavc-threads, 0: its own choice
};
// The position in this table is also the index into the collected mpv figures and the order of the
// printed columns.
constexpr MpvDecoding kMpvDecodings[] = {{"mpv", 0}, {"mpv 1 thr", 1}};

} // namespace

QString gridMemorySetNames() {
    QStringList names;
    for (const MemorySet& set : kSets)
        names << set.name;
    return names.join(',');
}

int runGridMemoryBench(const GridMemoryOptions& options) {
    // The child's role. Any exit code but 0 makes the parent drop the run: 2 for an unknown set, 1
    // for footage that cannot be measured.
    if (!options.run_set.isEmpty()) {
        const auto set = std::find_if(std::begin(kSets), std::end(kSets), [&](const MemorySet& s) {
            return options.run_set == s.name;
        });
        if (set == std::end(kSets))
            return 2;
        const std::optional<VideoChannel> channel = measuredChannel(options.footage);
        if (!channel)
            return 1;
        printViewer(measureViewer(*channel, set->channels, options.seconds));
        return 0;
    }
    const QString mpv = mpvProgram();
    std::printf("grid memory, the whole process's resident MB: the viewer's grid played %d s, "
                "after a review (paused, %d steps back at %d ms, %d seeks each with %d steps "
                "forward) and played %d s again; mpv's one-process grid of the same files "
                "(scaled to cells of a %d x %d panel and stacked, one sound, null outputs) played "
                "%d s; medians of "
                "%d runs\n",
                options.seconds, kStepsBack, kPressEveryMs, kSeeks, kStepsAfterSeek,
                options.seconds, kPanelWidth, kPanelHeight, options.seconds, options.runs);
    if (mpv.isEmpty())
        std::printf("mpv is not on the PATH: its figures are left out\n");
    std::printf("%-18s %7s %8s %9s %7s %9s %9s", "", "empty", "playing", "reviewed", "again",
                "again/pl", "threads");
    for (const MpvDecoding& decoding : kMpvDecodings)
        std::printf(" | %9s %7s %8s", decoding.label, "threads", "viewer/");
    std::printf("\n");
    // Flushed so that the heading appears before the long runs, even when the output goes to a
    // pipe or file.
    std::fflush(stdout);
    // Holds all the footage and is removed with it on return; the children have ended by then, as
    // each is waited for.
    const QTemporaryDir folder;
    // Played from the start, reviewed within what was played, then played on from there.
    const double footage_s = 2.0 * options.seconds + 10.0;
    for (const MemorySet& set : kSets) {
        if (!options.sets.isEmpty() && !options.sets.contains(set.name))
            continue;
        benchsupport::FootageSpec footage = set.footage;
        // With 20 s this makes 50 s. The last seek goes to 15 s, and a few steps and 20 s more of
        // playing end well before the footage does.
        footage.duration_s = footage_s;
        const QString footage_path =
            folder.filePath(QString("%1.%2").arg(set.name, footage.format));
        const std::optional<VideoChannel> channel = madeFootage(footage_path, footage);
        // Footage that cannot be made costs only this set; the others still run.
        if (!channel)
            continue;
        std::vector<ViewerFigures> viewers;
        constexpr std::size_t kMpvs = std::size(kMpvDecodings);
        std::vector<double> others_mb[kMpvs];
        std::vector<double> others_threads[kMpvs];
        QString why;
        // The viewer and each mpv decoding take turns within a run, so slow changes on the machine
        // touch them all. A failed run adds no figure, and the medians are over those that
        // succeeded.
        for (int run = 0; run < options.runs; ++run) {
            if (const auto viewer = measureViewerApart(set, footage_path, options.seconds))
                viewers.push_back(*viewer);
            for (std::size_t i = 0; i < kMpvs && !mpv.isEmpty(); ++i)
                if (const auto other =
                        measureMpvGrid({.path = QString::fromStdString(channel->FileName),
                                        .channels = set.channels,
                                        .seconds = options.seconds,
                                        .panel = {kPanelWidth, kPanelHeight},
                                        .decoder_threads = kMpvDecodings[i].threads},
                                       folder.path(), why)) {
                    others_mb[i].push_back(other->resident_mb);
                    others_threads[i].push_back(other->threads);
                } else {
                    std::printf("  %s, %s: %s\n", set.label, kMpvDecodings[i].label,
                                qPrintable(why));
                }
        }
        // Each column gets its own median, so the figures of one row may come from different runs.
        const auto median = [&](double ViewerFigures::*figure) {
            std::vector<double> values;
            for (const ViewerFigures& viewer : viewers)
                values.push_back(viewer.*figure);
            return benchsupport::median(values);
        };
        const double playing_mb = median(&ViewerFigures::playing_mb);
        const double again_mb = median(&ViewerFigures::again_mb);
        // The ratio is taken between the two medians: 400 MB playing and 500 MB again print 1.25x.
        // The floor of 1 MB keeps the divisor above zero.
        std::printf("%-18s %7.0f %8.0f %9.0f %7.0f %8.2fx %4.0f/%4.0f", set.label,
                    median(&ViewerFigures::empty_mb), playing_mb,
                    median(&ViewerFigures::reviewed_mb), again_mb,
                    again_mb / std::max(1.0, playing_mb), median(&ViewerFigures::threads_playing),
                    median(&ViewerFigures::threads_again));
        for (std::size_t i = 0; i < kMpvs; ++i) {
            if (others_mb[i].empty())
                continue;
            const double other_mb = benchsupport::median(others_mb[i]);
            // Viewer over mpv, so below 1 the viewer takes less: 300 MB against 400 MB prints
            // 0.75x.
            std::printf(" | %9.0f %7.0f %7.2fx", other_mb, benchsupport::median(others_threads[i]),
                        playing_mb / std::max(1.0, other_mb));
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
