/*
 * Times a save of the whole grid for each chosen set, first playing and then paused. Each run
 * builds a fresh grid, brings it to a steady state and saves it while a timer on the same thread
 * watches for stalls. It then takes the cells' pictures again with nothing written, so that the
 * cost of taking them can be told from the cost of the files. The waits keep the event loop
 * running, which the grid, the saver and the timer all depend on.
 */
#include "GridSnapshotBench.h"

#include "BenchFigures.h"
#include "BenchGrid.h"
#include "BenchSets.h"
#include "CellPictures.h"
#include "EventLoopWait.h"
#include "Footage.h"
#include "RunEventLoop.h"
#include "SnapshotSaver.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr BenchSet kSets[] = {
    {"cif16", "16 x CIF", 352, 288, 600, 16},
    {"hd16", "16 x 720p", 1280, 720, 2500, 16},
};

// Playing starts at 5 s and runs for 2 s before the save, which leaves about 13 s of footage for
// the save and for the pictures taken after it.
constexpr double kFootage_s = 20.0;

struct RunFigures {
    double taken_ms = 0.0; // until every cell's picture is in
    double saved_ms = 0.0; // until every file is written
    double stall_ms = 0.0; // the longest the event loop did not run
    int files = 0;
};

// The longest gap between the ticks of a 5 ms timer on the UI thread.
class StallMeter {
public:
    // A blocked event loop delivers the tick late, and that tick then reads how long the loop was
    // held up. An idle loop therefore gives about 5 ms, not 0.
    StallMeter() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ms_ = std::max(longest_ms_, static_cast<double>(since_.nsecsElapsed()) / 1e6);
            since_.restart();
        });
        timer_.start(5);
        since_.start();
    }
    double longestMs() const { return longest_ms_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    double longest_ms_ = 0.0;
};

RunFigures measure(const VideoChannel& channel, int channels, bool playing,
                   const QString& pictures_folder) {
    RunFigures figures;
    BenchGrid bench(channel, channels);
    ScreenGrid& grid = bench.grid();
    SnapshotSaver saver(
        grid, bench.set(), [&] { return QString::fromStdString(channel.FileName); },
        [](const QString&) {}, SnapshotWriter(pictures_folder));
    grid.SetPlayPos(5.0);
    testsupport::waitFor([&] { return grid.AllShown(); }, 10000);
    if (playing) {
        grid.Play();
        testsupport::waitFor([&] { return grid.GetState() == GridState::Playing; }, 10000);
        benchsupport::runEventLoop(2000);
    } else {
        benchsupport::runEventLoop(500);
    }

    // Stays empty when no result comes within 60 s, which leaves the run's file count at 0.
    std::optional<SnapshotWriter::Result> saved;
    QObject::connect(&saver, &SnapshotSaver::Saved,
                     [&](const SnapshotWriter::Result& result) { saved = result; });
    // Made just before the save, so that stalls from loading and starting the grid stay out of the
    // figure.
    StallMeter stalls;
    QElapsedTimer since;
    since.start();
    saver.SaveAll();
    testsupport::waitFor([&] { return saved.has_value(); }, 60000);
    figures.saved_ms = static_cast<double>(since.nsecsElapsed()) / 1e6;
    figures.stall_ms = stalls.longestMs();
    if (saved && saved->error.isEmpty())
        figures.files = static_cast<int>(saved->pictures.size()) + 1;
    else if (saved)
        std::printf("  not saved: %s\n", qPrintable(saved->error));

    // The pictures alone, from a grid in the same state as before the save.
    if (playing) {
        // Nothing here calls Play again: the grid has to be back in the playing state by itself
        // after the save, and this gives it up to 10 s.
        testsupport::waitFor([&] { return grid.GetState() == GridState::Playing; }, 10000);
        benchsupport::runEventLoop(1000);
    }
    bool taken = false;
    since.restart();
    CellPictures::Take(grid, std::nullopt, [&](double, auto, auto) { taken = true; });
    testsupport::waitFor([&] { return taken; }, 60000);
    figures.taken_ms = static_cast<double>(since.nsecsElapsed()) / 1e6;
    return figures;
}

} // namespace

QString gridSnapshotSetNames() {
    return benchSetNames(kSets);
}

int runGridSnapshotBench(const GridSnapshotOptions& options) {
    QTemporaryDir folder;
    std::printf("grid snapshot (Ctrl+S: every cell's PNG at its own size, the grid's PNG, the "
                "manifest), medians of %d runs\n",
                options.runs);
    std::printf("%-10s %8s %7s %16s %16s %14s\n", "", "state", "files", "pictures in ms",
                "all written ms", "UI stall ms");
    std::fflush(stdout);
    benchsupport::FootageSpec footage = benchsupport::cameraFootage(352, 288, 600);
    footage.duration_s = kFootage_s;
    footage.sound = false;
    for (const BenchSet& set : kSets) {
        const VideoChannel channel = chosenSetChannel(set, options.sets, folder, footage);
        if (channel.FileName.empty())
            continue;
        for (const bool playing : {true, false}) {
            std::vector<double> taken, saved, stall;
            int files = 0;
            for (int run = 0; run < options.runs; ++run) {
                // A new folder for each run, removed with its files when the run ends, so that no
                // run meets the files of the one before.
                QTemporaryDir pictures;
                const RunFigures f = measure(channel, set.channels, playing, pictures.path());
                taken.push_back(f.taken_ms);
                saved.push_back(f.saved_ms);
                stall.push_back(f.stall_ms);
                // The last run's count, not a median; 0 means that this run's save failed or timed
                // out.
                files = f.files;
            }
            using benchsupport::median;
            std::printf("%-10s %8s %7d %16.0f %16.0f %14.0f\n", set.label,
                        playing ? "playing" : "paused", files, median(taken), median(saved),
                        median(stall));
            std::fflush(stdout);
        }
    }
    return 0;
}
