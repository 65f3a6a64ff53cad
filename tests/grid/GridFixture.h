// Base of the grid's tests on fake players: a parent panel, a video set filled by the test, a
// grid whose players are FakePlayers and whose timers run on a ManualEventLoop, and the log lines
// it writes. Single-threaded (not thread-safe).
#pragma once

#include "FakePlayer.h"
#include "ManualEventLoop.h"
#include "ScreenGrid.h"
#include "VideoSet.h"

#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

class GridFixture : public testing::Test {
protected:
    GridFixture();
    ~GridFixture() override;

    // Fills the set with one channel per duration (named ch0.wmv, ch1.wmv, ...), with the given
    // reference size, and renders it.
    void Load(const std::vector<double>& durations_s, int max_width = 352, int max_height = 288);
    // Fills the set without rendering.
    void FillSet(const std::vector<double>& durations_s, int max_width = 352, int max_height = 288);
    static std::string ChannelName(std::size_t i) { return "ch" + std::to_string(i) + ".wmv"; }

    // The fake player of cell i.
    FakePlayer& P(std::size_t i);
    // Moves the clock on by ms, firing what falls due.
    void Advance(double ms) { loop_->advance(ms); }
    // Plays and advances through the first check tick.
    void PlayAndSync();

    // Log lines since the last call of ClearLog, without time stamps.
    std::vector<std::string> Log() const;
    int Count(const std::string& line) const;
    void ClearLog();
    // The calls made on each cell's player since the last ClearCalls.
    void ClearCalls();

    // Every cell's position, rounded to the millisecond.
    std::vector<double> Positions();

    QTemporaryDir folder_;
    QWidget panel_;
    VideoSet set_;
    std::map<std::string, FakeMedia> media_;
    ManualEventLoop* loop_ = nullptr; // owned by grid_
    std::unique_ptr<ScreenGrid> grid_;
    std::vector<FakePlayer*> made_; // every player the grid made, in order
    std::size_t log_skip_ = 0;      // lines written before ClearLog
};
