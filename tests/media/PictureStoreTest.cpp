// The store of pictures kept for stepping: finding the picture that covers an instant, serving
// the step that waits for one, the runs without gaps it reports, and what goes when it is full.
#include "PictureStore.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>

namespace {

VideoPicturePtr picture(double position_s, int width = 64) {
    auto p = std::make_shared<VideoPicture>();
    p->image = QImage(width, 32, QImage::Format_RGB32);
    p->position_s = position_s;
    return p;
}

// Pictures of 0.04 s from `first` to `last` frames, each ending where the next starts.
void putRun(PictureStore& store, int first, int last, std::uint64_t version = 1) {
    for (int frame = first; frame <= last; ++frame) {
        // A picture's end is given only once the next one comes, so the run's last picture stays
        // without one: frames 0 to 3 leave the picture at 0.12 s open.
        if (frame > first)
            store.endAt((frame - 1) * 0.04, frame * 0.04);
        store.put(picture(frame * 0.04), frame * 0.04, version, 1);
    }
}

} // namespace

// However small the pictures, the store keeps no more of them than stepping needs; however large,
// no more than its share of the budget.
TEST(PictureStore, NeverHoldsMoreThanItsBound) {
    struct Case {
        int width;
        std::size_t bound_bytes;
    };
    const Case cases[] = {
        {16, PictureStore::kMaxPictures * 16 * 32 * 4},
        {64, PictureStore::kMaxPictures * 64 * 32 * 4},
        {40000, PictureStore::kBudgetBytesPerStore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        PictureStore store;
        store.findOrWait(0.0, 1, 1, 1);
        std::size_t most = 0;
        for (int frame = 0; frame < 2000; ++frame) {
            if (frame > 0)
                store.endAt((frame - 1) * 0.04, frame * 0.04);
            store.put(picture(frame * 0.04, c.width), frame * 0.04, 1, 1);
            most = std::max(most, store.bytes());
        }
        EXPECT_LE(most, c.bound_bytes);
        EXPECT_LE(store.capacity(), PictureStore::kMaxPictures);
        EXPECT_TRUE(store.coverage(0.0, 1).covered) << "the stepping position's picture went";
        store.clear(2);
        EXPECT_EQ(store.bytes(), 0u);
    }
}

TEST(PictureStore, FindsThePictureThatCoversAnInstantAndReportsItsRun) {
    PictureStore store;
    putRun(store, 10, 20);
    putRun(store, 30, 35);
    const auto found = store.findOrWait(0.5, 1, 7, 1);
    ASSERT_TRUE(found);
    EXPECT_NEAR(found->position_s, 0.48, 1e-9);
    const stepping::Coverage run = store.coverage(0.5, 1);
    EXPECT_TRUE(run.covered);
    EXPECT_NEAR(run.window_start_s, 0.4, 1e-9);
    EXPECT_NEAR(run.window_end_s, 0.8, 1e-9) << "the last picture's end is not known yet";
    EXPECT_EQ(run.before, 2u);
    EXPECT_EQ(run.after, 8u);
    EXPECT_FALSE(store.coverage(1.0, 1).covered) << "the gap between the runs";
    EXPECT_FALSE(store.findOrWait(0.5, 2, 8, 1)) << "made for another size";
}

TEST(PictureStore, AWaitingStepIsServedOnceItsPictureIsKnownToCoverIt) {
    PictureStore store;
    putRun(store, 0, 3);
    ASSERT_FALSE(store.findOrWait(0.21, 1, 5, 1)) << "frame 5 is not there yet";
    EXPECT_FALSE(store.findOrWait(0.21, 1, 6, 1)) << "a newer step replaces the one waiting";
    const auto by_end = store.endAt(0.12, 0.16);
    EXPECT_FALSE(by_end);
    const auto served = store.put(picture(0.2), 0.2, 1, 1);
    ASSERT_FALSE(served) << "frame 5's end is not known: another rate's instant may lie after it";
    const auto ended = store.endAt(0.2, 0.24);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->request.serial, 6);
    EXPECT_NEAR(ended->found.position_s, 0.2, 1e-9);
    EXPECT_FALSE(store.endAt(0.2, 0.24)) << "served once";
}

TEST(PictureStore, WhenFullThePicturesFarthestFromTheSteppingPositionGo) {
    PictureStore store;
    const std::size_t capacity =
        std::min(PictureStore::kMaxPictures, PictureStore::kBudgetBytesPerStore / (64 * 32 * 4));
    const int frames = static_cast<int>(capacity) + 100;
    store.findOrWait(frames * 0.04, 1, 1, 1); // stepping near the end
    putRun(store, 0, frames - 1);
    EXPECT_LE(store.bytes(), PictureStore::kBudgetBytesPerStore);
    EXPECT_LE(store.bytes(), capacity * 64 * 32 * 4);
    EXPECT_FALSE(store.coverage(0.0, 1).covered) << "the start, farthest away, went first";
    EXPECT_TRUE(store.coverage((frames - 2) * 0.04, 1).covered);
    EXPECT_EQ(store.capacity(), capacity);
    store.clear(2);
    EXPECT_EQ(store.bytes(), 0u);
    store.put(picture(0.0), 0.0, 1, 1);
    EXPECT_EQ(store.bytes(), 0u) << "a job from before the clear stores nothing";
    store.put(picture(0.0), 0.0, 1, 2);
    EXPECT_GT(store.bytes(), 0u);
}

// A job storing ahead, paced by the store as a held step key moves on: once full, the pictures
// behind the stepping position go, and half the store's worth stays ahead, rather than the
// newest going as soon as it is stored and the job decoding on to the end.
TEST(PictureStore, WhenFullAJobStoringAheadKeepsHalfTheStoresWorthAhead) {
    PictureStore store;
    constexpr int kWidth = 1024;
    const int capacity = static_cast<int>(std::min<std::size_t>(
        PictureStore::kBudgetBytesPerStore / (kWidth * 32 * 4), PictureStore::kMaxPictures));
    const int half = capacity / 2;
    // Frames of a sixteenth of a second, exact in binary: the ends lie exactly as far.
    const auto at = [](int frame) { return frame / 16.0; };
    int stored = -1; // the job's latest frame
    for (int step = 0; step < capacity; ++step) {
        store.findOrWait(at(step), 1, step + 1, 1);
        for (int frame = 0; frame < capacity && store.aheadOfFocus(at(stored)) < half; ++frame) {
            ++stored;
            if (stored > 0)
                store.endAt(at(stored - 1), at(stored));
            store.put(picture(at(stored), kWidth), at(stored), 1, 1);
        }
        ASSERT_EQ(store.aheadOfFocus(at(stored)), static_cast<std::size_t>(half))
            << "step " << step << ", stored up to frame " << stored;
    }
    EXPECT_LE(store.bytes(), PictureStore::kBudgetBytesPerStore);
}
