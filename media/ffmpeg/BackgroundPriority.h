// Puts the calling thread behind every other: Linux's idle scheduling class, so it runs only on
// cores that playback leaves free and gives way within a tick when playback wants one; the
// lowest nice value where that class is refused. Thread-safe: acts on the calling thread only.
#pragma once

class BackgroundPriority {
public:
    static void lowerCurrentThread();
};
