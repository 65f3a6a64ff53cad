// Measures the player engine with pictures painted into real widgets: CPU for grids of CIF and
// 720p channels beside the plain decoding cost of the same files (flat out, and the pictures alone
// decoded at playing pace), seek latency, resident memory per channel and the time from open to
// the first picture. Run it under xvfb-run. Pacing follows each file's own time stamps, so a
// file's floor is what its own frame rate costs.
// Usage: media_bench [--seconds N] [--runs N] [--only cpu|seek|memory|open] [--channels N|hd]
// (--runs: each CPU figure is the median of N runs, as a virtual machine's figures vary from run
// to run; --channels: only the CPU figure of N CIF channels, or of the 720p grid, for profiling)
#include "BenchFigures.h"
#include "CpuMeter.h"
#include "EventLoopWait.h"
#include "MasterClock.h"
#include "MediaPlayer.h"
#include "PlainDecoders.h"
#include "ProcessMemory.h"
#include "RunEventLoop.h"
#include "VideoWidget.h"
#include "WmvFixture.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using testsupport::waitFor;

// A layout in cells, shared by all the CPU runs whatever their channel count.
struct Grid {
    int columns;
    int rows;
};

// Picks the smallest square-like layout that holds all channels, rounding both ways up: 16 give 4
// by 4, while 32 give 6 columns (the root is 5.66) and 37 / 6 = 6 rows, with four places left
// empty. The channel count must be at least 1, or the division is by zero.
Grid gridFor(int channels) {
    const int columns = static_cast<int>(std::ceil(std::sqrt(double(channels))));
    return {columns, (channels + columns - 1) / columns};
}

// The first figure is for the players with painting, the other two for decoding alone. All three
// are in cores, so they can be compared directly.
struct CpuFigures {
    double cores = 0.0;
    double decode_cores = 0.0;
    double paced_cores = 0.0;
    std::int64_t presented = 0;
    std::int64_t dropped = 0;
};

// Measures the players first and the plain decoding after them, in the same process. The meter
// counts every thread of the process, so the two must never overlap.
CpuFigures cpuRun(const std::string& path, int channels, int seconds, double media_s) {
    QWidget window;
    window.resize(673, 410);
    const Grid grid = gridFor(channels);
    // Whole-number division can leave a strip unused at the edge: 4 columns of 168 pixels cover
    // 672 of 673.
    const int cell_w = 673 / grid.columns;
    const int cell_h = 410 / grid.rows;
    std::vector<std::unique_ptr<MediaPlayer>> players;
    std::vector<VideoWidget*> cells;
    for (int i = 0; i < channels; ++i) {
        // The window owns its cells. It is declared before the players, so it is destroyed after
        // them.
        auto* cell = new VideoWidget(&window);
        cell->setGeometry((i % grid.columns) * cell_w, (i / grid.columns) * cell_h, cell_w, cell_h);
        cells.push_back(cell);
    }
    window.show();
    benchsupport::runEventLoop(200);
    for (int i = 0; i < channels; ++i) {
        auto player = std::make_unique<MediaPlayer>();
        // With automatic start off, each player opens its file and waits in the stopped state,
        // which keeps the cost of opening out of the measured stretch.
        player->setAutoStart(false);
        player->setMute(i != 0); // one cell is heard, as in the grid
        player->setVideoSink(cells[static_cast<std::size_t>(i)]);
        player->setURL(QString::fromStdString(path));
        players.push_back(std::move(player));
    }
    waitFor(
        [&] {
            return std::all_of(players.begin(), players.end(),
                               [](const auto& p) { return p->playState() == PlayState::Stopped; });
        },
        10000);
    // Playing starts only after the wait for all the files, so the channels begin nearly together.
    for (auto& player : players)
        player->play();
    benchsupport::runEventLoop(500); // past start-up
    // The meter starts counting when constructed, so it has to come after the start-up wait.
    const CpuMeter meter;
    benchsupport::runEventLoop(seconds * 1000);
    const double cores = meter.cores();
    std::int64_t presented = 0;
    std::int64_t dropped = 0;
    for (auto& player : players) {
        const auto stats = player->statistics();
        presented += stats.pictures_presented;
        dropped += stats.video_frames_dropped;
    }
    // The players are closed before the plain decoding starts, as their threads would otherwise be
    // counted in its CPU time. The sink is detached first, so that no picture goes to a cell
    // during closing.
    for (auto& player : players) {
        player->setVideoSink(nullptr);
        player->close();
    }

    // Plain decoding of the same files' pictures, one thread per file: flat out, as cores for
    // real-time playback; then at playing pace.
    const std::vector<std::string> paths(static_cast<std::size_t>(channels), path);
    CpuMeter decoding;
    PlainDecoders(paths, PlainDecoders::Pace::FlatOut).join();
    // Dividing by the length of one file, not of all together, gives the cores needed to play them
    // side by side: 7 CPU seconds for 16 files of 35 s are 0.2 cores.
    const double decode_cores = decoding.cpuSeconds() / media_s;
    // Ten seconds at most are enough for the paced figure, and the file is longer than that
    // stretch, so the decoders don't run out of pictures.
    const int paced_ms = std::min(10, seconds) * 1000;
    decoding.restart();
    {
        // The paced decoders run on their own threads while this one waits. They are stopped
        // before the meter is read, and the flat-out CPU time was cleared by the restart.
        PlainDecoders paced(paths, PlainDecoders::Pace::TimeStamps);
        benchsupport::runEventLoop(paced_ms);
        paced.stop();
    }
    const double paced_cores = decoding.cores();
    return CpuFigures{cores, decode_cores, paced_cores, presented, dropped};
}

// Repeats the whole measurement and prints the median with the extremes. The picture counts are
// sums over all runs, so they grow with the number of runs.
void cpuScenario(const char* label, const std::string& path, int channels, int seconds,
                 double media_s, int runs) {
    std::vector<double> cores;
    std::vector<double> decode_cores;
    std::vector<double> paced_cores;
    std::int64_t presented = 0;
    std::int64_t dropped = 0;
    for (int run = 0; run < runs; ++run) {
        const CpuFigures figures = cpuRun(path, channels, seconds, media_s);
        cores.push_back(figures.cores);
        decode_cores.push_back(figures.decode_cores);
        paced_cores.push_back(figures.paced_cores);
        presented += figures.presented;
        dropped += figures.dropped;
    }
    // Gives text such as 0.412 (0.400-0.431). It needs at least one value, as the extremes are
    // dereferenced; main keeps the number of runs at 1 or more.
    const auto range = [](const std::vector<double>& values) {
        return QString("%1 (%2-%3)")
            .arg(benchsupport::median(values), 0, 'f', 3)
            .arg(*std::min_element(values.begin(), values.end()), 0, 'f', 3)
            .arg(*std::max_element(values.begin(), values.end()), 0, 'f', 3)
            .toStdString();
    };
    std::printf("%-14s cores %s   pictures decoded flat out %s   at pace %s   "
                "pictures %lld dropped %lld\n",
                label, range(cores).c_str(), range(decode_cores).c_str(),
                range(paced_cores).c_str(), static_cast<long long>(presented),
                static_cast<long long>(dropped));
    std::fflush(stdout);
}

// A sink that notes when a picture arrives.
class TimingSink : public VideoSink {
public:
    // A fixed size stands in for a widget, so these scenarios measure without any painting.
    QSize displaySize() const override { return QSize(336, 300); }
    // The time is noted on arrival and under the lock, so a waiting thread can read it later
    // without its own delay being added. The picture must not be null.
    void presentPicture(VideoPicturePtr picture) override {
        std::lock_guard lock(mutex_);
        position_s_ = picture->position_s;
        arrived_ = MasterClock::now();
        ++count_;
    }
    int count() const {
        std::lock_guard lock(mutex_);
        return count_;
    }
    // The time of the latest picture, which means something only once the count is above zero.
    MasterClock::TimePoint arrived() const {
        std::lock_guard lock(mutex_);
        return arrived_;
    }

private:
    mutable std::mutex mutex_;
    double position_s_ = 0;          // guarded by mutex_
    MasterClock::TimePoint arrived_; // guarded by mutex_
    int count_ = 0;                  // guarded by mutex_
};

// Seeks a stopped player to 50 random places and times each until a new picture reaches the sink.
// The sink is declared before the player and so outlives it.
void seekScenario(const std::string& path, double duration_s) {
    TimingSink sink;
    MediaPlayer player;
    player.setAutoStart(false);
    player.setMute(true);
    player.setVideoSink(&sink);
    player.setURL(QString::fromStdString(path));
    // The first picture must have arrived before the seeks begin, or it would be taken for the
    // answer to the first one.
    waitFor([&] { return player.playState() == PlayState::Stopped && sink.count() > 0; }, 5000);
    // The fixed seed gives the same sequence of places every time, which keeps results comparable
    // between runs of the program.
    std::mt19937 random(42);
    // Stays half a second clear of the end, so there is still a picture to show: for 60 s of
    // footage the range is 0 to 59.5 s.
    std::uniform_real_distribution<double> where(0.0, duration_s - 0.5);
    std::vector<double> latencies_ms;
    for (int i = 0; i < 50; ++i) {
        // Read before the seek is requested, so that even a picture arriving at once is noticed.
        const int before = sink.count();
        const auto start = MasterClock::now();
        player.setCurrentPosition(where(random));
        if (!waitFor([&] { return sink.count() > before; }, 5000))
            continue;
        // Uses the sink's arrival time instead of the current time, which leaves out how long the
        // wait took to notice it.
        latencies_ms.push_back(MasterClock::secondsBetween(start, sink.arrived()) * 1000.0);
        benchsupport::runEventLoop(20);
    }
    std::sort(latencies_ms.begin(), latencies_ms.end());
    if (latencies_ms.empty())
        return;
    // With an even number of samples this takes the upper of the two middle ones: for 50 it is
    // index 25, the 26th smallest.
    std::printf("seek (key frames 10 s apart, %zu seeks): median %.1f ms, worst %.1f ms\n",
                latencies_ms.size(), latencies_ms[latencies_ms.size() / 2], latencies_ms.back());
    player.setVideoSink(nullptr);
}

// Compares the resident memory of the process before the files are opened and while they play,
// then divides the growth by the 16 channels.
void memoryScenario(const std::string& path) {
    constexpr int kChannels = 16;
    QWidget window;
    window.resize(673, 410);
    std::vector<std::unique_ptr<MediaPlayer>> players;
    std::vector<VideoWidget*> cells;
    for (int i = 0; i < kChannels; ++i) {
        auto* cell = new VideoWidget(&window);
        // Four by four cells of 168 x 102 fill 672 x 408 of the window.
        cell->setGeometry((i % 4) * 168, (i / 4) * 102, 168, 102);
        cells.push_back(cell);
        players.push_back(std::make_unique<MediaPlayer>());
    }
    window.show();
    benchsupport::runEventLoop(300);
    // Taken after the window, cells and idle players exist, so the figure covers only what opening
    // and playing add: growth from 200 to 360 MB would be 10 MB a channel.
    const double before_mb = benchsupport::residentMb();
    for (int i = 0; i < kChannels; ++i) {
        players[static_cast<std::size_t>(i)]->setMute(i != 0);
        players[static_cast<std::size_t>(i)]->setVideoSink(cells[static_cast<std::size_t>(i)]);
        players[static_cast<std::size_t>(i)]->setURL(QString::fromStdString(path));
    }
    // Gives the players three seconds to open, fill their buffers and play before the second
    // reading.
    benchsupport::runEventLoop(3000);
    const double after_mb = benchsupport::residentMb();
    std::printf("memory: %.1f MB resident per playing CIF channel (%d channels, %.0f -> %.0f MB)\n",
                (after_mb - before_mb) / kChannels, kChannels, before_mb, after_mb);
    for (auto& player : players) {
        player->setVideoSink(nullptr);
        player->close();
    }
}

// Uses a new player and sink each time, so no round profits from an already open file. Nothing
// calls play: the first picture is expected from opening alone.
void openScenario(const std::string& path) {
    std::vector<double> times_ms;
    for (int i = 0; i < 20; ++i) {
        TimingSink sink;
        MediaPlayer player;
        player.setAutoStart(false);
        player.setVideoSink(&sink);
        // The clock starts before the address is set, so opening the file is part of the time.
        const auto start = MasterClock::now();
        player.setURL(QString::fromStdString(path));
        if (!waitFor([&] { return sink.count() > 0; }, 5000))
            continue;
        times_ms.push_back(MasterClock::secondsBetween(start, sink.arrived()) * 1000.0);
        player.setVideoSink(nullptr);
    }
    std::sort(times_ms.begin(), times_ms.end());
    if (!times_ms.empty())
        std::printf("open to first picture (CIF): median %.1f ms, worst %.1f ms\n",
                    times_ms[times_ms.size() / 2], times_ms.back());
}

// Returns the path of the written file. A failure ends the program with exit code 1, so callers
// need no check of their own.
std::string writeFixture(const QTemporaryDir& folder, const char* name,
                         const fixture::WmvSpec& spec) {
    const std::string path = folder.filePath(name).toStdString();
    const std::string error = fixture::writeWmv(path, spec);
    if (!error.empty()) {
        std::fprintf(stderr, "cannot write %s: %s\n", name, error.c_str());
        std::exit(1);
    }
    return path;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int seconds = 30;
    int runs = 1;
    int channels_only = 0;
    bool hd_only = false;
    QString only;
    const QStringList args = app.arguments();
    // Stops one short of the end because each option reads the argument after it; an option in
    // last place, without a value, is ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        // Text that is not a number converts to 0 and is raised to 1, so the duration is never
        // zero or negative.
        if (args[i] == "--seconds")
            seconds = std::max(1, args[i + 1].toInt());
        if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
        if (args[i] == "--only")
            only = args[i + 1];
        // This also narrows the program to the CPU part. For hd the channel count stays 0, which
        // the code below reads as no CIF count given.
        if (args[i] == "--channels") {
            hd_only = args[i + 1] == "hd";
            channels_only = hd_only ? 0 : std::max(1, args[i + 1].toInt());
            only = "cpu";
        }
    }
    const auto wanted = [&only](const char* name) { return only.isEmpty() || only == name; };

    QTemporaryDir folder;
    // The footage outlasts the measured time by 5 s, which covers the half second of start-up, so
    // the channels don't reach the end while being measured.
    const double media_s = seconds + 5.0;
    fixture::WmvSpec cif;
    cif.duration_s = media_s;
    const std::string cif_path = writeFixture(folder, "cif.wmv", cif);

    // Memory first, before other scenarios leave freed heap behind in the process.
    if (wanted("memory"))
        memoryScenario(cif_path);
    // Needs its own file: key frames 250 frames apart make most seeks decode a long way from the
    // one before.
    if (wanted("seek")) {
        fixture::WmvSpec sparse = cif;
        sparse.duration_s = 60.0;
        sparse.keyframe_interval_frames = 250;
        seekScenario(writeFixture(folder, "sparse_keys.wmv", sparse), sparse.duration_s);
    }
    if (wanted("open"))
        openScenario(cif_path);
    if (wanted("cpu")) {
        std::printf("CPU over %d s in a 673x410 grid (cores = CPU seconds per wall second; "
                    "median of %d runs, lowest-highest)\n",
                    seconds, runs);
        for (int channels : {1, 4, 16, 32})
            if (!hd_only && (channels_only == 0 || channels == channels_only))
                cpuScenario(QString("%1 x CIF").arg(channels).toLocal8Bit().constData(), cif_path,
                            channels, seconds, media_s, runs);
        // Given a CIF count, the program leaves before it spends time on writing the 720p file.
        if (channels_only != 0)
            return 0;
        fixture::WmvSpec hd = cif;
        hd.width = 1280;
        hd.height = 720;
        const std::string hd_path = writeFixture(folder, "hd.wmv", hd);
        cpuScenario("4 x 1280x720", hd_path, 4, seconds, media_s, runs);
    }
    return 0;
}
