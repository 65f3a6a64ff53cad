/*
 * The packets sent leave their duration and decode stamp behind, from which stampOf() corrects or
 * makes up a picture's stamp.
 */
#include "FrameStamps.h"

#include "MediaTime.h"

void FrameStamps::sent(const AVPacket& packet) {
    if (packet.duration > 0)
        slot_ = packet.duration;
    if (packet.dts != AV_NOPTS_VALUE)
        latest_sent_ = packet.dts;
}

std::int64_t FrameStamps::stampOf(const AVFrame& frame, const AVCodecContext& codec) {
    std::int64_t stamp = ffmpeg::timestampOf(frame);
    if (!decode_order_stamps_)
        return stamp;
    // With slot_ 1 and has_b_frames 1, stamp 5 becomes 4; a next picture without a stamp gets 5.
    if (stamp != AV_NOPTS_VALUE)
        stamp -= slot_ * codec.has_b_frames;
    else
        stamp = last_ != AV_NOPTS_VALUE ? last_ + slot_ : latest_sent_;
    last_ = stamp;
    return stamp;
}
