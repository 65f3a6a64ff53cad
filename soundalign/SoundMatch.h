// What matching one channel's sound against the reference's found. Thread-safe: plain values.
#pragma once

#include <string>

struct SoundMatch {
    enum class Verdict {
        Matched, // offset_s is the proposal
        NoSound, // the channel has no sound track, or it is silent or nearly so
        // The channel has sound, but next to none below SoundAlignment::kBand_hz, the band
        // compared (a high tone alone, a whistle): nothing there to line it up by.
        NothingToCompare,
        NoClearMatch, // no lag stands out clearly enough (also when the reference has no sound)
        Unreadable,   // the file could not be opened or its sound decoded: see problem
    };

    Verdict verdict = Verdict::NoClearMatch;
    // How much later the channel must be shown on the grid than the reference to line up with it:
    // a channel whose recording started 1.2 s after the reference's holds every event 1.2 s
    // earlier in its file, so it is shown 1.2 s later: +1.2 s. Meaningful when Matched.
    double offset_s = 0.0;
    // How clearly the best lag stands out, 0..1: one minus the ratio of the best other candidate
    // (further than SoundAlignment::kNeighbourhood_s away) to the best one. A click train shared
    // by both gives near 1; unrelated sound, or sound that repeats evenly, gives near 0.
    double confidence = 0.0;
    // Why the file could not be read, when Unreadable.
    std::string problem;
};
