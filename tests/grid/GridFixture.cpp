/*
 * Tests drive the grid by hand: a fill or load puts channels in the set and their scripted media
 * in a map, then time stands still until the clock is advanced. Positions are read from the
 * players, messages from a log file in the temporary folder, read afresh at each call. The grid
 * owns the loop and the players; the fixture keeps plain pointers to both.
 */
#include "GridFixture.h"

#include "Logger.h"

#include <QFile>
#include <algorithm>
#include <cmath>

GridFixture::GridFixture() {
    AppLog.SetLogFile(folder_.filePath("viewer.log").toStdString(), 5);
    panel_.resize(673, 410);
    auto loop = std::make_unique<ManualEventLoop>();
    // Kept before the move below, since the factory hands the loop to each player.
    loop_ = loop.get();
    grid_ = std::make_unique<ScreenGrid>(
        [this](QWidget&) {
            auto player = std::make_unique<FakePlayer>(*loop_, media_);
            made_.push_back(player.get());
            return player;
        },
        std::move(loop));
    grid_->SetVideoSet(&set_);
    grid_->SetParentPanel(&panel_);
    grid_->CreateCells();
}

GridFixture::~GridFixture() {
    // The grid goes while the log file, the panel and the set it was given are still in place.
    grid_.reset();
    AppLog.SetLogFile("", 0);
}

void GridFixture::FillSet(const std::vector<double>& durations_s, int max_width, int max_height) {
    set_.Channels.clear();
    set_.MaxDuration = 0.0;
    for (std::size_t i = 0; i < durations_s.size(); ++i) {
        set_.Channels.push_back(VideoChannel{ChannelName(i), durations_s[i], 320, 240});
        set_.MaxDuration = std::max(set_.MaxDuration, durations_s[i]);
        // An entry already there keeps its other fields, so delays scripted before a load survive
        // it.
        FakeMedia& media = media_[ChannelName(i)];
        media.duration_s = durations_s[i];
    }
    set_.MaxWidth = max_width;
    set_.MaxHeight = max_height;
    set_.NameChannels();
}

void GridFixture::Load(const std::vector<double>& durations_s, int max_width, int max_height) {
    FillSet(durations_s, max_width, max_height);
    grid_->Render();
    loop_->processEvents();
}

FakePlayer& GridFixture::P(std::size_t i) {
    return *static_cast<FakePlayer*>(grid_->GetCells().at(i).Player.get());
}

void GridFixture::PlayAndSync() {
    grid_->Play();
    Advance(ScreenGrid::kCheckIntervalMs);
}

std::vector<std::string> GridFixture::Log() const {
    QFile file(folder_.filePath("viewer.log"));
    std::vector<std::string> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    const QList<QByteArray> all = file.readAll().split('\n');
    for (QByteArray line : all) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Cuts the 24-character time stamp; shorter pieces, such as the empty one after the last
        // newline, are dropped.
        if (line.size() >= 24)
            lines.push_back(line.mid(24).toStdString());
    }
    lines.erase(lines.begin(),
                lines.begin() + static_cast<std::ptrdiff_t>(std::min(log_skip_, lines.size())));
    return lines;
}

int GridFixture::Count(const std::string& line) const {
    const std::vector<std::string> lines = Log();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

void GridFixture::ClearLog() {
    // Log already leaves out the skipped lines, so the counts add up: 5 skipped and 3 new make 8.
    log_skip_ += Log().size();
}

void GridFixture::ClearCalls() {
    for (FakePlayer* player : made_)
        player->calls.clear();
}

std::vector<double> GridFixture::Positions() {
    std::vector<double> positions;
    for (std::size_t i = 0; i < grid_->GetCells().size(); ++i)
        positions.push_back(std::round(P(i).currentPosition() * 1000.0) / 1000.0);
    return positions;
}
