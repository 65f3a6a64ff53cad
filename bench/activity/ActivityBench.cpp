// Measures finding activity and previews: the time to scan 16 CIF WMV channels (camera-like
// moving footage, a key frame a second) on the threads given, extrapolated from --minutes of
// footage to an hour when shorter; optionally the same for 1080p H.264 at 4 Mbit/s
// (--hd-minutes); and the latency of preview pictures (the key frame at or before a time, and the
// exact picture) at CIF and 1080p, p50 and p95 over random times. Run it under taskset to give it
// fewer cores: it prints how many it may use. Footage is written to --folder (kept, and reused
// when there) or to a temporary folder removed at the end.
#include "ActivityScanner.h"
#include "BenchFigures.h"
#include "CpuMeter.h"
#include "Footage.h"
#include "PreviewReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <future>
#include <random>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    double minutes = 10.0;
    int channels = 16;
    unsigned threads = 2;
    double hd_minutes = 0.0;
    int previews = 200;
    QString folder;
};

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Writes the channels that are not there yet, several at a time; false when one failed.
bool writeFootage(const std::vector<QString>& paths, const benchsupport::FootageSpec& base) {
    std::vector<std::future<QString>> jobs;
    const unsigned at_once = std::max(1u, std::thread::hardware_concurrency() / 2);
    bool ok = true;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (QFileInfo(paths[i]).size() > 0)
            continue;
        benchsupport::FootageSpec spec = base;
        // Each channel a different stretch of the pattern, as cameras see different scenes.
        spec.start_s = 7.0 * double(i);
        jobs.push_back(std::async(std::launch::async, [path = paths[i], spec] {
            return benchsupport::encodeFootage(path, spec);
        }));
        if (jobs.size() >= at_once || i + 1 == paths.size()) {
            for (auto& job : jobs)
                if (const QString error = job.get(); !error.isEmpty()) {
                    std::printf("could not write footage: %s\n", qPrintable(error));
                    ok = false;
                }
            jobs.clear();
        }
    }
    for (auto& job : jobs)
        ok = job.get().isEmpty() && ok;
    return ok;
}

std::vector<QString> footage(const QDir& folder, const QString& kind, int channels, double minutes,
                             const benchsupport::FootageSpec& spec) {
    std::vector<QString> paths;
    for (int i = 0; i < channels; ++i)
        paths.push_back(folder.filePath(QString("%1-%2min-%3.%4")
                                            .arg(kind)
                                            .arg(minutes)
                                            .arg(i + 1)
                                            .arg(spec.format == "asf" ? "wmv" : spec.format)));
    if (!writeFootage(paths, spec))
        return {};
    return paths;
}

void scan(const char* what, const std::vector<QString>& paths, double minutes, unsigned threads) {
    std::vector<std::string> files;
    for (const QString& path : paths)
        files.push_back(path.toStdString());
    auto map = std::make_shared<ActivityMap>(files.size());
    ActivityScanner::Options options;
    options.threads = threads;
    std::promise<ActivityScanner::Report> done;
    std::atomic<double> coarse_ms{0.0};
    const auto start = Clock::now();
    ActivityScanner::Callbacks callbacks;
    // The coarse pass is the first tenth of the work.
    callbacks.progress = [&](double f) {
        if (f >= 0.1 && coarse_ms.load() == 0.0)
            coarse_ms.store(millisecondsSince(start));
    };
    callbacks.finished = [&](const ActivityScanner::Report& report) { done.set_value(report); };
    CpuMeter cpu;
    ActivityScanner scanner(files, map, options, callbacks);
    const ActivityScanner::Report report = done.get_future().get();
    const double total_s = millisecondsSince(start) / 1000.0;
    const double cpu_s = cpu.cpuSeconds();
    for (std::size_t i = 0; i < report.problems.size(); ++i)
        if (!report.problems[i].empty())
            std::printf("  channel %zu not read: %s\n", i + 1, report.problems[i].c_str());
    const double hour = 60.0 / minutes;
    std::printf("%s: %zu channels x %.1f min on %u threads: %.2f s (coarse pass over all: %.2f "
                "s), %.1f CPU s\n",
                what, files.size(), minutes, threads, total_s, coarse_ms.load() / 1000.0, cpu_s);
    if (minutes < 60.0)
        std::printf("  an hour, extrapolated linearly (x%.1f): %.1f s, coarse pass %.1f s\n", hour,
                    total_s * hour, coarse_ms.load() / 1000.0 * hour);
}

void previews(const char* what, const QString& path, int count) {
    std::mt19937 random(35);
    PreviewReader probe({});
    if (const std::string error = probe.open(path.toStdString()); !error.empty()) {
        std::printf("%s: cannot open: %s\n", what, error.c_str());
        return;
    }
    PictureSource length;
    length.open(path.toStdString(), nullptr, {});
    std::uniform_real_distribution<double> time_s(0.0, std::max(1.0, length.duration_s() - 0.5));
    std::vector<double> open_ms, key_ms, exact_ms, refine_ms;
    for (int i = 0; i < count; ++i) {
        // A reader as a hover starts it, asked for times it has not seen: every answer decoded.
        const double t_s = time_s(random);
        auto start = Clock::now();
        PreviewReader reader({});
        reader.open(path.toStdString());
        open_ms.push_back(millisecondsSince(start));
        start = Clock::now();
        reader.keyFrame(t_s);
        key_ms.push_back(millisecondsSince(start));
        // The pointer rests: the exact picture after the key frame.
        start = Clock::now();
        reader.exact(t_s);
        refine_ms.push_back(millisecondsSince(start));
        // Another time, exact straight away.
        const double u_s = time_s(random);
        start = Clock::now();
        reader.exact(u_s);
        exact_ms.push_back(millisecondsSince(start));
    }
    const auto line = [](const char* name, const std::vector<double>& ms) {
        std::printf("  %-34s p50 %6.2f ms  p95 %6.2f ms\n", name, benchsupport::median(ms),
                    benchsupport::percentile(ms, 0.95));
    };
    std::printf("%s previews (160 x 120 at most), %d random times:\n", what, count);
    line("opening the reader", open_ms);
    line("key frame at or before", key_ms);
    line("exact, after that key frame", refine_ms);
    line("exact, at another time", exact_ms);
}

bool parse(int argc, char** argv, Settings& settings) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--minutes" && has_value)
            settings.minutes = std::atof(argv[++i]);
        else if (arg == "--channels" && has_value)
            settings.channels = std::atoi(argv[++i]);
        else if (arg == "--threads" && has_value)
            settings.threads = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (arg == "--hd-minutes" && has_value)
            settings.hd_minutes = std::atof(argv[++i]);
        else if (arg == "--previews" && has_value)
            settings.previews = std::atoi(argv[++i]);
        else if (arg == "--folder" && has_value)
            settings.folder = argv[++i];
        else
            return false;
    }
    return settings.minutes > 0.0 && settings.channels > 0 && settings.threads > 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Settings settings;
    if (!parse(argc, argv, settings)) {
        std::printf("usage: activity_bench [--minutes M] [--channels N] [--threads T] "
                    "[--hd-minutes M] [--previews N] [--folder DIR]\n");
        return 2;
    }
    QTemporaryDir temporary;
    const QDir folder(settings.folder.isEmpty() ? temporary.path() : settings.folder);
    QDir().mkpath(folder.path());
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    std::printf("cores this process may use: %d of %u; load average %.2f\n", CPU_COUNT(&allowed),
                std::thread::hardware_concurrency(), CpuMeter::loadAverage());

    benchsupport::FootageSpec cif = benchsupport::cameraFootage(352, 288, 600);
    cif.duration_s = settings.minutes * 60.0;
    const auto cif_files = footage(folder, "cif", settings.channels, settings.minutes, cif);
    if (cif_files.empty())
        return 1;
    scan("CIF WMV2 scan", cif_files, settings.minutes, settings.threads);
    previews("CIF WMV2", cif_files.front(), settings.previews);

    benchsupport::FootageSpec hd = benchsupport::cameraFootage(1920, 1080, 4000);
    // H.264 as cameras write it: no B-frames.
    hd.video_codec = "libx264";
    hd.video_options = {"-preset", "veryfast", "-bf", "0", "-pix_fmt", "yuv420p"};
    hd.format = "mp4";
    hd.sound = false;
    hd.duration_s = std::max(settings.hd_minutes, 1.0) * 60.0;
    const int hd_channels = settings.hd_minutes > 0.0 ? settings.channels : 1;
    const auto hd_files =
        footage(folder, "hd", hd_channels, std::max(settings.hd_minutes, 1.0), hd);
    if (hd_files.empty())
        return 1;
    if (settings.hd_minutes > 0.0)
        scan("1080p H.264 scan", hd_files, settings.hd_minutes, settings.threads);
    previews("1080p H.264", hd_files.front(), settings.previews);
    return 0;
}
