// Where packets and frames lie in time: their time stamps in their stream's time base and those
// stamps as seconds from the start of the file. Thread-safe: pure functions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace ffmpeg {

// The frame's time stamp, as good as the decoder could tell it; AV_NOPTS_VALUE when none.
inline std::int64_t timestampOf(const AVFrame& frame) {
    if (frame.best_effort_timestamp != AV_NOPTS_VALUE)
        return frame.best_effort_timestamp;
    return frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.pkt_dts;
}

inline std::int64_t timestampOf(const AVPacket& packet) {
    return packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
}

// Where the packet's data ends, in its stream's time base.
inline std::int64_t endTimestampOf(const AVPacket& packet) {
    const std::int64_t ts = timestampOf(packet);
    return ts == AV_NOPTS_VALUE ? ts : ts + std::max<std::int64_t>(0, packet.duration);
}

// A time stamp as seconds from the file's start (start_s, in seconds of the file's clock).
inline double secondsOf(std::int64_t ts, AVRational time_base, double start_s) {
    return static_cast<double>(ts) * av_q2d(time_base) - start_s;
}

// The file's start time, in seconds of its clock: positions are counted from it.
inline double startOf_s(const AVFormatContext& input) {
    return input.start_time != AV_NOPTS_VALUE ? static_cast<double>(input.start_time) / AV_TIME_BASE
                                              : 0.0;
}

// The duration the file's header gives; none where it gives none, or FFmpeg could only guess one
// from the bit rate and the file's size, which for a recording cut short is neither where it ends
// nor where it would have.
inline std::optional<double> headerDurationOf_s(const AVFormatContext& input) {
    if (input.duration == AV_NOPTS_VALUE || input.duration <= 0 ||
        input.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        return std::nullopt;
    return static_cast<double>(input.duration) / AV_TIME_BASE;
}

} // namespace ffmpeg
