// Gives each decoded picture its presentation time stamp. Mostly the decoder's best effort; but a
// stream whose packets' stamps are their slots in decode order (AVI), with B-frames (MPEG-4 Part
// 2), has every picture stamped one slot of the decoder's reordering late, as the stamp of the
// packet that made it come out, and the last one not at all: such a picture is put back by the
// decoder's reordering delay, and one without a stamp follows the one before it (the first after a
// flush, the last packet's slot: it is the last picture). Not thread-safe: the video thread only.
#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
}

class FrameStamps {
public:
    explicit FrameStamps(bool decode_order_stamps) : decode_order_stamps_(decode_order_stamps) {}
    // A packet was handed to the decoder.
    void sent(const AVPacket& packet);
    // The stamp of the picture the decoder gave next; AV_NOPTS_VALUE when none.
    std::int64_t stampOf(const AVFrame& frame, const AVCodecContext& codec);
    // The decoder was flushed: the pictures after come from packets sent from now on.
    void flushed() { last_ = latest_sent_ = AV_NOPTS_VALUE; }

private:
    const bool decode_order_stamps_;
    std::int64_t slot_ = 1;                     // one packet's duration, in the stream's time base
    std::int64_t last_ = AV_NOPTS_VALUE;        // the picture before
    std::int64_t latest_sent_ = AV_NOPTS_VALUE; // the decode stamp of the packet sent last
};
