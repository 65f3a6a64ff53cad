// How many decoded pictures a player keeps ahead of the one shown, shared by the video stage that
// decodes them and the engine that sizes their queue. Thread-safe: constants only.
#pragma once

#include "FrameQueue.h"

#include <cstddef>

struct PictureBudget {
    // Pictures decoded ahead of the one shown, and how low that stock runs before the video
    // thread decodes the next burst: up to a second, so the thread wakes a few times a second,
    // within a memory budget that the pictures of large cells reach sooner. The refill starts
    // with a third of a second or more left, each player at one of kRefillMarks marks from
    // refill_at up: players playing in step would otherwise all refill at the same moment, with
    // a single picture left, and 32 of them sharing two cores then ran dry for a frame or two.
    static constexpr FrameQueue::Limits kPicturesAhead{
        .max_entries = 25, .min_entries = 6, .budget_bytes = std::size_t{4} << 20, .refill_at = 8};
    static constexpr std::size_t kRefillMarks = 8;
    // While the timeline holds (paused, or waiting for the other cells of a grid to show their
    // start pictures) the video thread decodes only this many ahead: enough to start from without
    // a gap, while the processor goes to the players of a grid that are still seeking.
    static constexpr std::size_t kHeldPicturesAhead = kPicturesAhead.min_entries;
    // A player with fewer pictures than this decodes without waiting for a turn, running or
    // held; with more it is decoding ahead (see DecodeAheadTurns).
    static constexpr std::size_t kPicturesNeededSoon = 4;
    // Pictures the video thread decodes in one go at the least, when its queue is small enough
    // to fill at once.
    static constexpr std::size_t kBurstPictures =
        kPicturesAhead.max_entries - (kPicturesAhead.refill_at + kRefillMarks - 1);
};
