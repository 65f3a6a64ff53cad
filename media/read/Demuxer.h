// The reading stage of one player, run on its read thread: opens the file with its decoders,
// reads packets in bursts into the decoders' queues, performs seeks (landing on the key frame
// before the target), drops sound read ahead while it is not wanted, and reports the end once
// input has ended, the last picture was shown and the timeline has got there. Not thread-safe:
// the read thread only; everything it shares is thread-safe.
#pragma once

#include "AudioRing.h"
#include "MasterClock.h"
#include "MediaInfo.h"
#include "MediaInput.h"
#include "PacketQueue.h"
#include "PlaybackControls.h"
#include "PlaybackCounters.h"
#include "Timeline.h"

#include <functional>
#include <string>

class Demuxer {
public:
    struct Opened {
        MediaInfo info;
        MediaInput::Stream video; // no codec when the file has no (decodable) video
        MediaInput::Stream audio; // likewise for sound
        double start_s = 0.0;
        double frame_duration_s = 0.04;
    };
    struct Events {
        // Sound is wanted for the first time while the timeline runs: start the audio thread.
        std::function<void()> sound_wanted;
        std::function<void(int serial)> ended;
    };

    Demuxer(std::string path, PacketQueue& video_packets, PacketQueue& audio_packets,
            AudioRing& ring, PlaybackControls& controls, const Timeline& timeline,
            const MasterClock::Source& clock, PlaybackCounters& counters);

    // Opens the file and its decoders, which are handed out in `opened`; an empty string on
    // success, otherwise why it cannot be played.
    std::string open(Opened& opened);
    // Reads until aborted.
    void run(const Events& events);

private:
    // Where input stands for the seek at hand: the end of input is a state of its own, with the
    // time the last packet ends at and whether the end was reported.
    struct Input {
        bool ended = false;
        bool end_reported = false;
        double end_s = 0.0;
        int read_errors = 0;
        void restart(double target_s) { *this = Input{false, false, target_s, 0}; }
    };

    static int interruptCallback(void* controls);
    void performSeek(double target_s, int serial);
    bool queuesFull() const;
    void routePacket(ffmpeg::PacketPtr packet, int serial);
    double secondsOf(std::int64_t ts, AVRational time_base) const;

    const std::string path_;
    PacketQueue& video_packets_;
    PacketQueue& audio_packets_;
    AudioRing& ring_;
    PlaybackControls& controls_;
    const Timeline& timeline_;
    const MasterClock::Source& clock_;
    PlaybackCounters& counters_;

    MediaInput input_;
    // The streams played, as the file knows them (their decoders belong to the decoding stages).
    int video_index_ = -1;
    AVRational video_time_base_{1, 1000};
    int audio_index_ = -1;
    AVRational audio_time_base_{1, 1000};
    double start_s_ = 0.0;
    double frame_duration_s_ = 0.04;
    double duration_s_ = 0.0; // 0 when the file does not say
    // Each stream's latest packet's time stamp since the last seek, AV_NOPTS_VALUE before one.
    std::int64_t last_video_ts_ = AV_NOPTS_VALUE;
    std::int64_t last_audio_ts_ = AV_NOPTS_VALUE;
    Input state_;
    PlaybackControls::Job job_; // the job being read for
};
