// Where the set's channels move, in the viewer: the scan started when a set is shown (on the
// cores playback leaves free, read at once from what was kept of a set seen before) and cancelled
// when it goes, the timeline above the strip (hidden until asked for), the keys that go to the
// next or previous start of activity in any channel or in one cell, the sensitivity, the regions
// drawn on cells, and the previews while hovering the position bar or the timeline; each said on
// screen and logged. UI thread only (not thread-safe).
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ActivityScan;
class ActivityTimeline;
class CellRegions;
class ChannelOffsets;
class CommandRouter;
class HoverPreview;
class OnScreenMessage;
class QWidget;
class ScreenGrid;
class SetMemory;
class ShownChannels;
class TPlayerDisplay;
class VideoSet;
class VideoWidget;

class ActivityControls : public QObject {
    Q_OBJECT
public:
    struct Parts {
        ScreenGrid& grid;
        const VideoSet& set;
        const ShownChannels& channels;
        SetMemory& memory;       // the set's identity, for the cache
        ChannelOffsets& offsets; // the lanes follow their changes
        OnScreenMessage& message;
        TPlayerDisplay& display; // its bar's presses, hovers and marks
        QWidget& window;         // the timeline goes into its layout, above the strip
        std::function<std::optional<unsigned>(const QWidget*)> cell_of;
        std::function<VideoWidget*(unsigned)> video_of;
        QString data_folder;
    };

    explicit ActivityControls(Parts parts);
    ~ActivityControls() override;

    // Binds the activity commands.
    void Bind(CommandRouter& router);
    // The set on show was recognised: its scan starts.
    void Shown();
    // The set on show goes, or the window closes: the scan is cancelled, the previews stop.
    void Leaving();
    void Tick();
    // What is remembered of the set is forgotten: so is its activity.
    void Forget();
    // The in/out range on the grid's time, drawn on the timeline; none when not set.
    void SetRange(std::optional<std::pair<double, double>> range_s);

    // Goes to the next (+1) or previous (-1) start of activity, in any channel or in one cell's.
    void Jump(int direction, std::optional<unsigned> cell);
    void SetSensitivity(int sensitivity);
    int Sensitivity() const { return SearchSensitivity; }
    void ShowTimeline(bool shown);
    bool TimelineWanted() const { return WantTimeline; }

private:
    void Reshift();
    void RefreshLanes();
    void ScanChanged();
    void Relayout();
    void RegionChanged(unsigned cell);
    void ClearRegion(unsigned cell);
    // The pointer hovers second `seconds` of source's bar scale (-1: no longer).
    void Hover(const QWidget& source, int seconds, bool every_cell);

    ScreenGrid& Grid;
    const VideoSet& Set;
    const ShownChannels& Channels;
    SetMemory& Memory;
    OnScreenMessage& Message;
    TPlayerDisplay& Display;
    QWidget& Window;
    ActivityTimeline* Timeline = nullptr; // owned by the window
    ActivityScan* Scan = nullptr;         // owned by the window, stopped when the set goes
    std::unique_ptr<CellRegions> Regions;
    std::unique_ptr<HoverPreview> Preview;
    int SearchSensitivity;
    bool WantTimeline = false;
    bool LanesDirty = false;
};
