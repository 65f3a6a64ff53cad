// What the grid sounds like through a real sound server of the test's own: each channel carries
// its own tone, beating with media time; only the main play cell's tone is heard, in step with its
// clock (and so with its pictures), also after a hand-over and after a seek that moves the main
// play cell, and while the UI thread is held up; a cell chosen to be heard instead is heard in
// step with its clock at once, and so is the main play cell again once the sound follows it. A
// server that goes away leaves the grid playing on silently, and once it is back the sound is heard
// again in step.
#include "AudioOutput.h"
#include "AudioRing.h"
#include "EventLoopWait.h"
#include "Logger.h"
#include "MediaGridPlayer.h"
#include "SinkRecorder.h"
#include "SoundServer.h"
#include "ToneGrid.h"
#include "VideoWidget.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

namespace {

SoundServer* server = nullptr; // started in main, before Qt looks for sound devices

// Under ThreadSanitizer the engine decodes slower than real time and sound is skipped and padded
// to keep up: which tone is heard is still checked, not when.
#if defined(__SANITIZE_THREAD__)
constexpr bool kRealTime = false;
#else
constexpr bool kRealTime = true;
#endif

static_assert(SinkRecorder::kRateHz == ToneGrid::kRateHz);
// How far sound may be from its picture: the first main play cell's, and that of a main play cell
// whose sound was switched on while the grid played (a hand-over, a seek).
constexpr double kInStepS = 0.040;
// 10 ms windows hold a whole number of cycles of every tone, so each is measured on its own;
// they are 1 ms apart.
constexpr int kWindow = ToneGrid::kRateHz / 100;
constexpr int kHop = ToneGrid::kRateHz / 1000;
// Sound switched on (a start, a hand-over, a seek) is judged from this long after (on a busy
// machine its first moments may be missing), and sound cut off (a seek, the end) until this long
// before.
constexpr double kSettleS = 0.3;
constexpr double kCutS = 0.15;
// On a busy machine a sound server may start a new stream's sound this late; until a main play
// cell's tone is first heard its windows are not judged, and no tone edge is taken from the
// moment its sound began. Heard any later, the tone counts as missing.
constexpr double kLatestStartS = 0.8;

// What a recording says about the main play cell's tone.
struct Verdict {
    // Where the main play cell's tone started or ended, on its clock.
    struct Edge {
        unsigned main = 0;
        bool on = false;
        double at_s = 0.0;    // the clock's position when it was heard
        double error_s = 0.0; // how much later than the clock says, as heard (negative: earlier)
    };
    // The pitch of the main play cell's tone, over a stretch of it.
    struct Pitch {
        unsigned main = 0;
        double hz = 0.0;
    };
    int on_windows = 0;  // windows well inside the main play cell's tone
    int off_windows = 0; // windows well inside its pauses
    int missing = 0;     // windows inside its tone without it
    int misplaced = 0;   // windows inside its pauses with it
    int mixed = 0;       // windows with another cell's tone
    int glitches = 0;    // crossings of a dropout or a stray sound, not judged as edges
    std::vector<Edge> edges;
    std::vector<Pitch> pitches;
    std::vector<unsigned> mains; // the main play cells heard, in order
    std::vector<std::string> faults;

    // How far the edges of this main play cell's tone typically were from its clock, and the
    // share of them further off than allowed_s.
    double median_s(unsigned main) const {
        std::vector<double> off_s;
        for (const Edge& edge : edges)
            if (edge.main == main)
                off_s.push_back(std::abs(edge.error_s));
        if (off_s.empty())
            return 1.0;
        std::nth_element(off_s.begin(), off_s.begin() + off_s.size() / 2, off_s.end());
        return off_s[off_s.size() / 2];
    }
    double shareOff(unsigned main, double allowed_s) const {
        int all = 0;
        int off = 0;
        for (const Edge& edge : edges)
            if (edge.main == main) {
                ++all;
                off += std::abs(edge.error_s) > allowed_s;
            }
        return all ? static_cast<double>(off) / all : 1.0;
    }
};

std::ostream& operator<<(std::ostream& out, const Verdict& verdict) {
    out << verdict.on_windows << " windows in tones, " << verdict.off_windows << " in pauses, "
        << verdict.glitches << " crossings of dropouts; tone edges:";
    for (const Verdict::Edge& edge : verdict.edges)
        out << " " << std::lround(edge.error_s * 1000) << " ms (cell " << edge.main << ", "
            << (edge.on ? "on" : "off") << " at " << edge.at_s << " s)";
    out << "; pitches:";
    for (const Verdict::Pitch& pitch : verdict.pitches)
        out << " " << std::lround(pitch.hz) << " Hz (cell " << pitch.main << ")";
    out << "; main play cells heard:";
    for (unsigned m : verdict.mains)
        out << " " << m;
    for (const std::string& f : verdict.faults)
        out << "\n  " << f;
    return out;
}

// Window by window, compares the recording with the main play cell's clock: in the middle of its
// tone only its tone sounds, at its own pitch, in the middle of its pauses nothing does, and where
// its tone crosses half its level the clock stands on a tone's start or end.
Verdict Judge(const SinkRecorder::Recording& recording, const ToneGrid& grid,
              const std::vector<double>& durations_s, const std::vector<double>& lags_s) {
    Verdict verdict;
    std::vector<bool> begun(durations_s.size(), false); // each main play cell's sound
    std::optional<ToneGrid::Heard> last;
    double last_level = 0.0;
    const double half = ToneGrid::kToneLevel / 2;
    // The stretch of the main play cell's tone heard so far: its pitch is measured over it once
    // it ends.
    std::optional<std::size_t> tone_from;
    std::size_t tone_to = 0;
    unsigned tone_main = 0;
    const auto endTone = [&] {
        if (tone_from && tone_to - *tone_from >= static_cast<std::size_t>(kWindow) * 2)
            verdict.pitches.push_back(
                {tone_main, ToneGrid::FrequencyOf(recording.samples.data() + *tone_from,
                                                  static_cast<int>(tone_to - *tone_from))});
        tone_from.reset();
    };
    for (std::size_t at = 0; at + kWindow <= recording.samples.size(); at += kHop) {
        const std::optional<ToneGrid::Heard> heard =
            grid.MainAt(recording.timeOf(at + kWindow / 2));
        // The end of a channel is no edge of its tone.
        if (!heard || heard->steady_s < kSettleS || heard->ahead_s < kCutS ||
            heard->position_s > durations_s.at(heard->main) - 0.05) {
            last.reset();
            endTone();
            continue;
        }
        if (verdict.mains.empty() || verdict.mains.back() != heard->main)
            verdict.mains.push_back(heard->main);
        std::vector<double> levels;
        for (std::size_t k = 0; k < durations_s.size(); ++k)
            levels.push_back(
                ToneGrid::LevelAt(recording.samples.data() + at, kWindow, ToneGrid::toneHz(k)));
        const double level = levels[heard->main];
        const auto fault = [&](int& count, const std::string& what) {
            ++count;
            if (verdict.faults.size() < 10)
                verdict.faults.push_back("at " + std::to_string(heard->position_s) + " s of cell " +
                                         std::to_string(heard->main) + ": " + what);
        };
        // Well inside: further from an edge than the sound may be off, and half a window, as
        // heard: in media time, that much at the cell's speed.
        const double margin_s = (kInStepS + 0.015) * heard->rate;
        const double half_beat_s = ToneGrid::kBeatS / 2;
        // Where the decoded tone stands (it sounds that much later than the file says).
        const double phase_s = std::fmod(
            heard->position_s - lags_s.at(heard->main) + ToneGrid::kBeatS, ToneGrid::kBeatS);
        const bool begun_before = begun[heard->main];
        if (phase_s > margin_s && phase_s < half_beat_s - margin_s) {
            if (level >= half)
                begun[heard->main] = true;
            if (!begun[heard->main] && heard->steady_s < kLatestStartS)
                continue;
            ++verdict.on_windows;
            if (level < half)
                fault(verdict.missing, "its tone is missing (level " + std::to_string(level) + ")");
            for (std::size_t k = 0; k < levels.size(); ++k)
                if (k != heard->main && levels[k] > ToneGrid::kToneLevel / 10)
                    fault(verdict.mixed, "cell " + std::to_string(k) +
                                             "'s tone sounds too (level " +
                                             std::to_string(levels[k]) + ")");
            if (level >= half && tone_from && tone_main == heard->main) {
                tone_to = at + kWindow;
            } else {
                endTone();
                if (level >= half) {
                    tone_from = at;
                    tone_to = at + kWindow;
                    tone_main = heard->main;
                }
            }
        } else if (phase_s > half_beat_s + margin_s && phase_s < ToneGrid::kBeatS - margin_s) {
            endTone();
            ++verdict.off_windows;
            for (std::size_t k = 0; k < levels.size(); ++k)
                if (levels[k] > ToneGrid::kToneLevel / 10)
                    fault(k == heard->main ? verdict.misplaced : verdict.mixed,
                          "cell " + std::to_string(k) + "'s tone sounds in a pause (level " +
                              std::to_string(levels[k]) + ")");
        }
        if (last && last->main == heard->main && begun_before &&
            (last_level < half) != (level < half)) {
            const double crossed_s = last->position_s + (half - last_level) / (level - last_level) *
                                                            (heard->position_s - last->position_s);
            verdict.edges.push_back({heard->main, level > last_level, crossed_s,
                                     (crossed_s - lags_s.at(heard->main) -
                                      std::round(crossed_s / half_beat_s) * half_beat_s) /
                                         heard->rate});
        }
        last = heard;
        last_level = level;
    }
    endTone();
    // A gap in a tone or a blip in a pause, shorter than half of either, is a dropout or a stray
    // sound (counted as missing or misplaced windows above) rather than a tone's start or end:
    // its crossings are not judged as edges.
    std::vector<Verdict::Edge> edges;
    for (std::size_t i = 0; i < verdict.edges.size(); ++i) {
        const auto near = [&](std::size_t other) {
            return other < verdict.edges.size() &&
                   verdict.edges[other].main == verdict.edges[i].main &&
                   std::abs(verdict.edges[other].at_s - verdict.edges[i].at_s) <
                       ToneGrid::kBeatS / 4;
        };
        if (near(i - 1) || near(i + 1))
            ++verdict.glitches;
        else
            edges.push_back(verdict.edges[i]);
    }
    verdict.edges = std::move(edges);
    return verdict;
}

class GridSound : public testing::Test {
protected:
    void SetUp() override {
        if (!server->running())
            GTEST_SKIP() << server->error();
        AppLog.SetLogFile("", 0);
        recorder_ = std::make_unique<SinkRecorder>(server->address(),
                                                   std::string(SoundServer::kSink) + ".monitor");
        ASSERT_TRUE(recorder_->connected()) << recorder_->error();
    }

    // Shows the channels and starts recording; playing starts only once the recording runs.
    void LoadAndRecord(const std::vector<double>& durations_s) {
        durations_s_ = durations_s;
        ASSERT_TRUE(grid_.Load(durations_s));
        for (std::size_t k = 0; k < durations_s.size(); ++k) {
            const std::optional<double> lag_s = grid_.DecodedLag_s(k);
            ASSERT_TRUE(lag_s) << "channel " << k << "'s tone cannot be read back";
            lags_s_.push_back(*lag_s);
        }
        ASSERT_TRUE(recorder_->start()) << recorder_->error();
    }

    // What was heard: these main play cells' tones, each alone, in step with its clock.
    void ExpectHeard(const std::vector<unsigned>& mains) {
        const SinkRecorder::Recording recording = recorder_->stop();
        ASSERT_TRUE(recorder_->error().empty()) << recorder_->error();
        ExpectHeard(recording, mains);
    }
    void ExpectHeard(const SinkRecorder::Recording& recording, const std::vector<unsigned>& mains) {
        const Verdict verdict = Judge(recording, grid_, durations_s_, lags_s_);
        SCOPED_TRACE(testing::PrintToString(verdict));
        EXPECT_EQ(verdict.mains, mains);
        EXPECT_EQ(verdict.mixed, 0) << "another cell was heard";
        EXPECT_GT(verdict.on_windows, 50);
        EXPECT_GT(verdict.off_windows, 50);
        // A busy machine may hold the device up for a moment: a few windows may miss.
        EXPECT_LE(verdict.missing, verdict.on_windows / 10);
        EXPECT_LE(verdict.misplaced, verdict.off_windows / 10);
        if (kRealTime) {
            for (unsigned main : mains) {
                EXPECT_LE(verdict.median_s(main), kInStepS) << "cell " << main;
                EXPECT_LE(verdict.shareOff(main, kInStepS), 0.25) << "cell " << main;
            }
        }
        EXPECT_FALSE(verdict.pitches.empty());
        for (const Verdict::Pitch& pitch : verdict.pitches)
            EXPECT_NEAR(pitch.hz, ToneGrid::toneHz(pitch.main), ToneGrid::toneHz(pitch.main) * 0.02)
                << "cell " << pitch.main << "'s tone at another pitch";
    }

    ToneGrid grid_;
    std::unique_ptr<SinkRecorder> recorder_;
    std::vector<double> durations_s_;
    std::vector<double> lags_s_; // how late each channel's tone sounds once decoded
};

TEST_F(GridSound, OnlyTheMainPlayCellIsHeardAndTheNextTakesOverAtItsEnd) {
    LoadAndRecord({1.6, 3.5, 3.5});
    ScreenGrid& grid = grid_.grid();
    grid.Play();
    ASSERT_TRUE(grid_.Watch([&] { return grid.GetMainIndex() == 1u; }, 10000));
    ASSERT_TRUE(grid_.Watch([&] { return grid.GetPlayPos() > 3.3; }, 10000));
    ExpectHeard({0, 1});
}

TEST_F(GridSound, ASeekThatMovesTheMainPlayCellMovesTheSound) {
    LoadAndRecord({2.1, 4.0, 4.0});
    ScreenGrid& grid = grid_.grid();
    grid.Play();
    // Cell 0 plays long enough for a few of its tone's edges to be judged.
    ASSERT_TRUE(grid_.Watch([&] { return grid.GetPlayPos() > 1.9; }, 10000));
    grid.SetPlayPos(2.3); // beyond cell 0's end: cell 1 becomes the main play cell
    ASSERT_EQ(grid.GetMainIndex(), 1u);
    ASSERT_TRUE(grid_.Watch([&] { return grid.GetPlayPos() > 3.8; }, 10000));
    ExpectHeard({0, 1});
}

// The grid's speed changed while it plays: between a quarter and four times as fast the main play
// cell's tone keeps its pitch and stays in step with its clock, faster or slower no tone is heard.
struct SpeedCase {
    double rate;
    bool heard;
};

class GridSoundAtSpeed : public GridSound, public testing::WithParamInterface<SpeedCase> {};

TEST_P(GridSoundAtSpeed, TheMainPlayCellsToneKeepsItsPitchAndStepOrIsSilent) {
    const SpeedCase speed = GetParam();
    LoadAndRecord({40.0, 40.0});
    ScreenGrid& grid = grid_.grid();
    grid.Play();
    ASSERT_TRUE(grid_.Watch([&] { return grid.GetPlayPos() > 1.2; }, 10000));
    const unsigned main = grid.GetMainIndex();
    grid.SetSpeed(speed.rate);
    const auto changed = SinkRecorder::Clock::now();
    ASSERT_TRUE(grid_.Watch(
        [&] { return SinkRecorder::Clock::now() - changed > std::chrono::milliseconds(6000); },
        10000));
    const SinkRecorder::Recording recording = recorder_->stop();
    ASSERT_TRUE(recorder_->error().empty()) << recorder_->error();
    // Under ThreadSanitizer the cells cannot keep up with a faster clock, nor the stretched sound
    // with the device: the run checks the threads' sharing, not what is heard.
    if (!kRealTime)
        return;
    EXPECT_EQ(grid.GetMainIndex(), main);
    if (speed.heard) {
        ExpectHeard(recording, {main});
        return;
    }
    // Silent from once the sound taken before the change has been played.
    int windows = 0;
    int sounding = 0;
    for (std::size_t at = 0; at + kWindow <= recording.samples.size(); at += kHop) {
        if (std::chrono::duration<double>(recording.timeOf(at) - changed).count() < kSettleS)
            continue;
        ++windows;
        for (std::size_t k = 0; k < durations_s_.size(); ++k)
            sounding += ToneGrid::LevelAt(recording.samples.data() + at, kWindow,
                                          ToneGrid::toneHz(k)) > ToneGrid::kToneLevel / 10;
    }
    EXPECT_GT(windows, 3000);
    EXPECT_EQ(sounding, 0) << "of " << windows << " windows";
}

INSTANTIATE_TEST_SUITE_P(Speeds, GridSoundAtSpeed,
                         testing::Values(SpeedCase{0.5, true}, SpeedCase{2.0, true},
                                         SpeedCase{8.0, false}),
                         [](const testing::TestParamInfo<SpeedCase>& info) {
                             return "Rate" + std::to_string(static_cast<int>(info.param.rate * 8)) +
                                    "Eighths";
                         });

TEST_F(GridSound, AChosenCellIsHeardInStepUntilTheSoundFollowsTheMainPlayCellAgain) {
    LoadAndRecord({6.0, 6.0, 6.0});
    ScreenGrid& grid = grid_.grid();
    grid.Play();
    ASSERT_TRUE(grid_.Watch([&] { return grid.GetPlayPos() > 1.6; }, 10000));
    ASSERT_EQ(grid.GetMainIndex(), 0u);
    ASSERT_TRUE(grid.SetAudibleCell(2u));
    ASSERT_TRUE(grid_.Watch([&] { return grid.GetPlayPos() > 3.6; }, 10000));
    ASSERT_TRUE(grid.SetAudibleCell(std::nullopt));
    ASSERT_TRUE(grid_.Watch([&] { return grid.GetPlayPos() > 5.6; }, 10000));
    ExpectHeard({0, 2, 0});
}

TEST_F(GridSound, PlaysOnSilentlyWhileItsServerIsGoneAndIsHeardAgainOnceItIsBack) {
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    const QString log_path = logs.filePath("viewer.log");
    AppLog.SetLogFile(log_path.toStdString(), 5);
    LoadAndRecord({16.0, 16.0});
    ScreenGrid& grid = grid_.grid();
    grid.Play();
    ASSERT_TRUE(grid_.Watch([&] { return grid.GetPlayPos() > 1.5; }, 10000));
    const unsigned main = grid.GetMainIndex();
    const auto mainPicture_s = [&] {
        const VideoPicturePtr picture =
            static_cast<MediaGridPlayer&>(*grid.GetCells().at(main).Player)
                .videoWidget()
                ->picture();
        return picture ? picture->position_s : -1.0;
    };
    recorder_->stop();
    recorder_.reset();

    // The server dies: the clock goes on as if nothing happened, and the pictures with it.
    server->kill();
    const ToneGrid::Moment killed = grid_.moments().back();
    const double killed_at_s = grid.GetPlayPos();
    bool always_playing = true;
    ASSERT_TRUE(grid_.Watch(
        [&] {
            always_playing = always_playing && grid.GetState() == GridState::Playing;
            return mainPicture_s() > killed_at_s + 2.0;
        },
        10000))
        << "the pictures stalled without the server";
    // Two looks at the clock, each taken between two looks at the time (see ToneGrid).
    const ToneGrid::Moment silent = grid_.moments().back();
    EXPECT_TRUE(always_playing);
    EXPECT_NEAR(silent.position_s - killed.position_s,
                std::chrono::duration<double>(silent.at - killed.at).count(), 0.01)
        << "the clock did not run on steadily";
    EXPECT_EQ(grid.GetMainIndex(), main);

    // It comes back: the main play cell is heard again within a few seconds, in step.
    ASSERT_TRUE(server->start()) << server->error();
    recorder_ = std::make_unique<SinkRecorder>(server->address(),
                                               std::string(SoundServer::kSink) + ".monitor");
    ASSERT_TRUE(recorder_->connected()) << recorder_->error();
    ASSERT_TRUE(recorder_->start()) << recorder_->error();
    const auto back = SinkRecorder::Clock::now();
    ASSERT_TRUE(grid_.Watch(
        [&] { return SinkRecorder::Clock::now() - back > std::chrono::milliseconds(8000); },
        20000));
    const SinkRecorder::Recording recording = recorder_->stop();
    ASSERT_TRUE(recorder_->error().empty()) << recorder_->error();
    AppLog.SetLogFile("", 0);
    QFile log(log_path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray lines = log.readAll();
    const double hz = ToneGrid::toneHz(main);
    std::size_t heard = recording.samples.size();
    for (std::size_t at = 0; at + kWindow <= recording.samples.size(); at += kHop)
        if (ToneGrid::LevelAt(recording.samples.data() + at, kWindow, hz) >=
            ToneGrid::kToneLevel / 2) {
            heard = at;
            break;
        }
    ASSERT_LT(heard, recording.samples.size()) << "not heard again; the log:\n"
                                               << lines.constData();
    EXPECT_LT(std::chrono::duration<double>(recording.timeOf(heard) - back).count(), 5.0)
        << "heard again too late";
    // Judged from once the sound has settled after it came back.
    const std::size_t settled = std::min(
        recording.samples.size(), heard + static_cast<std::size_t>(kSettleS * ToneGrid::kRateHz));
    SinkRecorder::Recording after;
    after.samples.assign(recording.samples.begin() + static_cast<std::ptrdiff_t>(settled),
                         recording.samples.end());
    after.first = recording.timeOf(settled);
    ExpectHeard(after, {main});
    EXPECT_EQ(lines.count("Sound device lost, playing on silently"), 1) << lines.constData();
    EXPECT_EQ(lines.count("Sound device found: "), 1) << lines.constData();

    // Gone again, and the players closed at once: closing does not wait for the server.
    server->kill();
    grid.Clear();
    EXPECT_EQ(grid.GetDisplayType(), -1);
    // An output made while it is gone plays once it is back, as the tests after this one do.
    AudioOutput output(
        std::make_shared<AudioRing>(AudioOutput::format(), std::make_shared<Timeline>()),
        [](bool) {});
    ASSERT_TRUE(server->start()) << server->error();
    EXPECT_TRUE(testsupport::waitFor([&] { return output.playing(); }, 10000));
}

TEST_F(GridSound, APlayersSoundPlaysOnWhileTheUiThreadIsHeldUp) {
    // A steady tone straight from a player's ring, from 10 s on its timeline.
    QAudioFormat format;
    format.setSampleRate(ToneGrid::kRateHz);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    auto timeline = std::make_shared<Timeline>();
    auto ring = std::make_shared<AudioRing>(format, timeline);
    const double hz = ToneGrid::toneHz(0);
    QByteArray tone(3 * ToneGrid::kRateHz * 2, Qt::Uninitialized);
    auto* samples = reinterpret_cast<qint16*>(tone.data());
    for (int i = 0; i < 3 * ToneGrid::kRateHz; ++i)
        samples[i] = static_cast<qint16>(std::lround(
            ToneGrid::kToneLevel * 32767 * std::sin(2 * M_PI * hz * i / ToneGrid::kRateHz)));
    ring->push(tone, 10.0, 0);
    ASSERT_TRUE(recorder_->start()) << recorder_->error();
    const auto started = SinkRecorder::Clock::now();
    timeline->moveTo(10.0, started);
    timeline->run(started);
    AudioOutput output(ring, [](bool) {});
    ASSERT_TRUE(output.playing());
    testsupport::spin(700);
    // Painting many cells, or a busy machine, may hold the UI thread up for a while.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    testsupport::spin(700);
    const SinkRecorder::Recording recording = recorder_->stop();
    // From once the sound runs (the device's first moments are silence) to the end, the tone
    // sounds throughout.
    int windows = 0;
    int missing = 0;
    for (std::size_t at = 0; at + kWindow <= recording.samples.size(); at += kHop) {
        const double since_s =
            std::chrono::duration<double>(recording.timeOf(at) - started).count();
        if (since_s < kSettleS || since_s > 1.9)
            continue;
        ++windows;
        missing += ToneGrid::LevelAt(recording.samples.data() + at, kWindow, hz) <
                   ToneGrid::kToneLevel / 2;
    }
    EXPECT_GT(windows, 1500);
    // A busy machine may hold the output thread up too, but not for long.
    if (kRealTime) {
        EXPECT_LE(missing, windows / 5) << "of " << windows << " windows";
    }
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Listing the tests needs no server.
    std::optional<SoundServer> sound_server;
    if (!GTEST_FLAG_GET(list_tests)) {
        sound_server.emplace();
        server = &*sound_server;
        // The players find the server as they would find a desktop's.
        if (sound_server->running())
            qputenv("PULSE_SERVER", QByteArray::fromStdString(sound_server->address()));
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
