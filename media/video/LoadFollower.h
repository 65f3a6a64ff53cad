// How one player's video thread follows its grid's decoding load (see DecodeLoad): the rung in
// force for each picture, the loop filter and the pictures nothing refers to left out of decoding
// while the rung says so (never for a seek's or a step's picture, which are decoded exactly), and
// which decoded pictures are therefore not exact: every one after a packet decoded without the
// loop filter, up to the next key frame decoded with it. Not thread-safe: the video thread's.
#pragma once

#include "DecodeLoad.h"
#include "MasterClock.h"
#include "Timeline.h"

#include <functional>
#include <optional>

struct AVCodecContext;
struct AVPacket;

class LoadFollower {
public:
    // load: none when the player is on its own, and then decodes everything exactly.
    LoadFollower(DecodeLoad* load, const Timeline& timeline, double frame_duration_s);

    // The rung in force when the picture at position_s falls due (the latest while the timeline
    // holds).
    DecodeLoad::Reduction at(double position_s) const;
    // Sets the decoder's loop filter for the packet whose picture lies at position_s (none when
    // its packet has no stamp): exactly when `exact` (a seek or a step), else as the rung says;
    // `kept` tells whether the picture at a time is shown at all. False: the packet is not to be
    // decoded at all (only key frames are, at the top rung).
    bool beforeSending(AVCodecContext& codec, bool key_frame, std::optional<double> position_s,
                       bool exact, const std::function<bool(double)>& kept);
    // Whether the packet last sent is a key frame decoded on its own (only key frames are): the
    // decoder is to give its picture at once rather than after the next ones it would reorder.
    bool keyFrameAlone() const { return key_frame_alone_; }
    // Whether the rung leaves the picture of the packet last sent out where nothing refers to it,
    // for the decoder to set skip_frame by.
    bool leavesOutUnreferenced() const { return leaves_out_unreferenced_; }
    // Whether the picture at position_s, just decoded, may differ from the exact one.
    bool reduced(double position_s) const;
    // A picture meant for showing was decoded late_s after it fell due at now.
    void noteDecoded(double late_s, MasterClock::TimePoint now);
    // The decoder was flushed: what comes next starts from a key frame.
    void flushed();
    // Whether the grid's rung changed since the last call.
    bool changed();

private:
    DecodeLoad* const load_;
    const Timeline& timeline_;
    const double frame_duration_s_;
    bool reducing_ = false;       // a packet since the last exact key frame lost its loop filter
    double exact_from_s_ = 0.0;   // pictures from this key frame's time on are exact again
    bool exact_from_set_ = false; // since the last flush
    std::uint64_t changes_seen_ = 0;
    std::optional<double> last_key_s_; // since the last flush
    bool key_frame_alone_ = false;
    bool leaves_out_unreferenced_ = false; // the packet last sent's picture
};
