// The play states a MediaPlayer reports; the numeric codes are the ones callers compare against.
// Plain value type, thread-safe.
#pragma once

enum class PlayState {
    Undefined = 0,     // no media loaded
    Stopped = 1,       // loaded, not playing; the position reads 0
    Paused = 2,        // holding at the current position
    Playing = 3,       // the position advances on the master clock
    MediaEnded = 8,    // reached the end of the media; settles at Stopped right after
    Transitioning = 9, // a file is being opened
};
