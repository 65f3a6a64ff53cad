// The screen grid: a fixed pool of 32 playback cells, the channels of the shown video set laid
// out in rows and columns inside a parent panel, and their synchronised playback with one audible
// main play cell. Used on the UI thread only (not thread-safe).
#pragma once

#include "CellFocus.h"
#include "CellHolds.h"
#include "CellLooks.h"
#include "CellPool.h"
#include "DecodeLoad.h"
#include "GridOffsets.h"
#include "GridPlayer.h"
#include "GridSound.h"
#include "GridState.h"
#include "GridTimerSource.h"
#include "ScreenCell.h"
#include "StartGate.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
class VideoSet;
struct VideoChannel;

// What a render made of the shown set.
enum class RenderResult {
    Done,
    // The set has more channels than the grid has cells; the first kCellCount have their cells
    // and are laid out at the next render.
    ReachedMaximum,
};

class ScreenGrid {
public:
    // The largest number of channels shown at once.
    static constexpr int kCellCount = 32;
    // How often the grid checks on its players.
    static constexpr int kCheckIntervalMs = 50;
    // How long a start waits for every cell to show its picture at the start position, with a few
    // more decoded after it, before the cells that show it are started without the others.
    static constexpr int kStartPictureWaitMs = 1000;
    // How long cells that are sought keep showing their old pictures while waiting for each other
    // to have their new ones, before those that have them show them.
    static constexpr int kThawWaitMs = 250;

    // Cells play on the engine's players, timed by Qt timers.
    ScreenGrid();
    // Cells play on the given players, timed by the given timers.
    ScreenGrid(GridPlayerFactory player_factory, std::unique_ptr<GridTimerSource> timers);
    ~ScreenGrid();
    ScreenGrid(const ScreenGrid&) = delete;
    ScreenGrid& operator=(const ScreenGrid&) = delete;

    // What the engine's players share about the cost of decoding them: whether, and how far, the
    // grid shows fewer pictures than its recordings hold.
    const DecodeLoad& DecodingLoad() const { return *Load; }
    // Not owned; must outlive the grid.
    void SetVideoSet(VideoSet* set) { ShownSet = set; }
    // Not owned; must outlive the grid. The cells become its children.
    void SetParentPanel(QWidget* panel) { ParentPanel = panel; }
    // Makes the pool of cells, once, after both setters.
    void CreateCells();

    // Gives each channel of the set a cell (after a load) and lays the cells out in the parent
    // panel. When the cells are given out to a set with more channels than cells, the first 32
    // keep theirs, nothing is laid out and the result says so.
    RenderResult Render();
    // Closes every player, returns all cells to the pool and clears the set.
    void Clear();
    // The set's length on the grid's clock, seconds: up to the end of the channel that ends
    // last, its offset included.
    double GetDuration() const { return Offsets.duration(); }
    bool HasCells() const { return !Cells.empty(); }

    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    // Positions are the grid's time, which each cell shows shifted by its channel's offset.
    void SetPlayPos(double pos);
    // Shows every cell's picture at pos, paused, as a step through frames: quick where the
    // players keep the pictures around their last steps. Playing on seeks every cell there first.
    void StepTo(double pos);
    // Whether every cell on show (the enlarged one alone, when one is) shows its picture of the
    // last seek or step, or never will.
    bool AllShown() const;
    // The cell frames are counted in, its label marked, so that a frame number means one picture
    // whichever cell plays the sound: the enlarged cell when one is, else the first cell whose
    // channel has a picture at the grid's time, else the main play cell.
    unsigned GetCountedCell() const;
    // Cell `cell`'s channel: its pictures a second (0: not known) and where its first picture
    // lies (channel seconds; its frames are counted from there).
    double GetFrameRate(unsigned cell) const;
    double GetFirstPicture(unsigned cell) const;
    // Whether cell `cell`'s channel shows one of its pictures at grid time g: from its start
    // until half a frame before its end (its length may count a sound that goes on after its last
    // picture).
    bool ShowsPictureAt(unsigned cell, double g) const;
    // The grid's time, seconds: the main play cell's position on the grid's clock; 0 when
    // there is none or the grid is stopped.
    double GetPlayPos() const;
    // For the player display: -1 no cells, 0 playing, 1 stopped or paused, 2 starting or waiting.
    int GetDisplayType() const { return Cells.empty() ? -1 : DisplayType(State); }
    // Every cell plays `rate` times as fast from one instant on, from the positions they have
    // then; playing, paused or stopped. A new set starts at normal speed (1).
    void SetSpeed(double rate);
    double GetSpeed() const { return Speed; }

    // Each channel shown offset_s later on the grid's clock than with none (negative: earlier),
    // index = cell; missing ones are 0. Applied at once on the grid's time, playing or paused as
    // it was. A new set starts with none.
    void SetOffsets(std::vector<double> offsets_s);
    double GetOffset(unsigned index) const { return Offsets.offset(index); }
    std::vector<double> GetOffsets() const { return Offsets.offsets(); }
    // The mapping between the grid's time and each channel's own.
    const GridOffsets& GetGridOffsets() const { return Offsets; }

    // What the grid holds, for the main window's tests and the grid's own.
    GridState GetState() const { return State; }
    unsigned GetMainIndex() const { return MainIndex; }
    int GetWaitCount() const { return WaitCount; }
    double GetPlayFrom() const { return PlayFrom; }
    unsigned GetColumns() const { return Columns; }
    unsigned GetRows() const { return Rows; }
    int GetCellWidth() const { return CellWidth; }
    int GetCellHeight() const { return CellHeight; }
    const std::vector<ScreenCell>& GetCells() const { return Cells; }
    const std::vector<ScreenCell>& GetSpares() const { return Spares; }
    // The channel that cell `cell` shows (cell i shows channel i of the set), the one place that
    // pairs a cell with its channel; none for a cell not in use.
    const VideoChannel* GetChannel(unsigned cell) const;

    // Enlarges one cell to fill the parent panel, the others hidden (they play on, but nothing
    // is converted or painted for them), or with none returns to the grid; a cell out of range
    // is refused (false). Hidden cells shown again while playing are put on the current position
    // with the others, as a seek there, and after steps stepped there again. Renders keep it
    // enlarged until the grid is cleared.
    bool SetEnlargedCell(std::optional<unsigned> index);
    std::optional<unsigned> GetEnlargedCell() const { return Focus.enlarged(); }
    // The cell `step` places on from the enlarged one, round the ends; none when none is.
    std::optional<unsigned> GetNeighbourCell(int step) const {
        return Focus.neighbour(static_cast<unsigned>(Cells.size()), step);
    }

    // Makes one cell the audible one whatever the main play cell is, or with none has the sound
    // follow the main play cell, as it does after a clear; false for a cell out of range.
    bool SetAudibleCell(std::optional<unsigned> index);
    std::optional<unsigned> GetAudibleCell() const { return AudibleCell; }
    // The cell heard now (while not muted).
    unsigned GetHeardCell() const { return AudibleCell ? *AudibleCell : MainIndex; }
    // How loud the heard cell is, 0 (silent) to 1 (as recorded), and whether none is heard;
    // both kept for the sets opened later.
    void SetVolume(double volume) { Sound.SetVolume(volume); }
    double GetVolume() const { return Sound.GetVolume(); }
    void SetMuted(bool muted);
    bool GetMuted() const { return Sound.GetMuted(); }

    // Shows or hides every cell's label: its channel's name and the time of its picture.
    void SetLabelsShown(bool shown);
    bool GetLabelsShown() const { return LabelsShown; }

private:
    // How MoveAllTo puts the cells on a time: as a pause there (a cell whose channel has ended
    // by then is left where it stands; one whose picture on show spans the time keeps it, only
    // the others are sought), a seek or a step through frames (such a cell is stopped).
    enum class Move { Pause, Seek, Step };

    // Puts every cell where grid time pos is, each marked joining, black or ended there; a seek
    // or a step also chooses the main play cell for pos (GridOffsets::mainCellAt).
    void MoveAllTo(double pos, Move how);
    // A seek or a step of every cell to pos: they stand paused there, their pictures frozen until
    // all show their new ones.
    void SeekAll(double pos, Move how);
    // The only place the main play cell changes (but for Clear's return to 0), each change
    // logged: to GridOffsets::mainCellAt's choice on a seek or step, to the cell furthest behind on
    // PlaySync, and on the end hand-over to the first cell still playing.
    void ChooseMainCell(unsigned index);
    // The only place the audible cell is decided: its player unmuted unless the grid is muted,
    // its label marked.
    void UpdateMute();
    // Puts every cell where the layout and the enlarged cell say, with its label, and tells its
    // player where its channel starts on the grid's time.
    void PlaceCells();
    // Reads every cell's position (StartGate::ReadPositions), chooses the cell furthest behind as
    // the main play cell and holds those ahead.
    void PlaySync();
    void CheckTimerTimer();
    // A playing grid whose cells have all ended (none waiting to join) has ended: it stops.
    void EndWhenAllStopped();
    void WaitTimerTimer(GridTimer& sender);
    void PlayerPlayStateChange();
    // Starts the cells Play started once every one of them is ready to run from its start picture
    // (or has ended or failed), all at one instant; after kStartPictureWaitMs those that show it.
    void StartPendingCells();

    // Starting, waiting or playing: neither stopped nor paused.
    bool Running() const { return State != GridState::Stopped && State != GridState::Paused; }
    // Cells that Play starts: their channels go on past PlayFrom.
    bool Started(std::size_t i) const { return Offsets.endsAfter(i, PlayFrom); }
    // Puts cell i's marks for grid time g, where its player is put: joining the others later
    // when its channel starts after g, and black while it has no picture there.
    void MarkPlace(std::size_t i, double g);
    // A channel that has ended shows black with its name, however the grid got past its end: a
    // picture of an earlier time beside the others' would pass for one of now.
    void MarkEnded(ScreenCell& cell);
    // Cell i's place on the grid's clock: its player's position, less the wait of a joining one.
    double CellGridTime(std::size_t i) const;
    // The cells keep their pictures from a seek until every one shows its picture of the new
    // position (or has ended or failed), so that all change at once; at most kThawWaitMs.
    void FreezePictures() { Looks.Freeze(Timers->now() + std::chrono::milliseconds(kThawWaitMs)); }
    void ThawPicturesWhenShown();
    void CancelHolds();
    void CancelHold(ScreenCell& cell);
    // Ends every hold and pauses every cell on one instant.
    void PauseAll();
    void StopAll();

    std::shared_ptr<DecodeLoad> Load = std::make_shared<DecodeLoad>(); // before the players
    GridPlayerFactory PlayerFactory;
    std::unique_ptr<GridTimerSource> Timers;

    VideoSet* ShownSet = nullptr;
    QWidget* ParentPanel = nullptr;
    std::vector<ScreenCell> Cells;  // the cells in use; cell i shows channel i
    std::vector<ScreenCell> Spares; // the cells not in use, panels hidden
    CellHolds Holds;                // of the cells in use
    StartGate Gate;                 // of the cells Play started
    CellLooks Looks;                // of the cells in use
    CellPool Pool;                  // of all cells
    GridSound Sound;                // of all cells
    int CellWidth = 0;
    int CellHeight = 0;
    unsigned Columns = 0; // 0 x 0: no layout yet
    unsigned Rows = 0;
    GridState State = GridState::Stopped;
    int WaitCount = 0;
    unsigned MainIndex = 0;
    std::optional<unsigned> AudibleCell; // none: the main play cell is heard
    CellFocus Focus;
    bool LabelsShown = false;
    double PlayFrom = 0.0; // the grid's time
    GridOffsets Offsets;   // of the cells' channels
    double Speed = 1.0;    // media seconds per clock second, every cell's
    bool Stepped = false;  // the cells stepped through frames since the last seek or start
    std::unique_ptr<GridTimer> CheckTimer;
};
