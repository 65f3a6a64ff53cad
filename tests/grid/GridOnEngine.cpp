/*
 * Generates small silent clips, loads them into a grid and compares the pictures its cells show
 * while it plays. Time is real here: the checks look at the cells again and again over a span of
 * milliseconds. A set is loaded first, then a test starts the grid and waits for its state or
 * watches the pictures.
 */
#include "GridOnEngine.h"

#include "Logger.h"
#include "MediaGridPlayer.h"
#include "PlayerTestSupport.h"
#include "VideoWidget.h"

#include <QDeadlineTimer>
#include <QFile>
#include <algorithm>

using playertest::waitFor;

GridOnEngine::GridOnEngine() {
    AppLog.SetLogFile(folder_.filePath("viewer.log").toStdString(), 5);
    panel_.resize(673, 410);
    panel_.show();
    grid_.SetVideoSet(&set_);
    grid_.SetParentPanel(&panel_);
    grid_.CreateCells();
}

// The members go after this body, grid_ first as the last declared, while the panel and the set it
// points to still exist.
GridOnEngine::~GridOnEngine() {
    AppLog.SetLogFile("", 0);
}

void GridOnEngine::Load(const std::vector<double>& durations_s) {
    for (std::size_t i = 0; i < durations_s.size(); ++i) {
        fixture::WmvSpec spec;
        spec.width = 176;
        spec.height = 144;
        spec.duration_s = durations_s[i];
        spec.audio = false;
        const QString path =
            playertest::fixturePath("grid-" + std::to_string(durations_s[i]), spec);
        // A failed assertion leaves only this function: the set keeps the channels added so far
        // and is not rendered.
        ASSERT_FALSE(path.isEmpty());
        set_.Channels.push_back({path.toStdString(), durations_s[i], 176, 144});
        set_.MaxDuration = std::max(set_.MaxDuration, durations_s[i]);
    }
    set_.MaxWidth = 176;
    set_.MaxHeight = 144;
    set_.NameChannels();
    grid_.Render();
}

void GridOnEngine::LoadRates(const std::vector<int>& rates_hz) {
    for (const int rate_hz : rates_hz) {
        fixture::WmvSpec spec;
        spec.width = 176;
        spec.height = 144;
        spec.fps = rate_hz;
        spec.keyframe_interval_frames = rate_hz;
        spec.duration_s = 4.0;
        spec.audio = false;
        const QString path = playertest::fixturePath("grid-rate-" + std::to_string(rate_hz), spec);
        ASSERT_FALSE(path.isEmpty());
        set_.Channels.push_back(
            {path.toStdString(), spec.duration_s, 176, 144, static_cast<double>(rate_hz)});
        set_.MaxDuration = spec.duration_s;
    }
    set_.MaxWidth = 176;
    set_.MaxHeight = 144;
    set_.NameChannels();
    grid_.Render();
}

VideoWidget& GridOnEngine::Widget(std::size_t i) {
    return *static_cast<MediaGridPlayer&>(*grid_.GetCells().at(i).Player).videoWidget();
}

std::vector<double> GridOnEngine::Shown() {
    std::vector<double> shown;
    for (std::size_t i = 0; i < grid_.GetCells().size(); ++i) {
        const VideoPicturePtr picture = Widget(i).picture();
        // Being below 0, one missing picture pulls the minimum under 0 and keeps the wait for
        // first pictures going.
        shown.push_back(picture ? picture->position_s : -1.0);
    }
    return shown;
}

void GridOnEngine::ExpectTheSameFrameEverywhere(int ms) {
    playertest::spin(250);
    ASSERT_TRUE(waitFor([&] {
        const std::vector<double> shown = Shown();
        return *std::min_element(shown.begin(), shown.end()) >= 0.0;
    })) << "a cell shows no picture";
    int frames = 0;
    std::vector<double> last = Shown();
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        playertest::spin(1);
        if (Shown() == last)
            continue;
        // The change may be caught with only some cells on the new frame; the others get 10 ms, a
        // quarter of a frame at 25 a second, before the pictures are read again and compared.
        playertest::spin(10);
        last = Shown();
        ++frames;
        if (!kRealTime)
            continue;
        const auto [low, high] = std::minmax_element(last.begin(), last.end());
        ASSERT_EQ(*low, *high) << "cells show frames " << testing::PrintToString(last) << " at "
                               << grid_.GetPlayPos();
    }
    if (kRealTime) {
        // At 25 frames a second 2000 ms hold 50 frames; more than 25 changes must be seen, which
        // leaves room for missed ones.
        EXPECT_GT(frames, ms / 80) << "the pictures hardly moved";
    }
}

bool GridOnEngine::WaitForState(GridState state, int timeout_ms) {
    return waitFor([&] { return grid_.GetState() == state; }, timeout_ms);
}

std::vector<std::string> GridOnEngine::Log() const {
    QFile file(folder_.filePath("viewer.log"));
    std::vector<std::string> lines;
    // A file that can't be opened gives no lines; a line of 24 characters or fewer has nothing
    // after its time stamp and is left out.
    if (file.open(QIODevice::ReadOnly))
        for (QByteArray line : file.readAll().split('\n'))
            if (line.size() > 24)
                lines.push_back(line.mid(24).trimmed().toStdString());
    return lines;
}

int GridOnEngine::Count(const std::string& line) const {
    const std::vector<std::string> lines = Log();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}
