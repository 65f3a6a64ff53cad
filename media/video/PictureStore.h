// The converted pictures of the stretch a user steps through, so that a step back shows its
// picture at once instead of decoding again from the key frame; and the one step whose picture is
// still being decoded, handed back once it is stored. Pictures are kept for one display size,
// within a memory budget shared by every store of the process (kTotalBudgetBytes, at most
// kBudgetBytesPerStore each) and at most kMaxPictures, what stepping needs around its position
// whatever the pictures' size; those farthest from the stepping position go first. Thread-safe;
// its lock is a leaf.
#pragma once

#include "StepRules.h"
#include "VideoPicture.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

class PictureStore {
public:
    static constexpr std::size_t kTotalBudgetBytes = std::size_t{512} << 20;
    static constexpr std::size_t kBudgetBytesPerStore = std::size_t{128} << 20;
    // Twelve seconds at 25 pictures a second: a step back decodes from the key frame before the
    // position (10 s before it at most on camera footage) and keeps half the store's worth
    // before it, the run forward half of it after it. Small pictures filled the whole budget
    // with half a minute of them per cell, none of which a review steps to.
    static constexpr std::size_t kMaxPictures = 300;

    PictureStore();
    ~PictureStore();
    PictureStore(const PictureStore&) = delete;
    PictureStore& operator=(const PictureStore&) = delete;

    struct Found {
        VideoPicturePtr picture;
        double position_s = 0.0;
        std::uint64_t version = 0; // the sink version it was made for
    };
    // A step that waits for its picture.
    struct Request {
        int serial = 0;
        double position_s = 0.0;
        int job_serial = 0; // the stepping job it counts on
    };
    struct Served {
        Request request;
        Found found;
    };

    // The picture made for sink version `version` that shows position_s, which becomes the
    // stepping position; without one, the step with this serial waits for it from the job with
    // job_serial (replacing any step that waited).
    std::optional<Found> findOrWait(double position_s, std::uint64_t version, int serial,
                                    int job_serial);
    // Keeps a picture made for `version` (a new version drops the pictures of the old one) by the
    // job with this serial, unless the store was cleared for a newer one; the step waiting for it,
    // if any, is served.
    std::optional<Served> put(VideoPicturePtr picture, double position_s, std::uint64_t version,
                              int job_serial);
    // The picture at position_s, if kept, lasts until end_s (the next frame's start, or infinity
    // at the end of the media); the step waiting for it, if any, is served.
    std::optional<Served> endAt(double position_s, double end_s);

    // The job with job_serial storing pictures has decoded as far as reached_s, from from_s on: a
    // step waiting on it for an instant in between that no kept picture covers (its frame was
    // damaged or could not be converted) is served with the latest picture kept at or before it,
    // from from_s on. A job the step does not count on serves it nothing so: one that has just
    // been replaced may still be storing a frame past a position it never kept.
    std::optional<Served> passed(int job_serial, double from_s, double reached_s);

    // What is kept around position_s for sink version `version` (pictures made for another
    // version cover nothing: a step shows none of them).
    stepping::Coverage coverage(double position_s, std::uint64_t version) const;
    // Pictures kept after the stepping position, up to and including the one at up_to_s.
    std::size_t aheadOfFocus(double up_to_s) const;
    // The pictures the budget holds, at the size of those kept (none kept: a guess).
    std::size_t capacity() const;
    std::size_t bytes() const;
    // Drops every picture and the waiting step, and from now on takes pictures only from jobs
    // from this serial on (one still storing for an older job would leave a stray picture).
    void clear(int from_job_serial);

private:
    struct Entry {
        VideoPicturePtr picture;
        std::optional<double> end_s;
        std::size_t bytes = 0;
    };
    using Entries = std::map<double, Entry>;

    // With mutex_ held.
    Entries::const_iterator coveringLocked(double position_s) const;
    std::optional<Served> serveLocked();
    void evictLocked();
    std::size_t capacityLocked() const;

    mutable std::mutex mutex_;
    Entries entries_;                // guarded by mutex_, by position
    std::size_t bytes_ = 0;          // guarded by mutex_
    std::uint64_t version_ = 0;      // guarded by mutex_
    double focus_s_ = 0.0;           // guarded by mutex_
    std::optional<Request> waiting_; // guarded by mutex_
    int from_job_serial_ = 0;        // guarded by mutex_
};
