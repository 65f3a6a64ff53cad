// Measures aligning channels by their sound: the time to propose offsets for 16 channels of 10
// minutes (median of 3 runs, on every core and on one), and how often the proposal lies within a
// frame (40 ms) of the truth over 20 sets of clicks or speech-like bursts at random offsets.
// Files are written to a temporary folder at start and removed at the end.
#include "BenchFigures.h"
#include "CpuMeter.h"
#include "ProcessMemory.h"
#include "SceneSound.h"
#include "SoundAligner.h"
#include "WmvFixture.h"

#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr int kRuns = 3;
constexpr int kBigChannels = 16;
constexpr double kBigLength_s = 600.0;
constexpr int kSets = 20;
constexpr int kSetChannels = 5;
constexpr double kSetLength_s = 60.0;
constexpr double kMaxOffset_s = 5.0;
constexpr double kFrame_s = 0.040;

struct Channel {
    std::string path;
    double start_s = 0.0; // when its camera started, in scene time
};

// Writes the channels of one scene, two at a time.
std::vector<Channel> writeSet(const QTemporaryDir& dir, const std::string& name,
                              const fixture::SceneSpec& scene, int channels, double length_s,
                              std::mt19937& random) {
    // The offsets are all drawn here, before the writing threads start: the generator is never
    // shared between threads, and the draws keep one order from run to run.
    std::uniform_real_distribution<double> offset_s(-kMaxOffset_s, kMaxOffset_s);
    std::vector<Channel> set(static_cast<std::size_t>(channels));
    for (int i = 0; i < channels; ++i) {
        set[i].path = dir.filePath(QString::fromStdString(name + "-" + std::to_string(i) + ".wmv"))
                          .toStdString();
        // Channel 0 is the reference at 0, so another channel's start_s is directly the offset
        // align expects for it; no draw is spent on channel 0.
        set[i].start_s = i == 0 ? 0.0 : offset_s(random);
    }
    // Takes every second channel from first on: with 5 channels, this thread writes 0, 2 and 4 and
    // the other 1 and 3. The two touch different elements of set, whose size no longer changes, so
    // they need no lock.
    auto write = [&](int first) {
        for (int i = first; i < channels; i += 2) {
            fixture::WmvSpec spec;
            spec.width = 64;
            spec.height = 48;
            spec.duration_s = length_s;
            spec.keyframe_interval_frames = 250;
            spec.audio_rate_hz = 44100;
            spec.audio_channels = 1;
            spec.sound = fixture::sceneSound(scene, set[i].start_s, length_s, spec.audio_rate_hz,
                                             static_cast<std::uint32_t>(1000 + i));
            if (const std::string failure = fixture::writeWmv(set[i].path, spec); !failure.empty())
                std::fprintf(stderr, "cannot write %s: %s\n", set[i].path.c_str(), failure.c_str());
        }
    };
    std::thread other(write, 1);
    write(0);
    // The other thread uses this function's locals by reference, so it must end before the return.
    other.join();
    return set;
}

// The cost and result of one align call. channels leaves out the reference, so a set of 16 gives
// 15.
struct Outcome {
    double wall_s = 0.0;
    double cpu_s = 0.0;
    int within_frame = 0;
    int channels = 0;
};

// Aligns the set against its first channel and counts the proposals within a frame of the truth.
Outcome align(const std::vector<Channel>& set, double length_s, unsigned workers) {
    std::vector<std::string> files;
    for (const Channel& channel : set)
        files.push_back(channel.path);
    SoundAligner::Options options;
    options.length_s = length_s;
    options.workers = workers;
    // Declared before aligner and so destroyed after it, since the callback refers to it. The
    // callback must come only once: a second set_value would throw.
    std::promise<SoundAligner::Report> done;
    // Started before the aligner is constructed, so construction counts in both the wall and the
    // CPU figure.
    const CpuMeter meter;
    SoundAligner aligner(files, 0, options,
                         {{}, [&](const SoundAligner::Report& r) { done.set_value(r); }});
    // Blocks until the callback delivers the report. set_value stores a copy, so the report
    // outlives the callback's argument.
    const SoundAligner::Report report = done.get_future().get();
    Outcome outcome;
    outcome.wall_s = meter.wallSeconds();
    outcome.cpu_s = meter.cpuSeconds();
    // Starts past the reference. A channel without a match still counts in channels, so it lowers
    // the share. With a true start of 2.000 s, a proposal of 2.035 s counts as within a frame and
    // one of 2.050 s does not.
    for (std::size_t i = 1; i < set.size(); ++i) {
        const SoundMatch& match = report.channels[i].match;
        ++outcome.channels;
        if (match.verdict == SoundMatch::Verdict::Matched &&
            std::abs(match.offset_s - set[i].start_s) <= kFrame_s)
            ++outcome.within_frame;
    }
    return outcome;
}

} // namespace

int main() {
    av_log_set_level(AV_LOG_ERROR);
    QTemporaryDir dir("/tmp/soundalign_bench-XXXXXX");
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    // The fixed seed repeats the offsets and noise levels from run to run. The big set draws
    // first, so changing kBigChannels changes the offsets and noise of the small sets too.
    std::mt19937 random(20261218);

    std::printf("Writing %d channels of %.0f min (WMV, WMA2 44.1 kHz mono)...\n", kBigChannels,
                kBigLength_s / 60);
    std::fflush(stdout);
    fixture::SceneSpec big_scene;
    big_scene.length_s = kBigLength_s;
    const std::vector<Channel> big =
        writeSet(dir, "big", big_scene, kBigChannels, kBigLength_s, random);

    // hardware_concurrency may return 0 when the number of cores is not known; one worker is used
    // then.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned workers : {cores, 1u}) {
        std::vector<double> walls;
        std::vector<double> cpus;
        Outcome outcome;
        for (int run = 0; run < kRuns; ++run) {
            // Each run replaces outcome, so the channel counts printed below are those of the last
            // run; only the times are gathered over the runs.
            outcome = align(big, kBigLength_s, workers);
            walls.push_back(outcome.wall_s);
            cpus.push_back(outcome.cpu_s);
        }
        std::printf("(a) %d channels x %.0f min, %u worker(s): median %.2f s of %d runs "
                    "(min %.2f, max %.2f), %.2f CPU s, load %.1f; %d of %d within a frame\n",
                    kBigChannels, kBigLength_s / 60, workers, benchsupport::median(walls), kRuns,
                    benchsupport::percentile(walls, 0.0), benchsupport::percentile(walls, 1.0),
                    benchsupport::median(cpus), CpuMeter::loadAverage(), outcome.within_frame,
                    outcome.channels);
        std::fflush(stdout);
    }
    // This is the high-water mark of the whole process, so it also covers writing the big set. It
    // is read before the small sets are made.
    std::printf("    peak resident memory %.0f MB\n", benchsupport::peakResidentMb());

    int within = 0;
    int channels = 0;
    int within_kind[2] = {0, 0};
    int channels_kind[2] = {0, 0};
    for (int s = 0; s < kSets; ++s) {
        fixture::SceneSpec scene;
        // Even sets are clicks and odd ones bursts: 10 sets of each, with 4 proposals a set, give
        // 40 channels per kind.
        const int kind = s % 2;
        scene.kind =
            kind == 0 ? fixture::SceneSpec::Kind::Clicks : fixture::SceneSpec::Kind::Bursts;
        scene.seed = static_cast<std::uint32_t>(100 + s);
        scene.length_s = kSetLength_s;
        scene.noise_level = std::uniform_real_distribution<double>(0.01, 0.04)(random);
        const std::vector<Channel> set =
            writeSet(dir, "set" + std::to_string(s), scene, kSetChannels, kSetLength_s, random);
        const Outcome outcome = align(set, kSetLength_s, 0);
        within += outcome.within_frame;
        channels += outcome.channels;
        within_kind[kind] += outcome.within_frame;
        channels_kind[kind] += outcome.channels;
    }
    std::printf("(b) %d sets of %d channels x %.0f s, offsets up to +-%.0f s: %d of %d channels "
                "within a frame (%.1f %%); clicks %d/%d, bursts %d/%d\n",
                kSets, kSetChannels, kSetLength_s, kMaxOffset_s, within, channels,
                100.0 * within / std::max(1, channels), within_kind[0], channels_kind[0],
                within_kind[1], channels_kind[1]);
    return 0;
}
