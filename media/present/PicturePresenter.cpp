#include "PicturePresenter.h"

#include "DecodeLoad.h"
#include "VideoSink.h"

namespace {

// Pictures falling due this soon are shown in the pass at hand: players running in step then
// share the presenter's wake-ups instead of each waking it a few microseconds apart.
constexpr double kPresentEarlySeconds = 0.004;

} // namespace

PicturePresenter::PicturePresenter(FrameQueue& frames, PlaybackControls& controls,
                                   const Timeline& timeline, const MasterClock::Source& clock,
                                   PlaybackCounters& counters, const DecodeLoad* load,
                                   Requests requests)
    : frames_(frames), controls_(controls), timeline_(timeline), clock_(clock), counters_(counters),
      load_(load), requests_(std::move(requests)) {}

PicturePresenter::~PicturePresenter() {
    setVideoSink(nullptr);
}

void PicturePresenter::setVideoSink(VideoSink* sink) {
    {
        std::lock_guard lock(sink_mutex_);
        if (sink_ == sink)
            return;
        if (sink_)
            sink_->setSizeListener(nullptr);
        sink_ = sink;
        {
            std::lock_guard on_show_lock(on_show_mutex_);
            on_show_.reset();
        }
        if (sink_)
            sink_->setSizeListener([this] {
                sink_version_.fetch_add(1);
                requests_.wake();
            });
    }
    // A new sink gets the picture on show straight away.
    sink_version_.fetch_add(1);
    requests_.wake();
}

std::optional<QSize> PicturePresenter::displaySize(std::uint64_t& version) const {
    // The version first: a size read after it is at least as new, so a picture can only be
    // marked older than it is (and converted once more), never newer.
    version = sink_version_.load();
    std::lock_guard lock(sink_mutex_);
    if (!sink_)
        return std::nullopt;
    return sink_->displaySize();
}

void PicturePresenter::replaceShown(VideoPicturePtr picture, int serial, double position_s,
                                    std::uint64_t version) {
    {
        std::lock_guard lock(replacement_mutex_);
        replacement_ = Replacement{std::move(picture), serial, position_s, version};
    }
    requests_.wake();
}

std::optional<PicturePresenter::OnShow> PicturePresenter::onShow() const {
    std::lock_guard lock(on_show_mutex_);
    return on_show_;
}

MasterClock::TimePoint PicturePresenter::lastShown() const {
    return MasterClock::TimePoint(
        MasterClock::Clock::duration(last_shown_time_.load(std::memory_order_relaxed)));
}

timing::HeadDue PicturePresenter::dueOf(const FrameQueue::Head& head, MasterClock::TimePoint now,
                                        MasterClock::TimePoint soon) const {
    const auto due_at = timeline_.dueTime(head.position_s);
    const double held_s = due_at ? 0.0 : timeline_.position_s(now);
    return timing::headDue(head.immediate, head.position_s, due_at, held_s, soon);
}

bool PicturePresenter::passedOverForLoad(const FrameQueue::Head& head) const {
    if (!load_ || head.immediate)
        return false;
    const auto due_at = timeline_.dueTime(head.position_s);
    if (!due_at)
        return false;
    const DecodeLoad::Reduction reduction = load_->at(*due_at);
    if (reduction.key_frames_only)
        return !head.key;
    const double pictures_per_s = reduction.pictures_per_s;
    return pictures_per_s > 0.0 &&
           !timing::keptAtSpeed(head.position_s + controls_.gridStart(), frame_duration_s_.load(),
                                timeline_.rate(), pictures_per_s);
}

void PicturePresenter::takeReplacement(int serial) {
    std::optional<Replacement> replacement;
    {
        std::lock_guard lock(replacement_mutex_);
        replacement.swap(replacement_);
    }
    if (!replacement || replacement->serial != serial || shown_serial_ != serial ||
        shown_s_ != replacement->position_s)
        return;
    shown_sink_version_ = replacement->version;
    choose(std::move(replacement->picture), serial, shown_reduced_);
}

void PicturePresenter::rateFollowed(double rate) {
    followed_rate_.store(rate);
    requests_.wake();
}

std::optional<MasterClock::TimePoint> PicturePresenter::presentDue(MasterClock::TimePoint now) {
    // The video thread wakes the presenter once it has followed.
    if (timeline_.rate() != followed_rate_.load())
        return std::nullopt;
    int serial = controls_.currentSerial();
    takeReplacement(serial);
    const auto soon = MasterClock::after(now, kPresentEarlySeconds);
    std::optional<MasterClock::TimePoint> due;
    while (const auto head = frames_.peek(0)) {
        if (head->serial != serial) {
            // Either a seek came after this pass began and the entry is its first, or the entry
            // was decoded before a newer seek.
            serial = controls_.currentSerial();
            if (head->serial != serial)
                frames_.popIf(*head);
            continue;
        }
        const timing::HeadDue head_due = dueOf(*head, now, soon);
        if (head_due.when != timing::HeadDue::When::Now) {
            if (head_due.when == timing::HeadDue::When::Later)
                due = head_due.at;
            break;
        }
        if (passedOverForLoad(*head)) {
            if (frames_.popIf(*head))
                PlaybackCounters::count(counters_.video_frames_dropped);
            continue;
        }
        const auto next = frames_.peek(1);
        if (next && timing::skipToCatchUp(head->immediate, next->serial == serial,
                                          dueOf(*next, now, soon))) {
            if (frames_.popIf(*head))
                PlaybackCounters::count(counters_.video_frames_dropped);
            continue;
        }
        auto entry = frames_.popIf(*head);
        if (!entry)
            continue; // the queue changed under us: look again
        shown_s_ = entry->position_s;
        shown_serial_ = serial;
        shown_seek_picture_ = entry->immediate;
        shown_reduced_ = entry->reduced;
        shown_sink_version_ = entry->sink_version;
        choose(std::move(entry->picture), serial, shown_reduced_);
        if (shown_seek_picture_)
            chosen_shows_seek_ = serial;
    }
    // Drained first, then the queue: every picture of the seek was queued before it drained.
    if (controls_.videoDrainedFor(serial)) {
        const auto head = frames_.peek(0);
        if (!head || head->serial != serial) {
            chosen_ends_seek_ = serial;
            chosen_shows_seek_ = serial;
        }
    }
    // A picture held on screen that was made for another sink or size is converted again: a
    // seek's picture from its frame, which the video thread keeps, any other decoded again.
    // While running, the next pictures bring the new size anyway; while a seek is on its way,
    // its picture does.
    if (shown_s_ && shown_serial_ == serial && !timeline_.running() &&
        shown_sink_version_ != sink_version_.load()) {
        shown_sink_version_ = sink_version_.load(); // one request, whatever comes meanwhile
        if (shown_seek_picture_)
            requests_.convert_again(serial, *shown_s_);
        else
            requests_.decode_again(*shown_s_, serial);
    }
    return due;
}

void PicturePresenter::choose(VideoPicturePtr picture, int serial, bool reduced) {
    if (!picture)
        return;
    chosen_ = std::move(picture);
    chosen_serial_ = serial;
    chosen_reduced_ = reduced;
}

void PicturePresenter::publishChosen() {
    if (chosen_)
        publish(std::move(chosen_), chosen_serial_, chosen_reduced_);
    chosen_.reset();
    // Told once the sink has the last picture: the end reported after this is never ahead of it.
    if (chosen_ends_seek_)
        controls_.lastPictureShown(*chosen_ends_seek_);
    chosen_ends_seek_.reset();
    if (chosen_shows_seek_ && *chosen_shows_seek_ != position_shown_serial_) {
        position_shown_serial_ = *chosen_shows_seek_;
        requests_.position_shown(position_shown_serial_);
    }
    chosen_shows_seek_.reset();
}

void PicturePresenter::publish(VideoPicturePtr picture, int serial, bool reduced) {
    if (!picture)
        return;
    std::lock_guard lock(sink_mutex_);
    if (!sink_ || controls_.stale(serial))
        return;
    {
        std::lock_guard on_show_lock(on_show_mutex_);
        on_show_ = OnShow{picture->position_s, serial, reduced};
    }
    sink_->presentPicture(std::move(picture));
    PlaybackCounters::count(counters_.pictures_presented);
    last_shown_time_.store(clock_.now().time_since_epoch().count(), std::memory_order_relaxed);
}
