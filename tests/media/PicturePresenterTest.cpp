// The presenting side on its own, stepped by hand: late pictures are skipped, a held timeline
// waits, pictures reach the sink when the pass publishes, and the last picture of a seek is
// reported once it has been shown.
#include "PicturePresenter.h"

#include "ManualClock.h"
#include "PictureBudget.h"
#include "RecordingSink.h"

#include <gtest/gtest.h>

namespace {

constexpr double kFrameSeconds = 0.04;

VideoPicturePtr pictureAt(double position_s) {
    auto picture = std::make_shared<VideoPicture>();
    picture->image = QImage(8, 8, QImage::Format_RGB32);
    picture->position_s = position_s;
    return picture;
}

FrameQueue::Entry entryAt(double position_s, int serial, bool immediate);

// A presenter over a queue of pictures of seek 0, every frame time from 0, on a timeline that
// runs from 0 at the clock's start.
struct Presenting {
    explicit Presenting(int pictures) {
        for (int i = 0; i < pictures; ++i)
            frames.push(entryAt(i * kFrameSeconds, 0, false));
        presenter.setVideoSink(&sink);
        timeline.run(start);
    }
    ~Presenting() { presenter.setVideoSink(nullptr); }

    MasterClock::TimePoint at(double seconds) const { return MasterClock::after(start, seconds); }
    // One pass of the presenter thread over this player alone.
    std::optional<MasterClock::TimePoint> present(MasterClock::TimePoint now) {
        const auto due = presenter.presentDue(now);
        presenter.publishChosen();
        return due;
    }

    const MasterClock::TimePoint start = MasterClock::now();
    ManualClock clock{start};
    FrameQueue frames{PictureBudget::kPicturesAhead};
    PlaybackControls controls{false};
    Timeline timeline;
    PlaybackCounters counters;
    RecordingSink sink;
    PicturePresenter presenter{
        frames,
        controls,
        timeline,
        clock,
        counters,
        nullptr,
        PicturePresenter::Requests{
            .convert_again = [](int, double) {},
            .decode_again = [](double, int) {},
            .wake = [] {},
            .position_shown = [this](int serial) { shown_serials.push_back(serial); }}};
    std::vector<int> shown_serials; // as reported through position_shown
};

FrameQueue::Entry entryAt(double position_s, int serial, bool immediate) {
    FrameQueue::Entry entry;
    entry.picture = pictureAt(position_s);
    entry.position_s = position_s;
    entry.serial = serial;
    entry.immediate = immediate;
    return entry;
}

} // namespace

TEST(PicturePresenter, PlayerThatFellBehindSkipsToTheLatestDuePicture) {
    Presenting p(10);
    // The presenter comes round late: the pictures up to 0.28 s are all due at once.
    const auto next = p.present(p.at(0.281));
    EXPECT_EQ(p.sink.pictures(), 1) << "only the latest due picture is shown";
    EXPECT_DOUBLE_EQ(p.sink.position_s(), 0.28);
    EXPECT_EQ(p.counters.video_frames_dropped.load(), 7);
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, p.timeline.dueTime(0.32)) << "and it comes back for the next one";

    // On time from there on: one picture per pass.
    p.present(p.at(0.32));
    EXPECT_EQ(p.sink.pictures(), 2);
    EXPECT_DOUBLE_EQ(p.sink.position_s(), 0.32);
    EXPECT_EQ(p.counters.video_frames_dropped.load(), 7);
}

TEST(PicturePresenter, HeldTimelineShowsOnlyWhatLiesAtOrBeforeIt) {
    Presenting p(4);
    p.timeline.hold(p.at(0.05));
    EXPECT_EQ(p.present(p.at(3.0)), std::nullopt) << "nothing to wake for";
    EXPECT_DOUBLE_EQ(p.sink.position_s(), 0.04);
    p.present(p.at(4.0));
    EXPECT_DOUBLE_EQ(p.sink.position_s(), 0.04) << "time passing does not move a held timeline";
}

// The end of the media is reported from this: never while the sink still waits for the picture.
TEST(PicturePresenter, LastPictureOfASeekIsReportedOnceItHasReachedTheSink) {
    Presenting p(3);
    p.controls.videoDrained(0);
    p.present(p.at(0.01));
    EXPECT_FALSE(p.controls.readerView().last_picture_shown) << "two pictures are still to come";
    p.presenter.presentDue(p.at(0.081));
    EXPECT_FALSE(p.controls.readerView().last_picture_shown) << "chosen, not yet published";
    p.presenter.publishChosen();
    EXPECT_DOUBLE_EQ(p.sink.position_s(), 0.08);
    EXPECT_TRUE(p.controls.readerView().last_picture_shown);
}

TEST(PicturePresenter, ASeeksPictureIsReportedShownOnceItHasReachedTheSink) {
    Presenting p(0);
    const int serial = *p.controls.startSeek(1.0, std::nullopt);
    p.frames.push(entryAt(1.0, serial, true));
    p.frames.push(entryAt(1.04, serial, false));
    EXPECT_TRUE(p.shown_serials.empty());
    p.present(p.at(0.01));
    EXPECT_DOUBLE_EQ(p.sink.position_s(), 1.0);
    EXPECT_EQ(p.shown_serials, std::vector<int>{serial});
    p.present(p.at(1.05));
    EXPECT_DOUBLE_EQ(p.sink.position_s(), 1.04);
    EXPECT_EQ(p.shown_serials, std::vector<int>{serial}) << "once per seek";

    // A seek whose input ends without a picture: nothing will come, which is reported too.
    const int empty = *p.controls.startSeek(99.0, std::nullopt);
    p.present(p.at(1.1));
    EXPECT_EQ(p.shown_serials, std::vector<int>{serial});
    p.controls.videoDrained(empty);
    p.present(p.at(1.2));
    EXPECT_EQ(p.shown_serials, (std::vector<int>{serial, empty}));
}

// The picture a pass chooses reaches the sink only when the pass publishes what every player
// chose, so a repaint never finds the cells of a grid halfway through a change of pictures.
TEST(PicturePresenter, AChosenPictureReachesTheSinkOnlyWhenThePassPublishes) {
    Presenting p(3);
    p.presenter.presentDue(p.at(0.041));
    EXPECT_EQ(p.sink.pictures(), 0);
    p.presenter.publishChosen();
    EXPECT_EQ(p.sink.pictures(), 1);
    EXPECT_DOUBLE_EQ(p.sink.position_s(), 0.04);
    p.presenter.publishChosen();
    EXPECT_EQ(p.sink.pictures(), 1) << "published once";
}
