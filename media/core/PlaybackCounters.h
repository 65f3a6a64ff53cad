// The live counters behind PlaybackStatistics, written by whichever stage does the work and read
// at any time. Thread-safe: every counter is atomic and counted on its own.
#pragma once

#include "PlaybackStatistics.h"

#include <atomic>
#include <cstdint>

// Stages add to these atomics while snapshot() copies them into a plain PlaybackStatistics, with
// no mutex on either side, so asking for statistics does not make a decoding thread wait for a
// lock.
struct PlaybackCounters {
    std::atomic<std::int64_t> video_frames_decoded{0};
    std::atomic<std::int64_t> pictures_presented{0};
    std::atomic<std::int64_t> video_frames_dropped{0};
    std::atomic<std::int64_t> audio_frames_decoded{0};
    std::atomic<std::int64_t> seeks{0};
    std::atomic<double> audio_position_s{-1.0};
    std::atomic<std::int64_t> decode_failures{0};
    std::atomic<std::int64_t> conversion_failures{0};
    std::atomic<std::int64_t> seek_failures{0};
    std::atomic<bool> sound_stage{false};

    // Relaxed order is enough because only the addition itself has to be atomic. No other data is
    // published through a counter, so a reader must not conclude from a new count that related
    // state is visible.
    static void count(std::atomic<std::int64_t>& counter) {
        counter.fetch_add(1, std::memory_order_relaxed);
    }

    // Loads the fields one after another, so together they show no single instant: a frame decoded
    // and dropped between the first and third loads counts as dropped but not yet as decoded.
    PlaybackStatistics snapshot() const {
        PlaybackStatistics stats;
        stats.video_frames_decoded = video_frames_decoded.load();
        stats.pictures_presented = pictures_presented.load();
        stats.video_frames_dropped = video_frames_dropped.load();
        stats.audio_frames_decoded = audio_frames_decoded.load();
        stats.seeks = seeks.load();
        stats.audio_position_s = audio_position_s.load();
        stats.decode_failures = decode_failures.load();
        stats.conversion_failures = conversion_failures.load();
        stats.seek_failures = seek_failures.load();
        stats.sound_stage = sound_stage.load();
        return stats;
    }
};
