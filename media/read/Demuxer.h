// The reading stage of one player, run on its read thread: opens the file with its decoders,
// reads packets in bursts into the decoders' queues, performs seeks (landing on the key frame
// before the target: by its byte where the packets read have shown it and the container's seek
// cannot be trusted), drops sound read ahead while it is not wanted, says when the sound stage is
// to start (with a decoder of its own) and to end, and reports the end once input has ended, the
// last picture was shown and the timeline has got there. Not thread-safe: the read thread only;
// everything it shares is thread-safe.
#pragma once

#include "AudioRing.h"
#include "DecoderThreads.h"
#include "KeyFrameIndex.h"
#include "MasterClock.h"
#include "MediaInfo.h"
#include "MediaInput.h"
#include "PacketQueue.h"
#include "PlaybackControls.h"
#include "PlaybackCounters.h"
#include "Timeline.h"

#include <functional>
#include <optional>
#include <string>

class Demuxer {
public:
    struct Opened {
        MediaInfo info;
        MediaInput::Stream video; // no codec when the file has no (decodable) video
        double start_s = 0.0;
        double frame_duration_s = 0.04;
    };
    struct Events {
        // Sound is wanted: start the sound stage on this decoder, freshly opened. Not called
        // again before sound_unwanted.
        std::function<void(MediaInput::Stream sound)> sound_wanted;
        // Sound is no longer wanted, or was switched off and on again since: end the sound stage
        // and free it before the call returns.
        std::function<void()> sound_unwanted;
        std::function<void(int serial)> ended;
    };

    Demuxer(std::string path, PacketQueue& video_packets, PacketQueue& audio_packets,
            AudioRing& ring, PlaybackControls& controls, const Timeline& timeline,
            const MasterClock::Source& clock, PlaybackCounters& counters);

    // Opens the file and its video decoder, which is handed out in `opened` (the sound's is
    // opened when sound is wanted); an empty string on success, otherwise why it cannot be
    // played.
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
    // Starts or ends the sound stage as sound is wanted or not.
    void followSound(const Events& events);
    // Whether the file's sound is read for its stage.
    bool soundPlayed() const { return audio_index_ >= 0 && !sound_failed_; }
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

    // The video decoder's threads beyond its own, from the process's budget: taken before it
    // opens, given back after it is freed (the engine frees its stages before their reader).
    std::optional<DecoderThreads::Lease> video_threads_;
    MediaInput input_;
    // The streams played, as the file knows them (their decoders belong to the decoding stages).
    int video_index_ = -1;
    AVRational video_time_base_{1, 1000};
    bool decode_order_stamps_ = false; // see MediaInput::Stream
    int audio_index_ = -1;
    AVRational audio_time_base_{1, 1000};
    double start_s_ = 0.0;
    double frame_duration_s_ = 0.04;
    double duration_s_ = 0.0; // 0 when the file does not say
    // Each stream's latest packet's time stamp since the last seek, AV_NOPTS_VALUE before one.
    std::int64_t last_video_ts_ = AV_NOPTS_VALUE;
    std::int64_t last_audio_ts_ = AV_NOPTS_VALUE;
    Input state_;
    // Where the container's seek by time may land after its target (MPEG-TS): seeks start at a
    // key frame's byte, known from the packets read.
    bool seeks_by_bytes_ = false;
    KeyFrameIndex key_frames_; // of the video stream
    // The sound stage is started from the first play on, for the count of soundEpoch it is
    // started with; none runs while sound_epoch_ is empty.
    bool played_ = false;
    std::optional<int> sound_epoch_;
    bool sound_failed_ = false; // its decoder, opened before, no longer opens
    PlaybackControls::Job job_; // the job being read for
};
