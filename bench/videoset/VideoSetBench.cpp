// Measures opening video sets: wall time of VideoSet::Load against unzip plus ffprobe of every
// channel on the same archives in the same run, time spent measuring each channel, and the peak
// memory of a process that loads one set; then archives of many entries and of many entries with
// one bare name, where naming the files dominates.
#include "AcceptingEdit.h"
#include "ChannelNames.h"
#include "EntryPlan.h"
#include "Logger.h"
#include "ProbeVideoEdit.h"
#include "VideoSet.h"
#include "WmvFixture.h"
#include "ZipFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Odd, so that the median of one figure per run is a measured value.
constexpr int kRuns = 5;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes a copy, so sorting leaves the caller's order alone. For an even count it returns the upper
// of the two middle values: of 1, 2, 3, 4 it gives 3. No values give 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A file name of prefix, number and suffix, appended in turn: GCC 12 at -O3 takes a literal put
// before a temporary string ("d" + std::to_string(i)) for a copy onto itself (-Wrestrict).
std::string NumberedName(std::string_view prefix, long number, std::string_view suffix) {
    std::string name(prefix);
    name += std::to_string(number);
    name += suffix;
    return name;
}

// Reads in binary so the bytes arrive unchanged. A file that cannot be opened yields an empty
// string, not an error.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a program with its output discarded; returns its exit status.
int Run(const std::vector<std::string>& args) {
    // The pointers refer into args, which must stay unchanged until the spawn; posix_spawnp takes
    // non-const pointers but does not write through them. The list must end in a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The p variant looks a bare name such as unzip up in PATH, while a name with a slash is used
    // as it stands. It reports failure through its return value, not errno.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // Waiting makes the caller's clock cover the program's whole life. A program ended by a signal
    // has no exit status and counts as -1, like one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Times every measurement the set asks for.
class TimingEdit : public VideoEdit {
public:
    MediaProbe::Result MeasureFile(const std::string& path) override {
        const Clock::time_point start = Clock::now();
        MediaProbe::Result result = probe_.MeasureFile(path);
        probe_ms.push_back(Ms(Clock::now() - start));
        return result;
    }
    // One figure per MeasureFile call, in call order; it grows for as long as the object lives, so
    // Measure makes a new TimingEdit for each run.
    std::vector<double> probe_ms;

private:
    ProbeVideoEdit probe_;
};

// One archive to measure, with what the baseline needs to know of it: the channel names are also
// the paths that unzip creates below its target folder.
struct Case {
    std::string title;
    fs::path archive;
    std::vector<std::string> channels;
    std::uint64_t channel_bytes = 0; // uncompressed, all channels together
};

// Builds an archive of identical channels cam1.wmv, cam2.wmv and so on, all holding the bytes of
// clip. With store set the entries go in uncompressed, so loading them is mostly copying;
// otherwise they must be inflated. A failure to write ends the program, as no figure could follow.
Case MakeCase(const fs::path& work, const std::string& title, const std::string& name,
              const fs::path& clip, int channels, bool store) {
    Case c{title, work / name, {}};
    const std::string bytes = ReadAll(clip);
    std::vector<zipfixture::Entry> entries;
    for (int i = 1; i <= channels; ++i) {
        zipfixture::Entry e{NumberedName("cam", i, ".wmv"), bytes};
        e.store = store;
        entries.push_back(e);
        c.channels.push_back(e.name);
        // For 16 channels of a 2 MB clip this comes to 32 MB, however small the archive itself is.
        c.channel_bytes += bytes.size();
    }
    const std::string error = zipfixture::writeZip(c.archive.string(), entries);
    if (!error.empty()) {
        std::fprintf(stderr, "cannot write %s: %s\n", name.c_str(), error.c_str());
        std::exit(1);
    }
    return c;
}

fs::path MakeClip(const fs::path& work, const std::string& name, int w, int h, double s) {
    fixture::WmvSpec spec;
    spec.width = w;
    spec.height = h;
    spec.duration_s = s;
    spec.quantizer = 2;
    const fs::path path = work / name;
    const std::string error = fixture::writeWmv(path.string(), spec);
    if (!error.empty()) {
        std::fprintf(stderr, "cannot write %s: %s\n", name.c_str(), error.c_str());
        std::exit(1);
    }
    return path;
}

// Child mode: loads one set (none for an empty archive name) and writes its own peak resident
// memory in kB to report, so that the figure holds the load alone.
int LoadOnce(const std::string& data_folder, const std::string& archive,
             const std::string& report) {
    bool ok = true;
    if (!archive.empty()) {
        ProbeVideoEdit probe;
        VideoSet set;
        set.SetDataFolder(data_folder);
        set.SetVideoEdit(&probe);
        ok = set.Load(archive) == LoadResult::LoadOk;
        // The set is cleared before probe goes out of scope; the peak read below is a high-water
        // mark, so freeing memory first does not lower it.
        set.Clear();
    }
    // VmHWM belongs to this program's own address space; ru_maxrss would also count the parent's
    // pages that the spawn shared before exec.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            std::ofstream(report) << std::stol(line.substr(6));
    return ok ? 0 : 1;
}

// Peak resident memory of a child process that loads archive, in MB.
double ChildPeakMb(const std::string& self, const fs::path& work, const std::string& archive) {
    const fs::path report = work / "rss.txt";
    // These four arguments after the program name make the argc of 5 that main looks for. An empty
    // archive still counts as one of them.
    if (Run({self, "--load-once", (work / "data").string(), archive, report.string()}) != 0) {
        std::fprintf(stderr, "child load failed for %s\n", archive.c_str());
        std::exit(1);
    }
    return std::stod(ReadAll(report)) / 1024.0;
}

// Each run times a load and then the baseline on the same archive, so that both meet similar
// machine conditions. The peak memory comes from a separate child afterwards and is taken once,
// not per run.
void Measure(const Case& c, const fs::path& work, const std::string& self) {
    const fs::path data = work / "data";
    const fs::path unzipped = work / "unzipped";
    // The log stays on during the timed loads, so its cost is part of the Load figure.
    AppLog.SetLogFile((data / "viewer.log").string(), 5);

    std::vector<double> load_ms, baseline_ms, unzip_ms, probe_ms;
    std::size_t loaded_channels = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Declared outside the set's block so that it outlives the set, which holds a pointer to
        // it, and so that its figures can be read afterwards.
        TimingEdit edit;
        {
            VideoSet set;
            set.SetDataFolder(data.string());
            set.SetVideoEdit(&edit);
            const Clock::time_point start = Clock::now();
            if (set.Load(c.archive.string()) != LoadResult::LoadOk) {
                std::fprintf(stderr, "%s did not load\n", c.archive.c_str());
                std::exit(1);
            }
            // The clock is read before Clear, so the figure leaves out removing the set.
            load_ms.push_back(Ms(Clock::now() - start));
            loaded_channels = set.Channels.size();
            set.Clear();
        }
        probe_ms.insert(probe_ms.end(), edit.probe_ms.begin(), edit.probe_ms.end());

        // Done before the clock starts, so that each unzip writes into a fresh folder and the
        // removal is not charged to the baseline.
        fs::remove_all(unzipped);
        const Clock::time_point start = Clock::now();
        int failures = Run({"unzip", "-o", "-qq", c.archive.string(), "-d", unzipped.string()});
        // Start is not reset here: unzip alone is the first part of the baseline measured below.
        // If unzip takes 200 ms and the probes 300 ms, the two figures are 200 and 500.
        unzip_ms.push_back(Ms(Clock::now() - start));
        for (const std::string& channel : c.channels)
            failures += Run({"ffprobe", "-v", "error", "-show_format", "-show_streams",
                             (unzipped / channel).string()});
        baseline_ms.push_back(Ms(Clock::now() - start));
        if (failures != 0) {
            std::fprintf(stderr, "baseline failed for %s\n", c.archive.c_str());
            std::exit(1);
        }
    }
    fs::remove_all(unzipped);
    AppLog.SetLogFile("", 0);

    const double rss_mb = ChildPeakMb(self, work, c.archive.string());

    const double load = Median(load_ms);
    const double baseline = Median(baseline_ms);
    std::printf("%s\n", c.title.c_str());
    std::printf("  archive            %.1f MB, %zu channels, %.1f MB extracted\n",
                static_cast<double>(fs::file_size(c.archive)) / 1e6, loaded_channels,
                static_cast<double>(c.channel_bytes) / 1e6);
    std::printf("  Load               %.1f ms (median of %d)\n", load, kRuns);
    std::printf("  unzip + ffprobe    %.1f ms (median of %d)\n", baseline, kRuns);
    std::printf("  unzip alone        %.1f ms (median of %d)\n", Median(unzip_ms), kRuns);
    // Above 1 the load is slower than the baseline: 550 ms against 500 ms gives 1.10, just at the
    // goal.
    std::printf("  ratio              %.2f x baseline (goal <= 1.10)\n", load / baseline);
    // The probe figures of all runs are pooled: 16 channels probed once each in 5 runs would make
    // 80 values.
    std::printf("  probe per channel  %.2f ms median, %.2f ms max (goal < 20)\n", Median(probe_ms),
                *std::max_element(probe_ms.begin(), probe_ms.end()));
    std::printf("  peak RSS of a load %.1f MB\n", rss_mb);
}

// Times the naming step by itself and then whole loads of the same names, so that the share of
// naming in a load can be seen. The archive is rewritten on each call under one file name, so
// calls must not overlap.
void MeasureNaming(const fs::path& work, const std::string& title,
                   const std::vector<std::string>& stored_names) {
    const fs::path archive = work / "names.zip";
    std::vector<zipfixture::Entry> entries;
    // One byte of content per entry keeps extraction small beside the handling of names.
    for (const std::string& name : stored_names)
        entries.push_back({name, "x"});
    if (const std::string error = zipfixture::writeZip(archive.string(), entries); !error.empty()) {
        std::fprintf(stderr, "cannot write %s: %s\n", archive.c_str(), error.c_str());
        std::exit(1);
    }
    const fs::path data = work / "data";
    AppLog.MaxFileSize = 65536; // as the viewer sets it

    std::vector<double> naming_ms, load_ms, quiet_load_ms, clear_ms;
    std::size_t channels = 0;
    for (int run = 0; run < kRuns; ++run) {
        // New for each run, since names taken earlier would affect those that follow.
        ChannelNames names;
        const Clock::time_point start = Clock::now();
        for (const std::string& name : stored_names)
            names.Take(EntryPlan::BareName(name));
        naming_ms.push_back(Ms(Clock::now() - start));

        // Once as the viewer runs, logging every step, and once with the log off.
        for (const bool logging : {true, false}) {
            AppLog.SetLogFile(logging ? (data / "viewer.log").string() : std::string(), 5);
            // The entries are not videos, so this edit takes the place of the probing one; the
            // loads must succeed for the figures to count.
            AcceptingEdit edit(1.0);
            VideoSet set;
            set.SetDataFolder(data.string());
            set.SetVideoEdit(&edit);
            Clock::time_point begin = Clock::now();
            if (set.Load(archive.string()) != LoadResult::LoadOk) {
                std::fprintf(stderr, "%s did not load\n", archive.c_str());
                std::exit(1);
            }
            (logging ? load_ms : quiet_load_ms).push_back(Ms(Clock::now() - begin));
            channels = set.Channels.size();
            begin = Clock::now();
            set.Clear();
            // Clear is timed just for the logged load, so clear_ms gets one value per run, as the
            // other lists do.
            if (logging)
                clear_ms.push_back(Ms(Clock::now() - begin));
        }
    }
    AppLog.SetLogFile("", 0);
    std::printf("%s\n", title.c_str());
    std::printf("  archive            %.2f MB, %zu channels\n",
                static_cast<double>(fs::file_size(archive)) / 1e6, channels);
    std::printf("  naming alone       %.1f ms (median of %d)\n", Median(naming_ms), kRuns);
    std::printf("  Load               %.1f ms (median of %d; extracting and logging every entry)\n",
                Median(load_ms), kRuns);
    std::printf("  Load, log off      %.1f ms (median of %d)\n", Median(quiet_load_ms), kRuns);
    std::printf("  Clear              %.1f ms (median of %d)\n", Median(clear_ms), kRuns);
}

} // namespace

int main(int argc, char** argv) {
    // Comes before everything else, so that a child neither creates a work folder nor writes
    // fixtures, which would raise the peak it reports.
    if (argc == 5 && std::string(argv[1]) == "--load-once")
        return LoadOnce(argv[2], argv[3], argv[4]);
    av_log_set_level(AV_LOG_ERROR);

    // The process id keeps benchmarks that run at the same time out of each other's folders.
    const fs::path work =
        fs::temp_directory_path() / NumberedName("tessarline-videoset-bench-", ::getpid(), "");
    fs::create_directories(work);
    // The absolute path of this executable, for starting it again as a child; argv[0] may be a
    // bare name or relative.
    const std::string self = fs::canonical("/proc/self/exe").string();

    // --names: only the archives where naming dominates.
    if (argc < 2 || std::string(argv[1]) != "--names") {
        std::printf("writing fixtures in %s ...\n", work.c_str());
        const fs::path cif = MakeClip(work, "cif.wmv", 352, 288, 120.0);
        const fs::path hd = MakeClip(work, "hd.wmv", 1280, 720, 30.0);
        const fs::path hd_long = MakeClip(work, "hd-long.wmv", 1280, 720, 150.0);
        // The cases pull apart what a load costs: many small stored channels, a few that need
        // inflating, and a single large one where copying weighs most.
        const std::vector<Case> cases = {
            MakeCase(work, "16 channels, stored CIF", "cif16.zip", cif, 16, true),
            MakeCase(work, "4 channels, deflated 1280x720", "hd4.zip", hd, 4, false),
            MakeCase(work, "1 channel, one large stored 1280x720 entry", "hd1.zip", hd_long, 1,
                     true)};
        // The empty archive name makes the child skip the load. Subtracting this figure from a
        // later peak gives roughly what the load itself added.
        std::printf("peak RSS of the same process without a load: %.1f MB\n",
                    ChildPeakMb(self, work, ""));
        for (const Case& c : cases)
            Measure(c, work, self);
    }

    // The colliding names differ just in their folder, so all 3,000 share the bare name clip.wmv
    // and have to be told apart; the distinct ones never clash, which shows the cost of sheer
    // number.
    std::vector<std::string> colliding, distinct;
    for (int i = 1; i <= 3000; ++i)
        colliding.push_back(NumberedName("d", i, "/clip.wmv"));
    for (int i = 1; i <= 40000; ++i)
        distinct.push_back(NumberedName("cam", i, ".wmv"));
    MeasureNaming(work, "3,000 entries named dN/clip.wmv", colliding);
    MeasureNaming(work, "40,000 entries with distinct names", distinct);
    fs::remove_all(work);
    return 0;
}
