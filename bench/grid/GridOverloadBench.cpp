/*
 * Plays each selected set in a real screen grid, decodes the same files without a grid, has mpv
 * play them where it can, and judges the grid against fixed goals. runGridOverloadBench walks the
 * set table and hands each chosen set to measureSet, which obtains footage long enough for the
 * set's speed and repeats the three measurements. measureGrid does one grid run in a strict order:
 * start, warm-up, measured stretch, then timed seeks and pauses. The runs are condensed into one
 * Row per set, which printRows turns into two tables and a list of verdicts. A set whose footage
 * or run fails gives no Row.
 */
#include "GridOverloadBench.h"

#include "BenchFigures.h"
#include "BenchGrid.h"
#include "BenchSets.h"
#include "CpuMeter.h"
#include "EventLoopWait.h"
#include "Footage.h"
#include "GridCpuBench.h"
#include "MpvGrid.h"
#include "PassSampler.h"
#include "RunEventLoop.h"
#include "ScreenGrid.h"
#include "SoundGapMeter.h"
#include "SoundServer.h"
#include "UiLatencyProbe.h"
#include "VideoSet.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Playing settles (files opened, first bursts decoded, cells aligned) before the stretch counted;
// the plain decoding and mpv skip as long.
// Two cores open 32 files of 1080p slowly.
constexpr int kStartTimeoutMs = 30000;
// Playing time set aside for the start when measureSet works out the footage length. It is
// multiplied by the set's speed there, so at 8x it reserves 40 s of media.
constexpr double kStartAllowance_s = 5.0;
// How often a stand-in key press is posted.
constexpr int kProbeIntervalMs = 200;
// A seek or pause that has not landed by then counts as taking this long.
constexpr int kLandTimeoutMs = 5000;
// Played after each seek and each resume, before the next command.
constexpr int kAfterCommandMs = 1000;
// Two pictures are of one instant when their media times lie this close.
constexpr double kOneInstantMs = 0.5;

// Compared with a share between 0 and 1, so 396 of 400 passes on one instant just meet it.
constexpr double kGoalOneInstant = 0.99;
constexpr double kGoalEvenPicturesPerS = 1.0; // most minus fewest per cell
// One limit for three figures: the 95th percentiles of the key presses, the seeks and the pauses.
constexpr double kGoalLatencyMs = 100.0;

// One row of the benchmark: what is played, in how many cells and how fast. The name is what the
// sets option is matched against, while the label is what the tables print.
struct OverloadSet {
    const char* name;
    const char* label;
    int channels;
    double rate;
    // Its duration is not settled here: measureSet copies the specification and sets the length
    // from the speed and the options.
    benchsupport::FootageSpec footage;
    // At this speed one instant is the only goal; the other figures are printed for a look.
    bool one_instant_only;
};

// A phone's: 1080p at 30 pictures a second and 22 Mbit/s, a key frame every 2 s.
benchsupport::FootageSpec phoneFootage() {
    benchsupport::FootageSpec spec = benchsupport::recorderFootage(1920, 1080, 22000, 60);
    // The key frame interval passed above counts frames, so 60 of them make 2 s only at this rate;
    // the 4 Mbit/s sets reach the same 2 s with 50.
    spec.fps = 30;
    return spec;
}

// Today's recorders': 1080p H.264 with B-frames at 4 Mbit/s, a key frame every 2 s, in MP4.
const std::vector<OverloadSet> kSets = {
    {"fhd32", "32 x 1080p 4M", 32, 1.0, benchsupport::recorderFootage(1920, 1080, 4000, 50), false},
    {"phone16", "16 x 1080p30 22M", 16, 1.0, phoneFootage(), false},
    {"fhd16x8", "16 x 1080p 4M 8x", 16, 8.0, benchsupport::recorderFootage(1920, 1080, 4000, 50),
     true},
};

// What one run of a set's grid measured.
struct GridRun {
    bool started = false;
    // Paint passes counted in the measured stretch alone, not in the warm-up or during the
    // commands.
    std::size_t passes = 0;
    double one_instant = 0.0; // share of the passes
    std::vector<double> cell_pictures_per_s;
    double cores = 0.0;
    std::vector<double> ui_ms; // stand-in key presses, posted until handled
    // Seeks and pauses until every cell shows its picture; those that never did within
    // kLandTimeoutMs count as that long.
    std::vector<double> seek_ms;
    std::vector<double> pause_ms;
    // Seeks and pauses together. Each of them also has an entry of kLandTimeoutMs in its vector
    // above.
    int commands_missed = 0;
    std::optional<SoundGapMeter::Gaps> gaps;
    std::string sound_note; // why gaps were not measured
};

// Times a seek to `to` (or a pause, with no `to`) until every cell shows its picture: the
// position's (from half a frame before it to `ahead_s` after, as the cells play on), or on a pause
// the one whose frame holds the paused position; nothing when that did not happen within
// kLandTimeoutMs.
std::optional<double> timeCommand(ScreenGrid& grid, const PassSampler& sampler,
                                  std::optional<double> to, double frame_s, double ahead_s) {
    // Started before the command is issued, so time spent inside SetPlayPos or Pause is part of
    // the result.
    QElapsedTimer since;
    since.start();
    const auto landed = [&] {
        if (!to)
            return grid.GetState() == GridState::Paused &&
                   sampler.allShowFrameHolding(grid.GetPlayPos(), frame_s);
        // With 25 pictures a second and a seek to 10 s at normal speed, where ahead_s is 0.5,
        // every cell must show a picture from 9.98 up to but not including 10.5. At 8x ahead_s is
        // 4, so the upper end moves to 14. All cells must be inside the window at the same check.
        const std::vector<double> shown = sampler.shown();
        return std::all_of(shown.begin(), shown.end(),
                           [&](double p) { return p >= *to - frame_s / 2 && p < *to + ahead_s; });
    };
    if (to)
        grid.SetPlayPos(*to);
    else
        grid.Pause();
    // The condition is polled while events are handled, since the grid can only paint its new
    // pictures from the event loop.
    if (!testsupport::waitFor(landed, kLandTimeoutMs))
        return std::nullopt;
    return static_cast<double>(since.elapsed());
}

// Does one complete run on a freshly built grid. The random generator belongs to the caller and
// moves on with each run, so the runs of a set differ in their commands, while the fixed seed
// repeats the whole sequence when the benchmark is started again with the same options.
GridRun measureGrid(const OverloadSet& set, const VideoChannel& channel,
                    const GridOverloadOptions& options, const SoundServer* sound,
                    std::mt19937& random) {
    BenchGrid bench(channel, set.channels);
    ScreenGrid& grid = bench.grid();
    // Declared after the bench because it watches the bench's window and grid; locals are
    // destroyed in reverse order, so it goes before them.
    PassSampler sampler(bench.window(), grid);
    sampler.setCounting(false);
    GridRun run;
    // Set before playing starts, so the warm-up already runs at the speed that is measured.
    if (set.rate != 1.0)
        grid.SetSpeed(set.rate);
    grid.Play();
    run.started = testsupport::waitFor([&] { return grid.GetState() == GridState::Playing; },
                                       kStartTimeoutMs);
    // Without a playing grid there is nothing to warm up or time; the caller reports the failure
    // from started.
    if (!run.started)
        return run;
    benchsupport::runEventLoop(static_cast<int>(options.warm_up_s * 1000.0));
    // Stays empty unless there is a sound server, the set plays at normal speed and listening
    // started. Each branch that leaves it empty notes the reason for the goals list.
    std::optional<SoundGapMeter> listener;
    if (!sound)
        run.sound_note = "no sound server";
    else if (set.rate != 1.0)
        run.sound_note = "not at this speed";
    else if (listener.emplace(sound->address()); !listener->start()) {
        // The error text is read first, as reset destroys the object that holds it.
        run.sound_note = listener->error();
        listener.reset();
    }
    // Created before the measured stretch and read only after the last command, so the key press
    // figure also covers the waits during seeks and pauses.
    UiLatencyProbe probe(kProbeIntervalMs);
    // Both results are dropped on purpose: this keeps what was gathered before the measured
    // stretch out of the figures taken after it.
    sampler.takeSpreads();
    sampler.takePictureCounts();
    sampler.setCounting(true);
    // Starts the CPU and wall clock readings, so it comes last, right before the stretch it
    // measures.
    const CpuMeter meter;
    benchsupport::runEventLoop(options.seconds * 1000);
    // Read at once when the stretch ends, before the listener is stopped and the spreads are
    // evaluated, whose work would otherwise count as the grid's.
    run.cores = meter.cores();
    const double wall_s = meter.wallSeconds();
    sampler.setCounting(false);
    if (listener) {
        // Stopped before the commands begin, so silence caused by a seek or a pause is not counted
        // as a gap.
        run.gaps = listener->stop();
        if (!run.gaps)
            run.sound_note = listener->error();
    }
    const std::vector<double> spreads = sampler.takeSpreads();
    run.passes = spreads.size();
    // The share of passes whose cells lie at most kOneInstantMs apart. With no pass at all it is
    // 0, which misses the goal instead of dividing by zero.
    run.one_instant = spreads.empty()
                          ? 0.0
                          : double(std::count_if(spreads.begin(), spreads.end(),
                                                 [](double s) { return s <= kOneInstantMs; })) /
                                double(spreads.size());
    // Divided by the measured wall time, not by the requested seconds, as the event loop can
    // overrun on a loaded machine: 200 pictures in 8.2 s are 24.4 a second, not 25.
    for (const int pictures : sampler.takePictureCounts())
        run.cell_pictures_per_s.push_back(pictures / wall_s);

    // Seeks and pauses in a fixed random order, each landing timed.
    std::vector<char> commands(static_cast<std::size_t>(options.seeks), 's');
    commands.insert(commands.end(), static_cast<std::size_t>(options.pauses), 'p');
    std::shuffle(commands.begin(), commands.end(), random);
    // The lower bound of 1 keeps a missing or zero frame rate from causing a division by zero.
    const double frame_s = 1.0 / std::max(1.0, channel.FrameRate_hz);
    // Targets stay clear of the end so the grid can play on after landing. With 23 s of footage at
    // normal speed the upper bound is 23 - 3 = 20, and with 149 s at 8x it is 149 - 24 = 125. The
    // inner maximum keeps the range valid for very short files.
    std::uniform_real_distribution<double> where(
        1.0, std::max(2.0, channel.Duration - set.rate * (kAfterCommandMs / 1000.0 + 2.0)));
    for (const char command : commands) {
        // Rounded down to a whole second, so 13.7 becomes a seek to 13 s. A pause has no target,
        // and that is how timeCommand tells the two apart.
        const std::optional<double> to =
            command == 's' ? std::optional<double>(std::floor(where(random))) : std::nullopt;
        // Playing on from a seek, the cells move on by the time the last one lands.
        const std::optional<double> ms = timeCommand(grid, sampler, to, frame_s, 0.5 * set.rate);
        (to ? run.seek_ms : run.pause_ms).push_back(ms.value_or(kLandTimeoutMs));
        run.commands_missed += ms ? 0 : 1;
        // Resumes after every pause, so that each command, and the playing time after it, starts
        // from a playing grid.
        if (command == 'p')
            grid.Play();
        benchsupport::runEventLoop(kAfterCommandMs);
    }
    run.ui_ms = probe.takeLatencies();
    grid.Stop();
    return run;
}

// A set's figures over its runs.
struct Row {
    // Points into kSets, which is constant and lives as long as the program, so a Row may be moved
    // freely.
    const OverloadSet* set;
    double one_instant;
    double fewest_per_s;
    double median_per_s;
    double most_per_s;
    double uneven_per_s; // most minus fewest, median of the runs
    double ui_p95_ms;
    double seek_p95_ms;
    double pause_p95_ms;
    bool seeks_timed; // with none (--seeks 0) their goal is not judged
    bool pauses_timed;
    int commands_missed;
    std::optional<SoundGapMeter::Gaps> gaps; // over every run; none when not measured
    std::string sound_note;
    double grid_cores;
    double paced_cores;
    double ratio;
    std::optional<double> mpv_cores;
    double mpv_pace = 0.0;
    double mpv_dropped_per_s = 0.0;
    double mpv_decoder_dropped_per_s = 0.0;
};

// An unmeasured figure takes precedence over the comparison, so a default value of 0 ms cannot
// pass for a met goal.
const char* verdict(bool met, bool measured = true) {
    if (!measured)
        return "not measured";
    return met ? "met" : "MISSED";
}

// Prints the figures for the eye and the ear first, then the CPU figures, then the verdicts. Sets
// that failed have no row and appear in none of the three.
void printRows(const std::vector<Row>& rows) {
    std::printf("\n%-18s %11s %22s %7s %9s %9s %10s %23s\n", "set", "one instant",
                "pictures/s per cell", "uneven", "keys p95", "seek p95", "pause p95", "sound gaps");
    std::printf("%-18s %11s %22s %7s %9s %9s %10s %23s\n", "", "(>= 99%)", "fewest/median/most",
                "(<= 1)", "(<=100ms)", "(<=100ms)", "(<=100ms)", "(0)");
    for (const Row& row : rows) {
        char gaps[64];
        if (row.gaps)
            std::snprintf(gaps, sizeof gaps, "%d (%.0f ms, %.0f s heard)", row.gaps->count,
                          row.gaps->total_ms, row.gaps->heard_s);
        else
            std::snprintf(gaps, sizeof gaps, "not measured");
        std::printf("%-18s %10.2f%% %8.1f/%5.1f/%6.1f %7.1f %6.0f ms %6.0f ms %7.0f ms%s %23s\n",
                    row.set->label, 100.0 * row.one_instant, row.fewest_per_s, row.median_per_s,
                    row.most_per_s, row.uneven_per_s, row.ui_p95_ms, row.seek_p95_ms,
                    row.pause_p95_ms, row.commands_missed ? "*" : " ", gaps);
    }
    std::printf("\n%-18s %8s %8s %6s %10s %11s %9s %14s\n", "set", "grid", "paced", "ratio",
                "mpv grid", "mpv/paced", "mpv pace", "mpv dropped/s");
    for (const Row& row : rows) {
        // Empty when no run of the set had a result from mpv; the table then shows a dash in place
        // of the mpv columns.
        if (row.mpv_cores)
            std::printf("%-18s %8.3f %8.3f %6.2f %10.3f %11.2f %8.2fx %6.1f (%.1f)\n",
                        row.set->label, row.grid_cores, row.paced_cores, row.ratio, *row.mpv_cores,
                        *row.mpv_cores / row.paced_cores, row.mpv_pace, row.mpv_dropped_per_s,
                        row.mpv_decoder_dropped_per_s);
        else
            std::printf("%-18s %8.3f %8.3f %6.2f %10s\n", row.set->label, row.grid_cores,
                        row.paced_cores, row.ratio, "-");
    }
    std::printf("\ngoals:\n");
    for (const Row& row : rows) {
        std::printf("%-18s one instant %s", row.set->label,
                    verdict(row.one_instant >= kGoalOneInstant));
        // The 8x set ends its line after the first verdict; its other figures appear in the tables
        // without being judged.
        if (!row.set->one_instant_only) {
            std::printf(", even pictures %s, keys %s, seek %s, pause %s, sound %s",
                        verdict(row.uneven_per_s <= kGoalEvenPicturesPerS),
                        verdict(row.ui_p95_ms <= kGoalLatencyMs),
                        verdict(row.seek_p95_ms <= kGoalLatencyMs, row.seeks_timed),
                        verdict(row.pause_p95_ms <= kGoalLatencyMs, row.pauses_timed),
                        verdict(row.gaps && row.gaps->count == 0, row.gaps.has_value()));
            if (!row.gaps)
                std::printf(" (%s)", row.sound_note.c_str());
        }
        std::printf("\n");
    }
}

// Runs one set and returns its Row, or nothing when the footage cannot be had or a run fails,
// which also discards the runs already made. mpv_usable is shared by all sets: once mpv has failed
// with a reason, neither later runs nor later sets try it again.
std::optional<Row> measureSet(const OverloadSet& set, const GridOverloadOptions& options,
                              const SoundServer* sound, const QString& sound_why,
                              bool& mpv_usable) {
    // A copy, because the table is constant and the duration depends on the options.
    benchsupport::FootageSpec footage = set.footage;
    // Every run plays from the start, and the seeks land anywhere in the file.
    footage.duration_s = std::ceil(set.rate * (kStartAllowance_s + options.warm_up_s +
                                               options.seconds + kAfterCommandMs / 1000.0 + 2.0) +
                                   5.0);
    // Printed and flushed ahead of the call below, which may have to generate the footage first.
    std::printf("%-18s footage: %s\n", set.label, qPrintable(options.footage));
    std::fflush(stdout);
    const std::optional<VideoChannel> made = cachedFootage(options.footage, footage);
    if (!made)
        return std::nullopt;
    const VideoChannel& channel = *made;
    QTemporaryDir links;
    // Seeded once per set and not per run, so the choice of sets does not change the commands a
    // set gets.
    std::mt19937 random(12345);
    std::vector<double> one_instant, fewest, middle, most, uneven, ui_p95, seeks, pauses,
        grid_cores, paced_cores, ratios, mpv_cores, mpv_pace, mpv_dropped, mpv_decoder_dropped;
    // The empty braces zero every field without a default, which the sum of missed commands relies
    // on.
    Row row{};
    row.set = &set;
    row.sound_note = sound ? "" : sound_why.toStdString();
    // Counts and times are added up over the runs, while the longest gap is the maximum of them.
    SoundGapMeter::Gaps heard;
    bool all_heard = true;
    for (int run = 0; run < options.runs; ++run) {
        // Alternating which goes first evens out a load that rises or falls over a run.
        std::optional<GridRun> grid;
        std::optional<PlainDecodingRun> paced;
        std::optional<MpvGridRun> mpv;
        QString mpv_why;
        // Leaves mpv empty and the reason blank when mpv is switched off or already given up, so
        // the check after the measurements prints its message only for a fresh failure.
        const auto measureMpv = [&] {
            if (mpv_usable && options.mpv)
                mpv = measureMpvGrid({.path = QString::fromStdString(channel.FileName),
                                      .channels = set.channels,
                                      .rate = set.rate,
                                      .warm_up_s = options.warm_up_s,
                                      .seconds = options.seconds},
                                     links.path(), mpv_why);
        };
        // Even runs go grid, plain decoding, mpv and odd runs the other way round. Plain decoding
        // stays in the middle, next to the grid it is the yardstick for.
        if (run % 2 == 0) {
            grid = measureGrid(set, channel, options, sound, random);
            paced = measurePlainDecoding(channel, set.channels, options.seconds, set.rate);
            measureMpv();
        } else {
            measureMpv();
            paced = measurePlainDecoding(channel, set.channels, options.seconds, set.rate);
            grid = measureGrid(set, channel, options, sound, random);
        }
        // Checked before any figure is stored, so an incomplete run cannot enter the medians or
        // the division by the paced cores.
        if (!paced->failure.empty() || !grid->started) {
            std::printf("%-18s failed: %s\n", set.label,
                        paced->failure.empty() ? "the grid did not start playing"
                                               : paced->failure.c_str());
            return std::nullopt;
        }
        if (!mpv && !mpv_why.isEmpty()) {
            std::printf("%-18s mpv's grid left out: %s\n", set.label, qPrintable(mpv_why));
            mpv_usable = false;
        }
        const std::vector<double>& cells = grid->cell_pictures_per_s;
        // For an empty list both iterators are the end and must not be dereferenced, hence the
        // checks in the next two lines.
        const auto [low, high] = std::minmax_element(cells.begin(), cells.end());
        const double fewest_run = cells.empty() ? 0.0 : *low;
        const double most_run = cells.empty() ? 0.0 : *high;
        one_instant.push_back(grid->one_instant);
        fewest.push_back(fewest_run);
        middle.push_back(benchsupport::median(cells));
        most.push_back(most_run);
        uneven.push_back(most_run - fewest_run);
        ui_p95.push_back(benchsupport::percentile(grid->ui_ms, 0.95));
        // Seeks and pauses are pooled over the runs, unlike the key presses, which get a
        // percentile per run. Three runs of three seeks give only nine values, so their 95th
        // percentile lies near the slowest one.
        seeks.insert(seeks.end(), grid->seek_ms.begin(), grid->seek_ms.end());
        pauses.insert(pauses.end(), grid->pause_ms.begin(), grid->pause_ms.end());
        row.commands_missed += grid->commands_missed;
        grid_cores.push_back(grid->cores);
        paced_cores.push_back(paced->cores);
        // Taken within the run, so a load that slowed both measurements largely cancels out.
        ratios.push_back(grid->cores / paced->cores);
        if (grid->gaps) {
            heard.count += grid->gaps->count;
            heard.total_ms += grid->gaps->total_ms;
            heard.longest_ms = std::max(heard.longest_ms, grid->gaps->longest_ms);
            heard.heard_s += grid->gaps->heard_s;
        } else {
            // A run that could not listen leaves the sound unmeasured.
            all_heard = false;
            row.sound_note = grid->sound_note;
        }
        if (mpv) {
            mpv_cores.push_back(mpv->cores);
            mpv_pace.push_back(mpv->pace);
            mpv_dropped.push_back(mpv->dropped_per_s);
            mpv_decoder_dropped.push_back(mpv->decoder_dropped_per_s);
        }
        char gaps[48];
        if (grid->gaps)
            std::snprintf(gaps, sizeof gaps, "%d (longest %.0f ms)", grid->gaps->count,
                          grid->gaps->longest_ms);
        else
            std::snprintf(gaps, sizeof gaps, "not measured");
        char beside[96] = "";
        if (mpv)
            std::snprintf(beside, sizeof beside, ", mpv %.3f cores (pace %.2fx, %.1f dropped/s)",
                          mpv->cores, mpv->pace, mpv->dropped_per_s);
        std::printf("%-18s run %d: one instant %.2f%% of %zu passes, pictures/s per cell "
                    "%.1f/%.1f/%.1f, keys p95 %.0f ms, seek median %.0f ms, pause "
                    "median %.0f ms (%d missed), sound gaps %s, grid %.3f cores, paced %.3f cores, "
                    "ratio %.2f%s, load %.2f\n",
                    set.label, run + 1, 100.0 * grid->one_instant, grid->passes, fewest_run,
                    middle.back(), most_run, ui_p95.back(), benchsupport::median(grid->seek_ms),
                    benchsupport::median(grid->pause_ms), grid->commands_missed, gaps, grid->cores,
                    paced->cores, ratios.back(), beside, CpuMeter::loadAverage());
        std::fflush(stdout);
    }
    // One run without a sound measurement leaves the gaps empty for the whole set, since a total
    // over fewer runs would look better than it is.
    if (all_heard)
        row.gaps = heard;
    row.one_instant = benchsupport::median(one_instant);
    row.fewest_per_s = benchsupport::median(fewest);
    row.median_per_s = benchsupport::median(middle);
    row.most_per_s = benchsupport::median(most);
    row.uneven_per_s = benchsupport::median(uneven);
    row.ui_p95_ms = benchsupport::median(ui_p95);
    row.seek_p95_ms = benchsupport::percentile(seeks, 0.95);
    row.pause_p95_ms = benchsupport::percentile(pauses, 0.95);
    row.seeks_timed = !seeks.empty();
    row.pauses_timed = !pauses.empty();
    row.grid_cores = benchsupport::median(grid_cores);
    row.paced_cores = benchsupport::median(paced_cores);
    // The median of the per-run ratios, not the ratio of the medians, so it need not equal the two
    // printed core figures divided. Grid cores 1, 2, 3 over paced 1, 1, 2 give ratios 1, 2 and
    // 1.5, so 1.5 is printed beside 2 and 1.
    row.ratio = benchsupport::median(ratios);
    // Medians of only those runs in which mpv gave a result, which can be fewer than the grid's.
    if (!mpv_cores.empty()) {
        row.mpv_cores = benchsupport::median(mpv_cores);
        row.mpv_pace = benchsupport::median(mpv_pace);
        row.mpv_dropped_per_s = benchsupport::median(mpv_dropped);
        row.mpv_decoder_dropped_per_s = benchsupport::median(mpv_decoder_dropped);
    }
    return row;
}

} // namespace

// Joins the names in table order with commas.
QString gridOverloadSetNames() {
    QStringList names;
    for (const OverloadSet& set : kSets)
        names << set.name;
    return names.join(',');
}

// The caller owns the server and has to keep it alive for as long as the benchmark uses it.
std::unique_ptr<SoundServer> startOverloadSoundServer(QString& why) {
    auto server = std::make_unique<SoundServer>();
    if (!server->running()) {
        why = QString::fromStdString(server->error());
        return nullptr;
    }
    // The sound client library reads this variable when it connects, so it has to be set before
    // any sound is opened. Changing the environment while another thread reads it is undefined,
    // which is why this comes before the threads.
    qputenv("PULSE_SERVER", QByteArray::fromStdString(server->address()));
    return server;
}

// Returns 0 even when goals are missed or sets fail; those outcomes are only found in the printed
// text.
int runGridOverloadBench(const GridOverloadOptions& options, const SoundServer* sound,
                         const QString& sound_why) {
    std::printf("grid under overload: 673x410 grid, %d s measured per run after a warm-up, then "
                "%d seeks and %d pauses, %d runs; the grid, its files decoded alone at the same "
                "pace, and mpv's one-process grid alternating; cores = CPU seconds per wall second "
                "of the whole process; sound: %s\n",
                options.seconds, options.seeks, options.pauses, options.runs,
                sound ? "the heard cell's tone, recorded from the benchmark's own sound server"
                      : qPrintable("not measured: " + sound_why));
    if (options.mpv && mpvProgram().isEmpty())
        std::printf("mpv's grid left out: mpv is not on PATH\n");
    std::fflush(stdout);
    // Starts from whether the program is found at all; measureSet clears it after a failure.
    bool mpv_usable = !mpvProgram().isEmpty();
    std::vector<Row> rows;
    for (const OverloadSet& set : kSets) {
        // An empty list selects every set. Otherwise a set runs only when its name is in the list.
        if (!options.sets.isEmpty() && !options.sets.contains(set.name))
            continue;
        if (std::optional<Row> row = measureSet(set, options, sound, sound_why, mpv_usable))
            rows.push_back(std::move(*row));
    }
    printRows(rows);
    std::printf(
        "medians of the runs; one instant: share of paint passes with every cell's picture of one "
        "media time; pictures/s per cell: different pictures each cell showed at the paint "
        "passes, fewest/median/most over the cells, uneven = most - fewest; keys p95: events "
        "posted to the UI thread every %d ms from another thread (as the window system hands "
        "over a key press), 95th percentile of their wait; seek/pause p95: over all runs, from "
        "the command until every cell shows the picture of the position sought or paused at (* "
        "some never did within %d ms, counted "
        "as that); sound gaps: stretches of the heard cell's continuous tone that fell silent, "
        "over all runs; grid: cores of the grid playing; paced: cores of its files decoded alone "
        "at the same pace (as recorded, one decoder thread each); ratio = grid / paced; mpv grid: "
        "cores of mpv playing the same files scaled and stacked into one picture (xstack, so one "
        "instant by construction, its own decoder threads), its pace (media s per wall s) and the "
        "pictures it dropped (those its decoders skipped in brackets)\n",
        kProbeIntervalMs, kLandTimeoutMs);
    return 0;
}
