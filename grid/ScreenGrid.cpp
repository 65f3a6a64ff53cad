#include "ScreenGrid.h"

#include "GridLayout.h"
#include "Logger.h"
#include "MediaGridPlayer.h"
#include "QtGridTimerSource.h"
#include "VideoSet.h"
#include "WakeBatch.h"

#include <QWidget>
#include <algorithm>
#include <chrono>

namespace {

// A cell that is ahead by less than this is not held.
constexpr double kCloseEnough_s = 0.1;

} // namespace

ScreenGrid::ScreenGrid()
    : ScreenGrid([this](QWidget& panel) { return std::make_unique<MediaGridPlayer>(panel, Load); },
                 std::make_unique<QtGridTimerSource>()) {}

ScreenGrid::ScreenGrid(GridPlayerFactory player_factory, std::unique_ptr<GridTimerSource> timers)
    : PlayerFactory(std::move(player_factory)), Timers(std::move(timers)),
      Holds(Cells, *Timers, [this](GridTimer& sender) { WaitTimerTimer(sender); }), Gate(Cells),
      Looks(Cells), Pool(Cells, Spares), Sound(Cells, Spares) {
    CheckTimer = Timers->createRepeating([this](GridTimer&) { CheckTimerTimer(); });
    CheckTimer->start(kCheckIntervalMs);
}

ScreenGrid::~ScreenGrid() {
    CheckTimer->stop();
    CheckTimer.reset();
    Clear();
    Pool.Free();
}

void ScreenGrid::CreateCells() {
    if (!ParentPanel || !Cells.empty() || !Spares.empty())
        return;
    Pool.Make(
        kCellCount, *ParentPanel, PlayerFactory, [this] { PlayerPlayStateChange(); },
        [this] {
            ThawPicturesWhenShown();
            StartPendingCells();
        });
}

RenderResult ScreenGrid::Render() {
    if (!ParentPanel || !ShownSet)
        return RenderResult::Done;
    const QSize panel = ParentPanel->size();
    const auto channels = static_cast<unsigned>(ShownSet->Channels.size());
    if (channels == 0)
        return RenderResult::Done;
    if (Cells.empty()) {
        LogMessage("Render. Spares: %d Channels: %d", static_cast<int>(Spares.size()),
                   static_cast<int>(channels));
        // The cells of the pool play at normal speed (Clear saw to it).
        Speed = 1.0;
        std::vector<double> durations_s;
        for (const VideoChannel& channel : ShownSet->Channels) {
            if (!Pool.GiveOut(channel)) {
                Offsets = GridOffsets(durations_s);
                return RenderResult::ReachedMaximum;
            }
            durations_s.push_back(channel.Duration);
        }
        Offsets = GridOffsets(durations_s);
    }

    const GridLayout layout =
        GridLayout::Choose(panel, channels, QSize(ShownSet->MaxWidth, ShownSet->MaxHeight));
    if (layout.empty())
        return RenderResult::Done;
    if (layout.columns() != Columns || layout.rows() != Rows)
        LogMessage("Chosen grid: %d x %d", static_cast<int>(layout.columns()),
                   static_cast<int>(layout.rows()));
    Columns = layout.columns();
    Rows = layout.rows();
    CellWidth = layout.cell().width();
    CellHeight = layout.cell().height();
    PlaceCells();
    return RenderResult::Done;
}

void ScreenGrid::PlaceCells() {
    for (std::size_t k = 0; k < Cells.size(); ++k)
        Cells[k].Player->setGridStart(Offsets.start(k));
    if (!ParentPanel || Columns == 0)
        return;
    for (std::size_t k = 0; k < Cells.size(); ++k) {
        const ScreenCell& cell = Cells[k];
        const CellFocus::Place place = Focus.placeOf(
            static_cast<unsigned>(k), Columns, QSize(CellWidth, CellHeight), ParentPanel->size());
        cell.Panel->setGeometry(place.geometry);
        cell.Panel->setVisible(place.shown);
        Looks.Label(k, GetChannel(static_cast<unsigned>(k)), Offsets.offset(k), LabelsShown);
    }
    Looks.MarkCounted(GetCountedCell());
}

bool ScreenGrid::SetEnlargedCell(std::optional<unsigned> index) {
    if (index && *index >= Cells.size())
        return false;
    const std::optional<unsigned> was = Focus.enlarged();
    if (index == was)
        return true;
    Focus.setEnlarged(index);
    if (index)
        LogMessage("Cell %d enlarged", static_cast<int>(*index + 1));
    else
        LogText("Grid restored");
    PlaceCells();
    // A hidden cell's player made no pictures, but it queued their places, up to a second ahead:
    // shown again while playing, it would stay black until it reaches the pictures made after.
    // Every cell is put where it stands instead, so that all show one picture at once and move on
    // from it together. Paused, the held pictures are made again at once.
    // After steps, the hidden cells stepped without showing their steps' pictures: they are put
    // there again as well, to show them and say so, so that held steps go on.
    if (was && (Running() || Stepped))
        SetPlayPos(GetPlayPos());
    return true;
}

bool ScreenGrid::SetAudibleCell(std::optional<unsigned> index) {
    if (index && *index >= Cells.size())
        return false;
    AudibleCell = index;
    if (index)
        LogMessage("Audible cell: %d", static_cast<int>(*index + 1));
    else
        LogText("Audible cell: follows the main play cell");
    UpdateMute();
    return true;
}

void ScreenGrid::SetLabelsShown(bool shown) {
    LabelsShown = shown;
    PlaceCells();
}

void ScreenGrid::Clear() {
    Looks.Thaw();
    const GridPlayer::Instant now = Timers->now();
    for (ScreenCell& cell : Cells) {
        CancelHold(cell);
        cell.Joining = false;
        Looks.ShowNoPicture(cell, false);
    }
    // The next set starts at normal speed, decoding every picture until its own load says more.
    Pool.ReturnAll(Speed, now);
    Load->reset();
    // The players have let go of the set's files before the set deletes them.
    if (ShownSet)
        ShownSet->Clear();
    Columns = 0;
    Rows = 0;
    State = GridState::Stopped;
    WaitCount = 0;
    MainIndex = 0;
    AudibleCell.reset();
    Focus.setEnlarged(std::nullopt);
    PlayFrom = 0.0;
    Offsets = GridOffsets();
    Stepped = false;
    Speed = 1.0;
}

void ScreenGrid::UpdateMute() {
    Sound.Hear(GetHeardCell());
    Looks.MarkHeard(GetHeardCell());
    Looks.MarkCounted(GetCountedCell());
}

void ScreenGrid::SetMuted(bool muted) {
    Sound.SetMuted(muted);
    UpdateMute();
}

void ScreenGrid::Play() {
    if (Cells.empty() || Running())
        return;
    const WakeBatch wakes;
    UpdateMute();
    PlayFrom = GetPlayPos();
    LogMessage("grid.Play from %0.2f", PlayFrom);
    // A stopped player would start from 0 and only then seek its way to its first picture: it is
    // put on the start position first, like the others.
    // So is one that stepped through frames: the pictures after its position are not decoded.
    const auto moved = [this](std::size_t i) {
        return Started(i) && (Stepped || Cells[i].Player->playState() == PlayState::Stopped);
    };
    bool any_moved = false;
    for (std::size_t i = 0; i < Cells.size(); ++i)
        any_moved = any_moved || moved(i);
    if (any_moved)
        FreezePictures();
    bool started_any = false;
    for (std::size_t i = 0; i < Cells.size(); ++i) {
        if (!Started(i))
            continue;
        ScreenCell& cell = Cells[i];
        started_any = true;
        cell.StartPending = true;
        if (moved(i))
            cell.Player->setCurrentPosition(Offsets.placeAt(i, PlayFrom));
        MarkPlace(i, PlayFrom);
    }
    Stepped = false;
    if (!started_any) {
        // Nothing would move (a start at the very end): end as at the natural end, where every
        // cell is black with its name.
        StopAll();
        for (ScreenCell& cell : Cells)
            MarkEnded(cell);
        LogText("All cells stopped");
        State = GridState::Stopped;
        return;
    }
    State = GridState::Starting;
    Gate.Open(Timers->now() + std::chrono::milliseconds(kStartPictureWaitMs));
    StartPendingCells();
}

void ScreenGrid::StartPendingCells() {
    if (State != GridState::Starting)
        return;
    // One instant for all: the players run on one clock from the same moment.
    const GridPlayer::Instant now = Timers->now();
    Gate.Release(now, [this, now](std::size_t i) {
        if (Cells[i].Joining)
            Holds.Join(i, now, Speed);
        else
            Cells[i].Player->play(now);
    });
}

void ScreenGrid::CheckTimerTimer() {
    Holds.FreeReleased();
    ThawPicturesWhenShown();
    StartPendingCells();
    if (State == GridState::Starting && Gate.AllPast(Offsets, PlayFrom)) {
        State = GridState::Playing;
        PlaySync();
    }
    EndWhenAllStopped();
}

void ScreenGrid::EndWhenAllStopped() {
    if (State != GridState::Playing)
        return;
    // A cell waiting to join may stand stopped on its first picture: it has not ended.
    const bool all_stopped = std::all_of(Cells.begin(), Cells.end(), [](const ScreenCell& c) {
        const PlayState state = c.Player->playState();
        return (state == PlayState::Stopped || state == PlayState::MediaEnded) && !c.Joining;
    });
    if (all_stopped) {
        LogText("All cells stopped");
        State = GridState::Stopped;
    }
}

void ScreenGrid::PlaySync() {
    if (State != GridState::Playing)
        return;
    State = GridState::Waiting;
    // Cells Play left alone still show where they were; stopped, they read 0 and cannot become
    // the main play cell.
    for (std::size_t i = 0; i < Cells.size(); ++i)
        if (!Started(i)) {
            Cells[i].Player->stop();
            MarkEnded(Cells[i]);
        }
    const StartGate::Positions positions = Gate.ReadPositions(Offsets);
    LogMessage("PlaySync %0.2f .. %0.2f", positions.min, positions.max);
    ChooseMainCell(positions.index);
    UpdateMute();
    WaitCount = 0;
    const GridPlayer::Instant now = Timers->now();
    for (std::size_t i = 0; i < Cells.size(); ++i) {
        ScreenCell& cell = Cells[i];
        if (i == MainIndex || !Started(i))
            continue;
        if (cell.Joining) {
            // Its wait is measured again from where the main play cell stands, which may have
            // started late.
            if (cell.WaitTimer && positions.found) {
                cell.JoinLead_s = std::max(0.0, Offsets.start(i) - positions.min);
                Holds.Join(i, now, Speed);
            }
            continue;
        }
        if (StartGate::Finished(cell)) {
            LogMessage("cell %d has ended or failed and is not held", static_cast<int>(i));
            continue;
        }
        const double lead = Offsets.gridTime(i, cell.LastPos) - positions.min;
        if (lead < kCloseEnough_s) {
            LogMessage("cell %d does not need to wait (very close)", static_cast<int>(i));
            continue;
        }
        // The hold ends when the main play cell has moved on by the lead, at the grid's speed.
        const double hold_s = lead / Speed;
        LogMessage("cell %d needs to wait %0.2f s", static_cast<int>(i), hold_s);
        cell.Player->pause(now);
        ++WaitCount;
        Holds.Start(i, now, hold_s);
    }
    if (WaitCount == 0)
        State = GridState::Playing;
}

void ScreenGrid::WaitTimerTimer(GridTimer& sender) {
    const std::optional<std::size_t> held = Holds.Ended(sender);
    if (!held)
        return;
    ScreenCell& cell = Cells[*held];
    const int i = static_cast<int>(*held);
    if (cell.Joining) {
        cell.Joining = false;
        Looks.ShowNoPicture(cell, false);
        cell.Player->play(cell.ResumeAt);
        LogMessage("cell %d joins at its channel's start", i);
        return;
    }
    --WaitCount;
    cell.Player->play(cell.ResumeAt);
    LogMessage("Cell %d completed wait, now resuming", i);
    if (WaitCount == 0)
        State = GridState::Playing;
}

void ScreenGrid::CancelHold(ScreenCell& cell) {
    cell.StartPending = false;
    Holds.Cancel(cell, Speed);
}

void ScreenGrid::ThawPicturesWhenShown() {
    if (Looks.Frozen() && (AllShown() || Timers->now() >= Looks.ThawDeadline()))
        Looks.Thaw();
}

void ScreenGrid::CancelHolds() {
    for (ScreenCell& cell : Cells)
        CancelHold(cell);
    WaitCount = 0;
}

void ScreenGrid::PauseAll() {
    CancelHolds();
    const GridPlayer::Instant at = Timers->now();
    for (ScreenCell& cell : Cells)
        cell.Player->pause(at);
}

void ScreenGrid::StopAll() {
    const WakeBatch wakes;
    Looks.Thaw();
    for (ScreenCell& cell : Cells) {
        cell.Player->stop();
        CancelHold(cell);
    }
}

void ScreenGrid::Pause() {
    if (!Running())
        return;
    const WakeBatch wakes;
    PauseAll();
    if (MainIndex >= Cells.size()) {
        LogText("main play ix out of range!");
        return;
    }
    const double pos = GetPlayPos();
    LogMessage("pausing at pos %0.2f", pos);
    MoveAllTo(pos, Move::Pause);
    State = GridState::Paused;
}

void ScreenGrid::PlayPause() {
    LogText("grid.PlayPause");
    if (!Running())
        Play();
    else
        Pause();
}

void ScreenGrid::Stop() {
    StopAll();
    State = GridState::Stopped;
}

void ScreenGrid::SetPlayPos(double pos) {
    const bool running = Running();
    LogMessage("set playpos %0.2f", pos);
    // The players' threads are woken once every cell has been told, not one by one as the loop
    // goes: with as many threads as cells woken, the loop over the last cells would wait behind
    // the first cells' decoding, and so would their seeks.
    const WakeBatch wakes;
    SeekAll(pos, Move::Seek);
    if (running)
        Play();
}

void ScreenGrid::StepTo(double pos) {
    if (Cells.empty())
        return;
    const WakeBatch wakes;
    SeekAll(pos, Move::Step);
}

void ScreenGrid::SeekAll(double pos, Move how) {
    PauseAll();
    FreezePictures();
    // Past the set's end every player would be stopped, reading 0: the grid would stand at its
    // origin, and play from there, rather than at its end.
    MoveAllTo(std::clamp(pos, 0.0, Offsets.duration()), how);
    Stepped = how == Move::Step;
    State = GridState::Paused;
    UpdateMute();
}

bool ScreenGrid::AllShown() const {
    // A hidden cell shows nothing: with a cell enlarged, that one alone is waited for.
    const std::optional<unsigned> enlarged = Focus.enlarged();
    for (std::size_t i = 0; i < Cells.size(); ++i)
        if ((!enlarged || i == *enlarged) && !StartGate::StartPictureShown(Cells[i]))
            return false;
    return true;
}

const VideoChannel* ScreenGrid::GetChannel(unsigned cell) const {
    if (!ShownSet || cell >= Cells.size() || cell >= ShownSet->Channels.size())
        return nullptr;
    return &ShownSet->Channels[cell];
}

unsigned ScreenGrid::GetCountedCell() const {
    if (Focus.enlarged())
        return *Focus.enlarged();
    const double g = GetPlayPos();
    for (unsigned i = 0; i < Cells.size(); ++i)
        if (ShowsPictureAt(i, g))
            return i;
    return MainIndex;
}

double ScreenGrid::GetFrameRate(unsigned cell) const {
    const VideoChannel* channel = GetChannel(cell);
    return channel ? channel->FrameRate_hz : 0.0;
}

double ScreenGrid::GetFirstPicture(unsigned cell) const {
    const VideoChannel* channel = GetChannel(cell);
    return channel ? channel->FirstPicture_s : 0.0;
}

bool ScreenGrid::ShowsPictureAt(unsigned cell, double g) const {
    const double rate_hz = GetFrameRate(cell) > 0.0 ? GetFrameRate(cell) : 25.0;
    return g >= Offsets.start(cell) && g < Offsets.end(cell) - 0.5 / rate_hz;
}

double ScreenGrid::GetPlayPos() const {
    // Stopped players read 0 whatever their offsets: the grid stands at its origin.
    if (MainIndex >= Cells.size() || State == GridState::Stopped)
        return 0.0;
    return CellGridTime(MainIndex);
}

double ScreenGrid::CellGridTime(std::size_t i) const {
    const ScreenCell& cell = Cells[i];
    const double g = Offsets.gridTime(i, cell.Player->currentPosition());
    return cell.Joining ? g - Holds.JoinLeft(cell, Speed) : g;
}

void ScreenGrid::MarkPlace(std::size_t i, double g) {
    ScreenCell& cell = Cells[i];
    cell.Joining = g < Offsets.start(i);
    cell.JoinLead_s = cell.Joining ? Offsets.start(i) - g : 0.0;
    Looks.ShowNoPicture(cell, cell.Joining);
}

void ScreenGrid::MarkEnded(ScreenCell& cell) {
    cell.Joining = false;
    Looks.ShowNoPicture(cell, true);
}

void ScreenGrid::SetOffsets(std::vector<double> offsets_s) {
    const std::vector<double> was = Offsets.offsets();
    // The grid's time under the offsets it had is the time the cells are put on under the new.
    const double pos = GetPlayPos();
    Offsets.setOffsets(std::move(offsets_s));
    bool changed = false;
    for (std::size_t i = 0; i < was.size(); ++i) {
        if (Offsets.offset(i) == was[i])
            continue;
        changed = true;
        LogMessage("grid.Offset cell %d %+0.3f s", static_cast<int>(i + 1), Offsets.offset(i));
    }
    if (!changed)
        return;
    PlaceCells();
    if (State == GridState::Stopped) {
        // The players are put on their places when the grid plays; meanwhile each shows black
        // where its channel has no picture at the grid's origin.
        for (std::size_t i = 0; i < Cells.size(); ++i)
            MarkPlace(i, 0.0);
        return;
    }
    SetPlayPos(pos);
}

void ScreenGrid::SetSpeed(double rate) {
    if (rate <= 0.0)
        return;
    LogMessage("grid.Speed %0.3f", rate);
    const WakeBatch wakes;
    const GridPlayer::Instant at = Timers->now();
    Holds.Rescale(at, Speed, rate);
    for (ScreenCell& cell : Cells)
        cell.Player->setSpeed(rate, at);
    Speed = rate;
}

void ScreenGrid::PlayerPlayStateChange() {
    if (Cells.empty())
        return;
    bool ended_any = false;
    for (ScreenCell& cell : Cells)
        if (cell.Player->playState() == PlayState::MediaEnded) {
            MarkEnded(cell);
            ended_any = true;
        }
    Looks.MarkCounted(GetCountedCell());
    if (MainIndex >= Cells.size()) {
        LogText("main play ix out of range!");
        return;
    }
    if ((State == GridState::Playing || State == GridState::Waiting) &&
        Cells[MainIndex].Player->playState() == PlayState::MediaEnded) {
        LogText("Main play screen has reached the end");
        // The first cell still playing takes over; while cells are held, a held one will play on.
        auto next = std::find_if(Cells.begin(), Cells.end(), [](const ScreenCell& c) {
            return c.Player->playState() == PlayState::Playing;
        });
        if (next == Cells.end())
            next = std::find_if(Cells.begin(), Cells.end(),
                                [](const ScreenCell& c) { return c.WaitTimer != nullptr; });
        if (next != Cells.end())
            ChooseMainCell(static_cast<unsigned>(next - Cells.begin()));
        UpdateMute();
    }
    // The last cell to end ends the grid at once: its player reads 0 from now on, and the grid's
    // time would read its channel's start until the next check. Only an end does: a cell just
    // started may still report the stop it stood in before.
    if (ended_any)
        EndWhenAllStopped();
}

void ScreenGrid::MoveAllTo(double pos, Move how) {
    // Cells.size(): the main play cell stays.
    const std::size_t main =
        how == Move::Pause
            ? Cells.size()
            : Offsets.mainCellAt(pos, MainIndex, how == Move::Step).value_or(Cells.size());
    for (std::size_t i = 0; i < Cells.size(); ++i) {
        ScreenCell& cell = Cells[i];
        if (Offsets.end(i) >= pos) {
            // Told of in cell order among the cells whose channels have ended.
            if (main == i && Offsets.covers(i, pos))
                ChooseMainCell(static_cast<unsigned>(i));
            // One instant for all: the grid's time, which a cell's picture on show may span.
            const double at = Offsets.placeAt(i, pos);
            if (how == Move::Step)
                cell.Player->stepTo(at);
            else if (how == Move::Seek || !cell.Player->keepPictureAt(at))
                cell.Player->setCurrentPosition(at);
            MarkPlace(i, pos);
            continue;
        }
        if (how == Move::Pause) {
            LogMessage("pos out of range for cell %d", static_cast<int>(i));
        } else {
            if (how == Move::Seek)
                LogMessage("setplaypos out of range for cell %d", static_cast<int>(i));
            cell.Player->stop();
        }
        MarkEnded(cell);
    }
    if (main < Cells.size() && !Offsets.covers(main, pos))
        ChooseMainCell(static_cast<unsigned>(main));
}

void ScreenGrid::ChooseMainCell(unsigned index) {
    MainIndex = index;
    LogMessage("Main play ix: %d", static_cast<int>(MainIndex));
}
