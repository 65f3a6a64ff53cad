// Measures how closely the cells of a grid show the same moment, as the user sees it: at every
// paint pass it notes the frame each cell shows, over minutes of playing with random seeks and
// pause/resume cycles, on camera-like generated footage (ffmpeg's testsrc2, CIF, ~600 kbit/s).
// Prints the spread between cells (median, 99th percentile, maximum, in ms of media time) from
// 100 ms after each start, seek and resume, the share of samples in which every cell shows the
// same frame, and the time from a seek until every cell shows the new position.
// Usage: grid_bench [--seconds N] [--channels 4,16,32] [--seeks N] [--pauses N] [--load]
// (--load: three busy threads compete for the CPU meanwhile)
// With --cpu it measures CPU instead (see GridCpuBench.h):
//        grid_bench --cpu [--seconds N] [--runs N] [--sets cif16,...] [--recordings DIR]
//        [--grid-only] (--grid-only: the grid plays alone, to be profiled)
// With --soak-minutes N it plays 16 CIF channels for N minutes instead (see GridSoakBench.h).
// With --steps it steps through frames instead (see GridStepBench.h):
//        grid_bench --steps [--runs N] [--sets cif16,...] [--recordings DIR]
// With --speed it plays 16 CIF channels at other speeds instead (see GridSpeedBench.h):
//        grid_bench --speed [--seconds N] [--runs N] [--rates 0.25,2,4] [--channels N]
// With --enlarge it measures a 16 CIF grid with one cell enlarged instead (see GridEnlargeBench.h):
//        grid_bench --enlarge [--seconds N] [--runs N] [--returns N]
// With --snapshot it times saving every cell's picture instead (see GridSnapshotBench.h):
//        grid_bench --snapshot [--runs N] [--sets cif16,hd16]
// With --scan it plays the CPU part's sets alone and with the viewer's activity scan beside them
// instead (see GridScanBench.h): grid_bench --scan [--seconds N] [--runs N] [--sets cif16,hd4]
// With --pause it pauses and resumes a playing grid instead (see GridPauseBench.h):
//        grid_bench --pause [--runs N] [--pauses N] [--sets cif16,hd32]
// With --offsets it plays channels cut from one footage, offset by their cuts, instead (see
// GridOffsetsBench.h): grid_bench --offsets [--seconds N] [--channels 16,32] [--seeks N]
//        [--pauses N]
// With --overload it plays today's recorders' channels, more than the machine can decode in full,
// instead (see GridOverloadBench.h): grid_bench --overload [--seconds N] [--runs N] [--seeks N]
//        [--pauses N] [--sets fhd32,phone16,fhd16x8] [--footage DIR] [--no-mpv] [--warm-up S]
// With --memory it measures the process's resident memory beside mpv's instead (see
// GridMemoryBench.h): grid_bench --memory [--seconds N] [--runs N] [--sets cif16,hd32,fhd16]
#include "BenchFigures.h"
#include "BenchGrid.h"
#include "BusyThreads.h"
#include "EventLoopWait.h"
#include "Footage.h"
#include "GridCpuBench.h"
#include "GridEnlargeBench.h"
#include "GridMemoryBench.h"
#include "GridOffsetsBench.h"
#include "GridOverloadBench.h"
#include "GridPauseBench.h"
#include "GridScanBench.h"
#include "GridSnapshotBench.h"
#include "GridSoakBench.h"
#include "GridSpeedBench.h"
#include "GridStepBench.h"
#include "PassSampler.h"
#include "RunEventLoop.h"
#include "ScreenGrid.h"
#include "SoundServer.h"
#include "VideoSet.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

namespace {

constexpr double kFrame_s = 1.0 / 25;

struct Figures {
    std::vector<double> spreads_ms;
    std::vector<double> seek_ms;
    int seeks_never_landed = 0;
};

Figures measure(const QString& file, double file_s, int channels, int seconds, int seeks,
                int pauses) {
    Figures figures;
    {
        BenchGrid bench(VideoChannel{file.toStdString(), file_s, 352, 288}, channels);
        ScreenGrid& grid = bench.grid();
        PassSampler sampler(bench.window(), grid);
        sampler.settle();
        grid.Play();

        // Events spread over the run in a fixed random order: seeks, and pauses of a second.
        std::vector<char> events(static_cast<std::size_t>(seeks), 's');
        events.insert(events.end(), static_cast<std::size_t>(pauses), 'p');
        std::mt19937 random(12345);
        std::shuffle(events.begin(), events.end(), random);
        std::uniform_real_distribution<double> where(1.0, file_s - seconds * 0.1 - 2.0);
        const int step_ms = seconds * 1000 / static_cast<int>(events.size() + 1);
        for (char event : events) {
            benchsupport::runEventLoop(step_ms);
            if (event == 'p') {
                grid.Pause();
                sampler.setCounting(false);
                benchsupport::runEventLoop(1000);
                sampler.settle();
                sampler.setCounting(true);
                grid.Play();
                continue;
            }
            const double to = std::floor(where(random));
            QElapsedTimer since;
            since.start();
            sampler.settle();
            grid.SetPlayPos(to);
            const bool landed = testsupport::waitFor(
                [&] {
                    const std::vector<double> positions = sampler.shown();
                    return std::all_of(positions.begin(), positions.end(), [&](double p) {
                        return p >= to - kFrame_s / 2 && p < to + 0.5;
                    });
                },
                5000);
            if (landed)
                figures.seek_ms.push_back(static_cast<double>(since.elapsed()));
            else
                ++figures.seeks_never_landed;
        }
        benchsupport::runEventLoop(step_ms);
        figures.spreads_ms = sampler.takeSpreads();
    }
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    // The overload part's sound server is forked before the application starts any thread.
    std::unique_ptr<SoundServer> sound_server;
    QString sound_why;
    if (std::find(argv + 1, argv + argc, std::string_view("--overload")) != argv + argc)
        sound_server = startOverloadSoundServer(sound_why);
    QApplication app(argc, argv);
    // The real recording has damaged frames its decoder conceals, noting each one.
    av_log_set_level(AV_LOG_ERROR);
    int seconds = 0; // the mode's own default unless given
    int seeks = 20;
    int pauses = 5;
    bool load = false;
    bool cpu = false;
    GridCpuOptions cpu_options;
    GridSoakOptions soak_options;
    bool soak = false;
    GridStepOptions step_options;
    bool steps = false;
    GridSpeedOptions speed_options;
    bool speed = false;
    GridEnlargeOptions enlarge_options;
    bool enlarge = false;
    GridSnapshotOptions snapshot_options;
    bool snapshot = false;
    bool offsets = false;
    GridScanOptions scan_options;
    bool scan = false;
    GridPauseOptions pause_options;
    bool pause = false;
    GridOverloadOptions overload_options;
    overload_options.footage =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
        "/tessarline-bench/overload";
    bool overload = false;
    GridMemoryOptions memory_options;
    bool memory = false;
    cpu_options.recordings = TESSARLINE_SHARED_MEDIA;
    std::vector<int> channel_counts = {4, 16, 32};
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--seconds" && i + 1 < args.size())
            seconds = args[++i].toInt();
        else if (args[i] == "--seeks" && i + 1 < args.size())
            seeks = args[++i].toInt();
        else if (args[i] == "--pauses" && i + 1 < args.size())
            pauses = args[++i].toInt();
        else if (args[i] == "--load")
            load = true;
        else if (args[i] == "--channels" && i + 1 < args.size()) {
            channel_counts.clear();
            for (const QString& n : args[++i].split(','))
                channel_counts.push_back(n.toInt());
        } else if (args[i] == "--cpu")
            cpu = true;
        else if (args[i] == "--steps")
            steps = true;
        else if (args[i] == "--enlarge")
            enlarge = true;
        else if (args[i] == "--snapshot")
            snapshot = true;
        else if (args[i] == "--offsets")
            offsets = true;
        else if (args[i] == "--scan")
            scan = true;
        else if (args[i] == "--pause")
            pause = true;
        else if (args[i] == "--overload")
            overload = true;
        else if (args[i] == "--footage" && i + 1 < args.size())
            overload_options.footage = args[++i];
        else if (args[i] == "--no-mpv")
            overload_options.mpv = false;
        else if (args[i] == "--warm-up" && i + 1 < args.size())
            overload_options.warm_up_s = std::max(0.0, args[++i].toDouble());
        else if (args[i] == "--memory")
            memory = true;
        else if (args[i] == "--memory-run" && i + 1 < args.size()) {
            memory = true;
            memory_options.run_set = args[++i];
        } else if (args[i] == "--memory-footage" && i + 1 < args.size())
            memory_options.footage = args[++i];
        else if (args[i] == "--returns" && i + 1 < args.size())
            enlarge_options.returns = std::max(1, args[++i].toInt());
        else if (args[i] == "--runs" && i + 1 < args.size()) {
            cpu_options.runs = std::max(1, args[++i].toInt());
            speed_options.runs = step_options.runs = enlarge_options.runs = cpu_options.runs;
            snapshot_options.runs = scan_options.runs = pause_options.runs = cpu_options.runs;
            overload_options.runs = cpu_options.runs;
            memory_options.runs = cpu_options.runs;
        } else if (args[i] == "--speed")
            speed = true;
        else if (args[i] == "--rates" && i + 1 < args.size()) {
            speed_options.rates.clear();
            for (const QString& rate : args[++i].split(','))
                speed_options.rates.push_back(std::max(0.125, rate.toDouble()));
        } else if (args[i] == "--sets" && i + 1 < args.size())
            cpu_options.sets = step_options.sets = snapshot_options.sets = scan_options.sets =
                pause_options.sets = overload_options.sets = memory_options.sets =
                    args[++i].split(',');
        else if (args[i] == "--recordings" && i + 1 < args.size())
            cpu_options.recordings = args[++i];
        else if (args[i] == "--grid-only")
            cpu_options.grid_only = true;
        else if (args[i] == "--soak-minutes" && i + 1 < args.size()) {
            soak = true;
            soak_options.minutes = std::max(1, args[++i].toInt());
        } else {
            std::fprintf(stderr,
                         "usage: grid_bench [--seconds N] [--channels 4,16,32] [--seeks N] "
                         "[--pauses N] [--load]\n"
                         "       grid_bench --cpu [--seconds N] [--runs N] [--sets %s] "
                         "[--recordings DIR] [--grid-only]\n"
                         "       grid_bench --soak-minutes N\n"
                         "       grid_bench --steps [--runs N] [--sets %s] [--recordings DIR]\n"
                         "       grid_bench --speed [--seconds N] [--runs N] [--rates 0.25,2,4] "
                         "[--channels N]\n"
                         "       grid_bench --enlarge [--seconds N] [--runs N] [--returns N]\n"
                         "       grid_bench --snapshot [--runs N] [--sets %s]\n"
                         "       grid_bench --offsets [--seconds N] [--channels 16,32] "
                         "[--seeks N] [--pauses N]\n"
                         "       grid_bench --scan [--seconds N] [--runs N] [--sets %s]\n"
                         "       grid_bench --pause [--runs N] [--pauses N] [--sets %s]\n"
                         "       grid_bench --overload [--seconds N] [--runs N] [--seeks N] "
                         "[--pauses N] [--sets %s] [--footage DIR] [--no-mpv] [--warm-up S]\n"
                         "       grid_bench --memory [--seconds N] [--runs N] [--sets %s]\n",
                         qPrintable(gridCpuSetNames()), qPrintable(gridStepSetNames()),
                         qPrintable(gridSnapshotSetNames()), qPrintable(gridCpuSetNames()),
                         qPrintable(gridPauseSetNames()), qPrintable(gridOverloadSetNames()),
                         qPrintable(gridMemorySetNames()));
            return 2;
        }
    }
    if (soak)
        return runGridSoakBench(soak_options);
    if (steps) {
        step_options.recordings = cpu_options.recordings;
        return runGridStepBench(step_options);
    }
    if (snapshot)
        return runGridSnapshotBench(snapshot_options);
    if (memory) {
        if (seconds > 0)
            memory_options.seconds = std::max(seconds, 5);
        return runGridMemoryBench(memory_options);
    }
    if (pause) {
        if (args.contains("--pauses"))
            pause_options.pauses = std::max(1, pauses);
        return runGridPauseBench(pause_options);
    }
    if (overload) {
        if (seconds > 0)
            overload_options.seconds = std::max(seconds, 2);
        if (args.contains("--seeks"))
            overload_options.seeks = std::max(0, seeks);
        if (args.contains("--pauses"))
            overload_options.pauses = std::max(0, pauses);
        return runGridOverloadBench(overload_options, sound_server.get(), sound_why);
    }
    if (speed) {
        if (seconds > 0)
            speed_options.seconds = std::max(seconds, 2);
        if (channel_counts.size() == 1)
            speed_options.channels = channel_counts.front();
        return runGridSpeedBench(speed_options);
    }
    if (enlarge) {
        if (seconds > 0)
            enlarge_options.seconds = std::max(seconds, 2);
        return runGridEnlargeBench(enlarge_options);
    }
    if (offsets) {
        GridOffsetsOptions offsets_options;
        if (seconds > 0)
            offsets_options.seconds = std::max(seconds, 5);
        if (channel_counts != std::vector<int>{4, 16, 32})
            offsets_options.channels = channel_counts;
        if (args.contains("--seeks"))
            offsets_options.seeks = seeks;
        if (args.contains("--pauses"))
            offsets_options.pauses = pauses;
        return runGridOffsetsBench(offsets_options);
    }
    if (scan) {
        if (seconds > 0)
            scan_options.seconds = std::max(seconds, 2);
        scan_options.recordings = cpu_options.recordings;
        return runGridScanBench(scan_options);
    }
    if (cpu) {
        if (seconds > 0)
            cpu_options.seconds = std::max(seconds, 2);
        return runGridCpuBench(cpu_options);
    }
    seconds = seconds > 0 ? std::max(seconds, 10) : 300;

    QTemporaryDir folder;
    const QString file = folder.filePath("testsrc2-cif.wmv");
    const double file_s = seconds + 30.0;
    benchsupport::FootageSpec footage;
    footage.duration_s = file_s;
    if (const QString why = benchsupport::encodeFootage(file, footage); !why.isEmpty()) {
        std::fprintf(stderr, "grid_bench: %s\n", qPrintable(why));
        return 1;
    }

    const BusyThreads busy(load ? 3 : 0);

    std::printf("grid sync, %d s per grid, %d seeks, %d pause/resume cycles%s\n", seconds, seeks,
                pauses, load ? ", three busy threads competing" : "");
    std::printf("%8s %8s %10s %10s %10s %10s %12s %12s %12s\n", "channels", "samples", "median ms",
                "p99 ms", "max ms", "same frame", "within 1 fr", "seek med ms", "seek max ms");
    for (int channels : channel_counts) {
        const Figures f = measure(file, file_s, channels, seconds, seeks, pauses);
        const auto share = [&](double limit_ms) {
            if (f.spreads_ms.empty())
                return 0.0;
            return 100.0 *
                   static_cast<double>(std::count_if(f.spreads_ms.begin(), f.spreads_ms.end(),
                                                     [&](double s) { return s <= limit_ms; })) /
                   static_cast<double>(f.spreads_ms.size());
        };
        std::printf("%8d %8zu %10.1f %10.1f %10.1f %9.2f%% %11.2f%% %12.0f %12.0f%s\n", channels,
                    f.spreads_ms.size(), benchsupport::percentile(f.spreads_ms, 0.5),
                    benchsupport::percentile(f.spreads_ms, 0.99),
                    benchsupport::percentile(f.spreads_ms, 1.0), share(0.5),
                    share(kFrame_s * 1000.0 + 0.5), benchsupport::percentile(f.seek_ms, 0.5),
                    benchsupport::percentile(f.seek_ms, 1.0),
                    f.seeks_never_landed ? " (some seeks never landed)" : "");
        std::fflush(stdout);
    }
    return 0;
}
