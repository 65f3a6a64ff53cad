/*
 * Ties the activity scan, the timeline, the cell regions and the hover previews to the main
 * window. Shown starts a scan and gives its map the channels' start times; changes of offsets,
 * regions, sensitivity or timeline columns then rebuild the lanes from that map in RefreshLanes.
 * Progress while a scan runs only marks the lanes as stale, and Tick redraws them, so Tick has to
 * be called regularly. Jumps search the same map with the same sensitivity and regions as the
 * lanes, then move the grid.
 */
#include "ActivityControls.h"

#include "ActivityScan.h"
#include "ActivityTimeline.h"
#include "CellRegions.h"
#include "ChannelOffsets.h"
#include "CommandRouter.h"
#include "HoverPreview.h"
#include "LogSafeText.h"
#include "Logger.h"
#include "MediaTimeText.h"
#include "OnScreenMessage.h"
#include "ScreenGrid.h"
#include "SetMemory.h"
#include "ShownChannels.h"
#include "TPlayerDisplay.h"
#include "UsableCores.h"
#include "VideoSet.h"
#include "WholeSeconds.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <algorithm>

namespace {

// A channel whose rate is not known is counted as a camera's.
constexpr double kUnknownRate_hz = 25.0;
// Stretches of activity this close are one, for the jumps.
constexpr double kJoin_s = 1.0;

void Log(const QString& text) {
    LogText(LogSafeText(text.toStdString()));
}

} // namespace

// The timeline and the scan are children of the window and can outlive this object. Each
// connection has this object as its context, so Qt cuts them when it is destroyed and no lambda
// runs on a dead pointer.
ActivityControls::ActivityControls(Parts parts)
    : Grid(parts.grid), Set(parts.set), Channels(parts.channels), Memory(parts.memory),
      Message(parts.message), Display(parts.display), Window(parts.window),
      Scan(new ActivityScan(parts.data_folder, &parts.window)),
      Regions(std::make_unique<CellRegions>(parts.cell_of, parts.video_of)),
      Preview(std::make_unique<HoverPreview>(parts.grid, parts.channels, parts.window)),
      SearchSensitivity(ActivityMap::kDefaultSensitivity) {
    Timeline = new ActivityTimeline(&Window);
    Timeline->setObjectName("ActivityTimeline");
    Timeline->hide();
    // Just above the strip's panel, across the window as the strip is.
    if (auto* layout = qobject_cast<QBoxLayout*>(Window.layout()))
        if (const int strip = layout->indexOf(Display.parentWidget()); strip >= 0)
            layout->insertWidget(strip, Timeline);
    connect(Timeline, &ActivityTimeline::Pressed, this, [this](int seconds) {
        // The bar's own path, under the bar's own condition.
        if (Grid.HasCells() && (Display.Type() == 0 || Display.Type() == 1))
            emit Display.OnMovePlayPos(&Display, seconds);
    });
    connect(Timeline, &ActivityTimeline::Hovered, this,
            [this](int seconds, Qt::KeyboardModifiers modifiers) {
                Hover(*Timeline, seconds, modifiers & Qt::ShiftModifier);
            });
    connect(Timeline, &ActivityTimeline::ExpandedChanged, this, &ActivityControls::Relayout);
    connect(Timeline, &ActivityTimeline::ColumnsChanged, this, &ActivityControls::RefreshLanes);
    // This signal brings no modifiers, unlike the timeline's, so Shift is read from the keyboard
    // state at the time of the hover.
    connect(&Display, &TPlayerDisplay::OnHoverPlayPos, this, [this](TPlayerDisplay*, int seconds) {
        Hover(Display, seconds, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    });
    Scan->setObjectName("ActivityScan");
    connect(Scan, &ActivityScan::Changed, this, &ActivityControls::ScanChanged);
    connect(Regions.get(), &CellRegions::Changed, this, &ActivityControls::RegionChanged);
    connect(&parts.offsets, &ChannelOffsets::Changed, this, &ActivityControls::Reshift);
}

// Defined here because the types held by the unique_ptr members are only declared in the header,
// and deleting them needs their full definitions.
ActivityControls::~ActivityControls() = default;

void ActivityControls::Bind(CommandRouter& router) {
    router.Bind(KeyAction::ActivityTimeline, [this](const auto&) { ShowTimeline(!WantTimeline); });
    router.Bind(KeyAction::NextActivity, [this](const auto&) { Jump(1, std::nullopt); });
    router.Bind(KeyAction::PreviousActivity, [this](const auto&) { Jump(-1, std::nullopt); });
    // The two in-cell commands pass the cell they were called on, while the plain ones above pass
    // none and so search all channels.
    router.Bind(KeyAction::NextActivityInCell, [this](const auto& call) { Jump(1, call.cell); });
    router.Bind(KeyAction::PreviousActivityInCell,
                [this](const auto& call) { Jump(-1, call.cell); });
    router.Bind(KeyAction::MoreSensitive,
                [this](const auto&) { SetSensitivity(SearchSensitivity + 1); });
    router.Bind(KeyAction::LessSensitive,
                [this](const auto&) { SetSensitivity(SearchSensitivity - 1); });
    router.Bind(KeyAction::ClearActivityRegion,
                [this](const auto& call) { ClearRegion(call.cell); });
}

void ActivityControls::Shown() {
    const std::vector<ShownChannel> shown = Channels.All();
    if (shown.empty())
        return;
    std::vector<std::string> files;
    std::vector<ActivityScan::Decoding> decoding;
    for (const ShownChannel& channel : shown) {
        files.push_back(channel.file);
        // The load is width times height times rate: a 1920 by 1080 channel of unknown rate counts
        // as 51,840,000 pixels a second, which ThreadsFor takes as one whole core.
        const VideoChannel& source = Set.Channels[channel.cell];
        const double rate_hz =
            channel.frame_rate_hz > 0.0 ? channel.frame_rate_hz : kUnknownRate_hz;
        decoding.push_back({double(source.Width) * source.Height * rate_hz});
    }
    Scan->Start(std::move(files), Memory.RememberedIdentity(),
                ActivityScan::ThreadsFor(static_cast<unsigned>(UsableCores::count()), decoding));
    // Has to come after Start, which makes a new map without these shifts; called earlier, it
    // would set them on the previous set's map.
    Reshift();
}

// The scan is stopped first, which also drops its waiting reports, so none of them can fill the
// lanes again after they are emptied here. The stopped scan still holds its map, so LanesDirty is
// cleared last to keep the next Tick from drawing from it.
void ActivityControls::Leaving() {
    Scan->Stop();
    Preview->Stop();
    Regions->Clear();
    Timeline->SetProgress(std::nullopt);
    Timeline->SetLanes({}, 255);
    LanesDirty = false;
}

void ActivityControls::Forget() {
    Scan->Forget();
}

void ActivityControls::SetRange(std::optional<std::pair<double, double>> range_s) {
    Timeline->SetRange(range_s);
}

void ActivityControls::Tick() {
    Timeline->SetDuration(WholeSeconds(Grid.GetDuration()));
    Timeline->SetPosition(Grid.HasCells() ? Grid.GetPlayPos() : 0.0);
    Timeline->SetMarks(Display.Marks());
    if (LanesDirty)
        RefreshLanes();
}

void ActivityControls::ScanChanged() {
    Timeline->SetProgress(Scan->Running() ? std::optional(Scan->Progress()) : std::nullopt);
    // While it runs the lanes follow at the window's pace; its end shows at once.
    LanesDirty = true;
    if (!Scan->Running())
        RefreshLanes();
}

// The shifts follow the order of Channels.All(), the order in which Shown listed the files, so
// entry 2 belongs to the map's channel 2. The duration is set before the lanes are rebuilt,
// because RefreshLanes stretches them over the timeline's scale.
void ActivityControls::Reshift() {
    if (!Scan->Map())
        return;
    std::vector<double> shifts;
    for (const ShownChannel& channel : Channels.All())
        shifts.push_back(channel.start_s);
    Scan->Map()->setShifts(std::move(shifts));
    Timeline->SetDuration(WholeSeconds(Grid.GetDuration()));
    RefreshLanes();
}

void ActivityControls::RefreshLanes() {
    LanesDirty = false;
    const std::shared_ptr<ActivityMap>& map = Scan->Map();
    if (!map || !Grid.HasCells()) {
        Timeline->SetLanes({}, 255);
        return;
    }
    const TimelineScale scale = Timeline->Scale();
    std::vector<ActivityTimeline::Lane> lanes;
    // The map is the last scan's and may not have as many channels as are on show now, so the
    // smaller count is used. With 4 channels in the map and 2 shown, two lanes are drawn.
    const std::size_t channels = std::min(map->channels(), Channels.Count());
    // The channel's index also serves as the cell number for its region. A negative column count
    // is raised to 0 before the cast, since -1 as a size_t would ask for an enormous lane.
    for (std::size_t channel = 0; channel < channels; ++channel)
        lanes.push_back(map->lane(channel, 0.0, scale.Duration(),
                                  static_cast<std::size_t>(std::max(0, scale.Columns())),
                                  Regions->Of(static_cast<unsigned>(channel))));
    Timeline->SetLanes(std::move(lanes), ActivityMap::thresholdOf(SearchSensitivity));
}

// A negative direction searches backwards and any other value, 0 included, forwards. Cells count
// from 0 here and from 1 in the messages, so cell 0 is announced as cell 1. The map is searched as
// far as it has been filled, so this works while the scan is still running.
void ActivityControls::Jump(int direction, std::optional<unsigned> cell) {
    const std::shared_ptr<ActivityMap>& map = Scan->Map();
    if (!Grid.HasCells() || !map)
        return;
    ActivityMap::Search search;
    search.sensitivity = SearchSensitivity;
    search.regions = Regions->All(Channels.Count());
    search.join_s = kJoin_s;
    const double now_s = Grid.GetPlayPos();
    const std::optional<std::size_t> channel =
        cell ? std::optional<std::size_t>(*cell) : std::nullopt;
    const std::optional<ActivityMap::Stretch> found =
        direction < 0 ? map->previous(now_s, search, channel) : map->next(now_s, search, channel);
    const QString where = cell ? QString(" in cell %1").arg(*cell + 1) : QString();
    if (!found) {
        QString text = direction < 0 ? "No activity before" : "No activity after";
        // Activity may still turn up in what has not been measured yet, so the message limits
        // itself to the present state.
        if (Scan->Running())
            text += " so far";
        Message.Show(text + where);
        return;
    }
    const QString when = MediaTimeText::Clock(found->start_s);
    Log(QString("Go to activity %1 in cell %2").arg(when).arg(found->channel + 1));
    Grid.SetPlayPos(found->start_s);
    Message.Show(QString("Activity in cell %1 \u2192 %2").arg(found->channel + 1).arg(when));
}

// The keys ask for one step more or less without checking the limits; at a limit the clamp keeps
// the value and the message repeats it. The map is not measured again: only the threshold given to
// the timeline changes, and the next jump searches with the new value.
void ActivityControls::SetSensitivity(int sensitivity) {
    SearchSensitivity =
        std::clamp(sensitivity, ActivityMap::kMinSensitivity, ActivityMap::kMaxSensitivity);
    Message.Show(QString("Activity sensitivity %1 of %2")
                     .arg(SearchSensitivity)
                     .arg(ActivityMap::kMaxSensitivity));
    RefreshLanes();
}

void ActivityControls::ShowTimeline(bool shown) {
    WantTimeline = shown;
    Timeline->setVisible(shown);
    Relayout();
    Message.Show(shown ? "Activity timeline shown" : "Activity timeline hidden");
}

void ActivityControls::Relayout() {
    // The grid's panel gave the timeline its room, or got it back: the cells follow at once.
    if (Window.layout())
        Window.layout()->activate();
    // Must follow activate(), which applies the pending layout now instead of on a later event;
    // rendering first would draw the cells at their old size.
    if (Grid.HasCells())
        Grid.Render();
}

// The lanes are refreshed even when no cells are left, which empties them, but then there is no
// cell to report on and no message is shown.
void ActivityControls::RegionChanged(unsigned cell) {
    RefreshLanes();
    if (!Grid.HasCells())
        return;
    Message.Show(Regions->Of(cell)
                     ? QString("Activity searched in the region drawn on cell %1").arg(cell + 1)
                     : QString("Activity searched in all of cell %1").arg(cell + 1));
}

// Reports only the case where there was nothing to clear; the message for a changed region is left
// to RegionChanged.
void ActivityControls::ClearRegion(unsigned cell) {
    if (!Regions->Of(cell)) {
        Message.Show(QString("No activity region on cell %1").arg(cell + 1));
        return;
    }
    Regions->Set(cell, std::nullopt);
}

void ActivityControls::Hover(const QWidget& source, int seconds, bool every_cell) {
    // A second below 0 means the pointer has left, and -1 is passed on to end the preview.
    if (!Grid.HasCells() || seconds < 0) {
        Preview->Hover(-1, {}, false);
        return;
    }
    // The second is turned back into a horizontal position with the width of the widget under the
    // pointer, as the strip and the timeline may differ in width. Without a position the left edge
    // is used.
    const TimelineScale scale(source.width(), WholeSeconds(Grid.GetDuration()));
    const int x = static_cast<int>(scale.XOf(seconds).value_or(0.0));
    // Above the timeline when it is shown, else above the strip.
    const QWidget* top = Timeline->isVisible() ? static_cast<const QWidget*>(Timeline) : &Display;
    // The two coordinates come from different widgets: x from the one hovered, y from the topmost
    // one. Hovering the strip while the timeline is shown therefore puts the preview 2 pixels
    // above the timeline, not over it.
    const QPoint anchor(source.mapTo(&Window, QPoint(x, 0)).x(),
                        top->mapTo(&Window, QPoint()).y() - 2);
    Preview->Hover(seconds, anchor, every_cell);
}
