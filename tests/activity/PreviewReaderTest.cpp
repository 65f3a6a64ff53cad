/*
 * Asks for pictures at given times from a recording whose frames show their own number, so a test
 * can tell exactly which frame it got. PreviewReader is tried directly first, for exact pictures,
 * key frames, scaling, its cache and a missing file. PreviewWorker is then asked by numbered
 * request and answers through a callback, whose pictures Deliveries gathers under a lock while the
 * test waits. A newer request may replace an older one, so the tests wait for the last they made.
 */
#include "PreviewReader.h"

#include "PreviewWorker.h"
#include "WmvFixture.h"

#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

namespace {

// Ten frames a second for 20 s make frames 0 to 199, with a key frame at each twentieth, or every
// 2 s. The frame numbers expected below follow from these.
constexpr int kFps = 10;
constexpr int kKeyInterval = 20;
constexpr double kLength_s = 20.0;

class PreviewReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture::WmvSpec spec;
        spec.width = 352;
        spec.height = 288;
        spec.fps = kFps;
        spec.duration_s = kLength_s;
        spec.keyframe_interval_frames = kKeyInterval;
        spec.audio = false;
        path_ = dir_.filePath("counted.wmv").toStdString();
        ASSERT_EQ(fixture::writeWmv(path_, spec), "");
    }
    // The frame number the picture shows.
    static int shown(const PreviewReader::Picture& picture) {
        // A pixel takes four bytes, so a row is width * 4 bytes long and the same component of the
        // next pixel is four bytes on. The picture must not be null.
        return fixture::frameIndexAt(reinterpret_cast<const std::uint8_t*>(picture->pixels.data()),
                                     picture->width * 4, 4, picture->width, picture->height);
    }

    QTemporaryDir dir_;
    std::string path_;
};

TEST_F(PreviewReaderTest, TheExactPictureIsTheOneWhoseSpanHoldsTheTime) {
    PreviewReader reader({});
    ASSERT_EQ(reader.open(path_), "");
    // Forward, back across key frames, just ahead, on a picture's first instant and its last.
    const double times_s[] = {0.0,  0.05, 0.1,   0.99, 1.0,  3.33,  1.95, 2.0,   2.05, 7.99,
                              12.0, 12.1, 12.15, 5.0,  19.0, 19.95, 0.45, 14.04, 13.96};
    for (const double t_s : times_s) {
        SCOPED_TRACE(t_s);
        const auto picture = reader.exact(t_s);
        ASSERT_TRUE(picture);
        // The small addend keeps a product that rounding left just under a whole number from
        // falling to the frame before. A span holds its start but not its end: 2.0 s is frame 20,
        // and 1.95 s is frame 19.
        EXPECT_EQ(shown(picture), static_cast<int>(std::floor(t_s * kFps + 1e-9)));
        EXPECT_LE(picture->time_s, t_s);
        EXPECT_GT(picture->end_s, t_s);
        EXPECT_NEAR(picture->end_s - picture->time_s, 1.0 / kFps, 1e-3);
    }
}

TEST_F(PreviewReaderTest, TheKeyFramePictureIsTheKeyFrameAtOrBeforeTheTime) {
    PreviewReader reader({});
    ASSERT_EQ(reader.open(path_), "");
    for (const double t_s : {0.0, 1.0, 1.99, 2.0, 2.5, 13.7, 6.1, 19.9}) {
        SCOPED_TRACE(t_s);
        const auto picture = reader.keyFrame(t_s);
        ASSERT_TRUE(picture);
        const int frame = static_cast<int>(std::floor(t_s * kFps + 1e-9));
        // The integer division drops the remainder: 13.7 s is frame 137, 137 / 20 is 6, and 6 * 20
        // gives key frame 120.
        EXPECT_EQ(shown(picture), frame / kKeyInterval * kKeyInterval);
        EXPECT_TRUE(picture->key_frame);
        EXPECT_LE(picture->time_s, t_s);
    }
}

TEST_F(PreviewReaderTest, PicturesFitTheBoxInTheRecordingsShape) {
    PreviewReader::Options options;
    options.max_width_px = 120;
    options.max_height_px = 120;
    PreviewReader reader(options);
    ASSERT_EQ(reader.open(path_), "");
    const auto picture = reader.exact(3.0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 120);
    // Width is the tighter limit: 288 * 120 / 352 is about 98.2, kept as 98 rows.
    EXPECT_EQ(picture->height, 98);
    EXPECT_EQ(picture->pixels.size(), std::size_t(120 * 98));
}

TEST_F(PreviewReaderTest, TheCacheAnswersAgainAndStaysWithinItsBounds) {
    PreviewReader::Options options;
    options.cache_pictures = 8;
    PreviewReader reader(options);
    ASSERT_EQ(reader.open(path_), "");
    const auto first = reader.exact(4.25);
    // Pictures are compared by identity here. 4.25 and 4.2 s both lie in frame 42, and 4.25 and
    // 5.9 s share key frame 40, so each pair must give the same object.
    EXPECT_EQ(reader.exact(4.25), first);
    EXPECT_EQ(reader.exact(4.2), first);
    const auto key = reader.keyFrame(4.25);
    EXPECT_EQ(reader.keyFrame(5.9), key);
    // Steps of 0.31 s reach 60 different frames and pass over frame 42 (4.03 s is frame 40, 4.34 s
    // is 43), so the first picture is pushed out of a cache of eight.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(reader.exact(i * 0.31));
    EXPECT_LE(reader.cache().size(), 8u);
    EXPECT_LE(reader.cache().bytes(), options.cache_bytes);
    // The first picture, long let go, is decoded again, the same.
    const auto again = reader.exact(4.25);
    // first still holds the old picture, so the new one cannot have been given its address.
    EXPECT_NE(again, first);
    EXPECT_EQ(again->pixels, first->pixels);
}

TEST_F(PreviewReaderTest, AFileThatCannotBeReadSaysWhy) {
    PreviewReader reader({});
    EXPECT_NE(reader.open(dir_.filePath("missing.wmv").toStdString()), "");
    EXPECT_FALSE(reader.exact(1.0));
    EXPECT_FALSE(reader.keyFrame(1.0));
}

// What a worker delivered, in order, and waiting for a delivery.
class Deliveries {
public:
    void add(std::uint64_t request, PreviewReader::Picture picture) {
        std::lock_guard lock(mutex_);
        got_.push_back({request, std::move(picture)});
        changed_.notify_all();
    }
    // Waits until count deliveries of request have come; all delivered so far.
    std::vector<std::pair<std::uint64_t, PreviewReader::Picture>> waitFor(std::uint64_t request,
                                                                          std::size_t count) {
        std::unique_lock lock(mutex_);
        // Far longer than any answer takes: a worker that never answers fails, not hangs.
        changed_.wait_for(lock, std::chrono::seconds(120), [&] {
            return std::count_if(got_.begin(), got_.end(), [&](const auto& d) {
                       return d.first == request;
                   }) >= static_cast<std::ptrdiff_t>(count);
        });
        return got_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::uint64_t, PreviewReader::Picture>> got_;
};

TEST_F(PreviewReaderTest, AWorkerAnswersWithTheKeyFrameAndThenTheExactPicture) {
    // Declared before the worker and so destroyed after it, as the worker's callback refers to it.
    Deliveries deliveries;
    PreviewWorker worker(path_, {}, [&](std::uint64_t r, PreviewReader::Picture p) {
        deliveries.add(r, std::move(p));
    });
    const std::uint64_t asked = worker.request(7.35, true);
    const auto got = deliveries.waitFor(asked, 2);
    ASSERT_EQ(got.size(), 2u);
    ASSERT_TRUE(got[0].second && got[1].second);
    EXPECT_TRUE(got[0].second->key_frame);
    EXPECT_EQ(shown(got[0].second), 60);
    EXPECT_EQ(shown(got[1].second), 73);
    // The key frame only, when only that is asked for.
    const std::uint64_t key_only = worker.request(12.5, false);
    // At once, so that the first may not have begun.
    const std::uint64_t then = worker.request(12.5, true);
    const auto after = deliveries.waitFor(then, 2);
    // Replaced before it began, or answered with its key frame alone.
    std::size_t key_only_answers = 0;
    // The list also holds the two pictures of the earlier request, so answers are told apart by
    // their request number.
    for (const auto& [request, picture] : after)
        if (request == key_only) {
            ++key_only_answers;
            ASSERT_TRUE(picture);
            EXPECT_TRUE(picture->key_frame);
            EXPECT_EQ(shown(picture), 120);
        }
    EXPECT_LE(key_only_answers, 1u);
    EXPECT_EQ(shown(after.back().second), 125);
}

TEST_F(PreviewReaderTest, AWorkerAnswersTheLatestRequestAndOnlyWithItsOwnPictures) {
    Deliveries deliveries;
    PreviewWorker worker(path_, {}, [&](std::uint64_t r, PreviewReader::Picture p) {
        deliveries.add(r, std::move(p));
    });
    std::map<std::uint64_t, double> asked;
    std::uint64_t last = 0;
    for (int i = 0; i < 50; ++i) {
        // Jumps forward and back but stays below 19.5 s, inside the recording. The last, 49 * 3.7
        // = 181.3, comes out at 5.8 s, which is frame 58.
        const double t_s = std::fmod(i * 3.7, kLength_s - 0.5);
        last = worker.request(t_s, true);
        asked[last] = t_s;
    }
    const auto got = deliveries.waitFor(last, 2);
    std::uint64_t previous = 0;
    for (const auto& [request, picture] : got) {
        // Requests may go unanswered, but once a newer one has its answer no older one may follow.
        EXPECT_GE(request, previous);
        previous = request;
        ASSERT_TRUE(picture);
        EXPECT_LE(picture->time_s, asked.at(request) + 1e-9);
    }
    EXPECT_EQ(shown(got.back().second), static_cast<int>(std::floor(asked.at(last) * kFps + 1e-9)));
}

TEST_F(PreviewReaderTest, AWorkerOfAFileThatCannotBeReadAnswersWithNoPicture) {
    Deliveries deliveries;
    PreviewWorker worker(
        dir_.filePath("missing.wmv").toStdString(), {},
        [&](std::uint64_t r, PreviewReader::Picture p) { deliveries.add(r, std::move(p)); });
    const auto got = deliveries.waitFor(worker.request(1.0, true), 1);
    // One empty answer is expected although the exact picture was asked for too; a caller is told
    // and not left waiting.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].second);
}

} // namespace
