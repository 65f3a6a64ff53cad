// What the store tells a step about its pictures, so that no step waits for a picture nothing
// will bring: pictures made for another size cover nothing, only a job's own pictures ahead of
// the stepping position hold it back, and a step its job has decoded past without a picture of
// its own gets the one before.
#include "PictureStore.h"

#include <gtest/gtest.h>

namespace {

VideoPicturePtr picture(double position_s) {
    auto p = std::make_shared<VideoPicture>();
    p->image = QImage(64, 32, QImage::Format_RGB32);
    p->position_s = position_s;
    return p;
}

// Frames of 0.04 s, each ending where the next starts.
void putFrames(PictureStore& store, int first, int last) {
    for (int frame = first; frame <= last; ++frame) {
        if (frame > first)
            store.endAt((frame - 1) * 0.04, frame * 0.04);
        store.put(picture(frame * 0.04), frame * 0.04, 1, 1);
    }
}

} // namespace

TEST(PictureStoreSteps, PicturesOfAnotherSizeCoverNothing) {
    PictureStore store;
    putFrames(store, 0, 10);
    EXPECT_TRUE(store.coverage(0.2, 1).covered);
    EXPECT_FALSE(store.coverage(0.2, 2).covered)
        << "a step made for the new size finds none of them: a job must bring its picture";
}

TEST(PictureStoreSteps, OnlyPicturesUpToWhereAJobHasGotCountAhead) {
    PictureStore store;
    putFrames(store, 50, 80);
    ASSERT_FALSE(store.findOrWait(1.0, 1, 3, 1)) << "frame 25, before the run";
    EXPECT_EQ(store.aheadOfFocus(0.96), 0u) << "a job decoding towards the step";
    EXPECT_EQ(store.aheadOfFocus(2.0), 1u) << "frames 50 (at 2.0 s) only";
    EXPECT_EQ(store.aheadOfFocus(3.2), 31u);
}

TEST(PictureStoreSteps, AStepDecodedPastWithoutItsPictureGetsTheOneBefore) {
    PictureStore store;
    putFrames(store, 10, 20);
    // Frames 21 and 22 could not be decoded; frame 23 is the next.
    store.endAt(0.8, 0.84);
    constexpr int kJob = 2;
    ASSERT_FALSE(store.findOrWait(0.88, 1, 4, kJob));
    EXPECT_FALSE(store.passed(kJob, 0.4, 0.88)) << "not decoded past yet";
    EXPECT_FALSE(store.passed(kJob, 0.9, 0.92))
        << "a job from after the step brings nothing before it";
    EXPECT_FALSE(store.passed(kJob - 1, 0.4, 0.92))
        << "a job replaced by the step's own (still storing a frame it had decoded) serves nothing";
    const auto served = store.passed(kJob, 0.4, 0.92);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->request.serial, 4);
    EXPECT_NEAR(served->found.position_s, 0.8, 1e-9);
    EXPECT_FALSE(store.passed(kJob, 0.4, 0.96)) << "served once";

    ASSERT_FALSE(store.findOrWait(0.2, 1, 5, kJob)) << "before the run";
    EXPECT_FALSE(store.passed(kJob, 0.1, 0.5)) << "nothing kept from the job's start to the step";
}
