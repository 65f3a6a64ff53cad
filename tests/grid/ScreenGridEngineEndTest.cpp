// The grid on the engine's own players at the end of a set of offset channels of different
// lengths: it plays on to the end and stops from seeks, steps and speeds near it, the main play
// cell always on a channel that has pictures; and cells hidden behind an enlarged one show, when
// shown again, no picture of another instant than the grid's.
#include "GridOnEngine.h"
#include "GridReview.h"
#include "PlayerTestSupport.h"
#include "VideoWidget.h"

#include <QElapsedTimer>
#include <functional>
#include <optional>

namespace {

using playertest::waitFor;

// Offsets as align by sound proposes them; the earliest (-0.685 s) is the grid's origin. The
// channels start at grid times 0, 1.485, 2.285 and 0.685 s and end at 2, 4.085, 3.685 and
// 2.485 s.
constexpr double kOffsets_s[] = {-0.685, 0.8, 1.6, 0.0};
constexpr double kSetEnd_s = 4.085;
// How far from a channel's start or end the grid's time may be read while a cell's change
// there is on its way.
constexpr double kMargin_s = 0.15;

class EngineEnd : public GridOnEngine {
public:
    void Play() { grid_.Play(); }

protected:
    void SetUp() override {
        Load({2.0, 2.6, 1.4, 1.8});
        grid_.SetOffsets({std::begin(kOffsets_s), std::end(kOffsets_s)});
        ASSERT_NEAR(grid_.GetDuration(), kSetEnd_s, 1e-9);
        ASSERT_TRUE(waitFor([&] {
            return std::all_of(
                grid_.GetCells().begin(), grid_.GetCells().end(),
                [](const ScreenCell& c) { return c.Player->playState() == PlayState::Stopped; });
        }));
    }
};

struct EngineEndCase {
    const char* name;
    // Puts the grid near its end and plays it; returns the grid time it plays from.
    std::function<double(EngineEnd&, ScreenGrid&)> play;
    double rate = 1.0;
};

void PrintTo(const EngineEndCase& end_case, std::ostream* out) {
    *out << end_case.name;
}

// A seek while paused to grid time g, then play once every cell shows its picture there.
EngineEndCase SeekAndPlay(const char* name, double g) {
    return {name, [g](EngineEnd& test, ScreenGrid& grid) {
                grid.SetPlayPos(g);
                EXPECT_TRUE(waitFor([&] { return grid.AllShown(); }));
                test.Play();
                return g;
            }};
}

class EngineEnds : public EngineEnd, public testing::WithParamInterface<EngineEndCase> {};

// While it plays, read as often as the event loop turns: the main play cell's channel has a
// picture at the grid's time, and a cell is black where its channel has none; then the grid ends
// in about the time left, every cell black, and says so once.
TEST_P(EngineEnds, PlayOnToTheEndAndStop) {
    const EngineEndCase& c = GetParam();
    const GridOffsets& offsets = grid_.GetGridOffsets();
    const double from = c.play(*this, grid_);
    QElapsedTimer clock;
    clock.start();
    int read = 0;
    const bool stopped = waitFor(
        [&] {
            if (grid_.GetState() != GridState::Playing)
                return grid_.GetState() == GridState::Stopped;
            const double g = grid_.GetPlayPos();
            const unsigned main = grid_.GetMainIndex();
            EXPECT_LE(g, offsets.end(main) + kMargin_s)
                << c.name << ": the main play cell " << main << " has ended at " << g;
            for (std::size_t i = 0; i < grid_.GetCells().size(); ++i) {
                const bool none = grid_.GetCells()[i].NoPicture;
                if (g > offsets.end(i) + kMargin_s) {
                    EXPECT_TRUE(none) << c.name << ": cell " << i << " at " << g;
                } else if (g > offsets.start(i) + kMargin_s && g < offsets.end(i) - kMargin_s) {
                    EXPECT_FALSE(none) << c.name << ": cell " << i << " at " << g;
                }
            }
            ++read;
            return false;
        },
        10000);
    ASSERT_TRUE(stopped) << c.name << ": still " << static_cast<int>(grid_.GetState()) << " at "
                         << grid_.GetPlayPos();
    if (kRealTime) {
        EXPECT_LT(clock.elapsed(), ((kSetEnd_s - from) / c.rate + 1.5) * 1000.0) << c.name;
    }
    EXPECT_GT(read, 0) << c.name << ": never played";
    EXPECT_EQ(Count("All cells stopped"), 1) << c.name;
    EXPECT_EQ(grid_.GetDisplayType(), 1) << c.name;
    for (std::size_t i = 0; i < grid_.GetCells().size(); ++i)
        EXPECT_TRUE(grid_.GetCells()[i].NoPicture) << c.name << ": cell " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Grid, EngineEnds,
    testing::Values(SeekAndPlay("a seek while paused, then play", 2.3),
                    EngineEndCase{"a seek while playing",
                                  [](EngineEnd& test, ScreenGrid& grid) {
                                      test.Play();
                                      EXPECT_TRUE(waitFor(
                                          [&] { return grid.GetState() == GridState::Playing; }));
                                      grid.SetPlayPos(3.0);
                                      return 3.0;
                                  }},
                    SeekAndPlay("a seek to the very end of a channel", 2.0),
                    EngineEndCase{"steps over a channel's end",
                                  [](EngineEnd& test, ScreenGrid& grid) {
                                      grid.SetPlayPos(3.5);
                                      GridReview review(grid);
                                      for (int i = 0; i < 6; ++i) {
                                          EXPECT_TRUE(waitFor([&] { return grid.AllShown(); }));
                                          review.StepFrames(1, false);
                                      }
                                      EXPECT_TRUE(waitFor([&] { return grid.AllShown(); }));
                                      const double at = grid.GetPlayPos();
                                      test.Play();
                                      return at;
                                  }},
                    EngineEndCase{"twice as fast",
                                  [](EngineEnd& test, ScreenGrid& grid) {
                                      grid.SetPlayPos(1.5);
                                      grid.SetSpeed(2.0);
                                      EXPECT_TRUE(waitFor([&] { return grid.AllShown(); }));
                                      test.Play();
                                      return 1.5;
                                  },
                                  2.0}),
    [](const testing::TestParamInfo<EngineEndCase>& info) {
        return "Case" + std::to_string(info.index);
    });

// From the set's very end, or past it, nothing moves: played, the grid ends at once.
TEST_F(EngineEnd, PlayedFromTheSetsEndItEndsAtOnce) {
    grid_.SetPlayPos(kSetEnd_s + 3.0);
    // On the last picture of the channel that ends last.
    EXPECT_NEAR(grid_.GetPlayPos(), kSetEnd_s - 0.04, 1e-6);
    ASSERT_TRUE(waitFor([&] { return grid_.AllShown(); }));
    grid_.Play();
    ASSERT_TRUE(WaitForState(GridState::Stopped, 3000));
    EXPECT_EQ(Count("All cells stopped"), 1);
    for (std::size_t i = 0; i < grid_.GetCells().size(); ++i)
        EXPECT_TRUE(grid_.GetCells()[i].NoPicture) << "cell " << i;
}

} // namespace

namespace {

// What is done with cell 0 enlarged, a second after it was, the grid playing; and how the grid
// comes back.
struct Return {
    const char* name;
    std::function<void(ScreenGrid&)> while_enlarged;
    // Ends with every cell shown again, or with another cell enlarged.
    std::function<void(ScreenGrid&)> back;
};

void PrintTo(const Return& way, std::ostream* out) {
    *out << way.name;
}

class ShownAgain : public GridOnEngine, public testing::WithParamInterface<Return> {};

// A cell hidden behind the enlarged one, shown again, shows black until it shows its picture of
// the grid's time: never one of before it was hidden, nor one decoded while it was.
TEST_P(ShownAgain, ACellShowsNoPictureOfAnotherInstant) {
    const Return& way = GetParam();
    Load({6.0, 6.0, 6.0, 6.0});
    grid_.Play();
    ASSERT_TRUE(WaitForState(GridState::Playing));
    ASSERT_TRUE(waitFor([&] {
        const std::vector<double> shown = Shown();
        return *std::min_element(shown.begin(), shown.end()) >= 0.0;
    }));
    ASSERT_TRUE(grid_.SetEnlargedCell(0u));
    playertest::spin(1000);
    way.while_enlarged(grid_);
    playertest::spin(300);
    way.back(grid_);
    // A picture is read as the grid's time is, once a frame's pictures have been handed out; a
    // busy machine may be a few frames late.
    const double late_s = kRealTime ? 0.2 : 2.0;
    int pictures = 0;
    QElapsedTimer watched;
    watched.start();
    while (watched.elapsed() < 600) {
        playertest::spin(1);
        const double g = grid_.GetPlayPos();
        for (std::size_t i = 0; i < grid_.GetCells().size(); ++i) {
            const VideoPicturePtr picture = Widget(i).picture();
            if (!picture || !grid_.GetCells()[i].Panel->isVisible())
                continue;
            ++pictures;
            EXPECT_NEAR(picture->position_s, g, late_s)
                << way.name << ": cell " << i << " shows " << picture->position_s << " at " << g;
        }
    }
    EXPECT_GT(pictures, 0) << way.name << ": no cell showed a picture";
}

INSTANTIATE_TEST_SUITE_P(
    Grid, ShownAgain,
    testing::Values(Return{"back to the grid while playing", [](ScreenGrid&) {},
                           [](ScreenGrid& grid) { grid.SetEnlargedCell(std::nullopt); }},
                    Return{"the next cell enlarged while playing", [](ScreenGrid&) {},
                           [](ScreenGrid& grid) { grid.SetEnlargedCell(1u); }},
                    Return{"paused, then back to the grid", [](ScreenGrid& grid) { grid.Pause(); },
                           [](ScreenGrid& grid) { grid.SetEnlargedCell(std::nullopt); }},
                    Return{"sought while paused, then back to the grid",
                           [](ScreenGrid& grid) {
                               grid.Pause();
                               grid.SetPlayPos(4.0);
                           },
                           [](ScreenGrid& grid) { grid.SetEnlargedCell(std::nullopt); }},
                    Return{"paused and played again, then back to the grid",
                           [](ScreenGrid& grid) {
                               grid.Pause();
                               grid.Play();
                           },
                           [](ScreenGrid& grid) { grid.SetEnlargedCell(std::nullopt); }}),
    [](const testing::TestParamInfo<Return>& info) { return "Way" + std::to_string(info.index); });

} // namespace
