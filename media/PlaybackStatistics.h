// Counters a player's engine keeps about its work, for tests and benchmarks. Plain value type.
#pragma once

#include <cstdint>

struct PlaybackStatistics {
    std::int64_t video_frames_decoded = 0;
    std::int64_t pictures_presented = 0;
    std::int64_t video_frames_dropped = 0; // decoded too late to be shown
    std::int64_t audio_frames_decoded = 0;
    std::int64_t seeks = 0;         // seeks the read thread performed
    double audio_position_s = -1.0; // media position of the latest sound handed on
    // What went wrong: packets a decoder refused or frames it could not deliver, frames that
    // could not be converted into a picture or sound, and seeks the file did not allow.
    std::int64_t decode_failures = 0;
    std::int64_t conversion_failures = 0;
    std::int64_t seek_failures = 0;
    // The sound's thread and decoder are there: only while sound is wanted.
    bool sound_stage = false;
};
