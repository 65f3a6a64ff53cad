// The threads a grid on the engine's own players runs on stay bounded by the cells shown: however
// often the heard cell changes, at any speed, only the cell heard has a sound thread, and a muted
// grid has none.
#include "PlayerTestSupport.h"
#include "ScreenGrid.h"
#include "VideoSet.h"

#include <QWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>

namespace {

long ThreadCount() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                         std::filesystem::directory_iterator());
}

TEST(GridThreads, ChangingTheHeardCellAddsNoMoreThanASoundThreadPerCell) {
    constexpr int kCells = 4;
    QWidget panel;
    panel.resize(673, 410);
    panel.show();
    VideoSet set;
    ScreenGrid grid;
    grid.SetVideoSet(&set);
    grid.SetParentPanel(&panel);
    grid.CreateCells();
    fixture::WmvSpec spec;
    spec.width = 176;
    spec.height = 144;
    spec.duration_s = 30.0;
    spec.audio = true;
    const QString path = playertest::fixturePath("grid-threads", spec);
    ASSERT_FALSE(path.isEmpty());
    for (int i = 0; i < kCells; ++i)
        set.Channels.push_back({path.toStdString(), spec.duration_s, 176, 144});
    set.MaxDuration = spec.duration_s;
    set.MaxWidth = 176;
    set.MaxHeight = 144;
    grid.Render();
    grid.SetSpeed(0.5);
    grid.Play();
    ASSERT_TRUE(playertest::waitFor([&] { return grid.GetState() == GridState::Playing; }));
    playertest::spin(300);
    // Every cell's reading and decoding threads, the heard one's sound and the shared ones.
    const long playing = ThreadCount();
    for (int change = 0; change < 30; ++change) {
        grid.SetAudibleCell(static_cast<unsigned>(change % kCells));
        playertest::spin(60);
    }
    EXPECT_LE(ThreadCount(), playing + kCells - 1) << "threads pile up as the heard cell changes";
    // Only the cell heard keeps a sound thread; the others' ended as they stopped being heard.
    EXPECT_TRUE(playertest::waitFor([] { return playertest::threadsNamed("tl-audio") == 1; }))
        << playertest::threadsNamed("tl-audio") << " sound threads for one cell heard";
    grid.SetMuted(true);
    EXPECT_TRUE(playertest::waitFor([] { return playertest::threadsNamed("tl-audio") == 0; }))
        << "a muted grid keeps a sound thread";
    grid.Clear();
}

} // namespace
