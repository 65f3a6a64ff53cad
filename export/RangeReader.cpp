/*
 * Finds a range in a recording and yields its packets in file order, each marked with its part in
 * the range. open turns seconds into ticks of the picture stream, seeks, and lets search collect
 * packets in pending_ from the key frame up to the start; settleStart then picks the first
 * picture. next replays pending_ before it reads on, and classify sorts each packet into ready_,
 * holds it back or drops it. Limits are compared in the picture stream's time base, so sound times
 * are converted first.
 */
#include "RangeReader.h"

#include "FfmpegError.h"
#include "MediaTime.h"

#include <algorithm>
#include <cmath>

namespace {

// A picture this close after a range's end is still inside it: times that went through a double
// come back a hair off the frame they name.
constexpr double kTolerance_s = 1e-6;
// Sound is interleaved with pictures by at most this much in any file we read; beyond it a sound
// stream that has not reached the range's end has ended.
constexpr double kInterleave_s = 10.0;
// Where a seek that landed after the key frame it should have tries again: this much earlier.
constexpr double kSeekBack_s = 10.0;

// FFmpeg calls this during blocking work and gives up when it returns 1. Relaxed order is enough,
// since the flag guards no other data.
int Interrupted(void* opaque) {
    return static_cast<const std::atomic<bool>*>(opaque)->load(std::memory_order_relaxed) ? 1 : 0;
}

std::int64_t DecodeStamp(const AVPacket& packet) {
    return packet.dts != AV_NOPTS_VALUE ? packet.dts : ffmpeg::timestampOf(packet);
}

} // namespace

AVRational RangeReader::videoTimeBase() const {
    return context()->streams[video_]->time_base;
}

double RangeReader::positionOf(std::int64_t ts, int stream) const {
    return ffmpeg::secondsOf(ts, context()->streams[stream]->time_base, input_.start_s());
}

std::int64_t RangeReader::toVideo(std::int64_t ts, int stream) const {
    return av_rescale_q(ts, context()->streams[stream]->time_base, videoTimeBase());
}

// index also fits sound_done_, which runs parallel to sound_. When this returns false it is one
// past the end and must not be used.
bool RangeReader::soundIndex(int stream, std::size_t& index) const {
    const auto it = std::find(sound_.begin(), sound_.end(), stream);
    index = static_cast<std::size_t>(it - sound_.begin());
    return it != sound_.end();
}

std::string RangeReader::openInput(const std::string& path) {
    // The callback takes a plain void pointer, hence the cast; Interrupted restores the const and
    // only reads the flag.
    auto* cancel = const_cast<std::atomic<bool>*>(cancel_);
    if (std::string error = input_.open(path, {Interrupted, cancel}); !error.empty())
        return error;
    video_ = input_.bestStream(AVMEDIA_TYPE_VIDEO);
    if (video_ < 0)
        return "no picture stream";
    sound_.clear();
    AVFormatContext* ctx = context();
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const bool sound = ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        if (sound)
            sound_.push_back(static_cast<int>(i));
        // Other streams are discarded in the demuxer, so their packets need not be read and sorted
        // out here.
        if (!sound && static_cast<int>(i) != video_)
            ctx->streams[i]->discard = AVDISCARD_ALL;
    }
    sound_done_.assign(sound_.size(), false);
    eof_ = false;
    return {};
}

std::string RangeReader::open(const std::string& path, double in_s, double out_s,
                              const std::atomic<bool>& cancel) {
    cancel_ = &cancel;
    if (std::string error = openInput(path); !error.empty())
        return error;
    const AVStream* video = context()->streams[video_];
    const double tick_s = av_q2d(video->time_base);
    const double start_s = input_.start_s();
    // With a 1/90000 base and a file starting at 1 s, in_s 2.0 gives tick 270000. If the sum came
    // out a hair low, the floor alone would give 269999, and the picture before would be taken as
    // the first.
    in_pts_ = static_cast<std::int64_t>(std::floor((in_s + start_s + kTolerance_s) / tick_s));
    out_pts_ = static_cast<std::int64_t>(std::floor((out_s + start_s + kTolerance_s) / tick_s));
    const AVRational rate =
        video->avg_frame_rate.num > 0 ? video->avg_frame_rate : AVRational{25, 1};
    // The last picture may start right at out_pts_ and lasts one frame more, 3600 ticks of 1/90000
    // at 25 pictures a second. Sound is kept up to this point.
    end_pts_ = out_pts_ + av_rescale_q(1, av_inv_q(rate), video->time_base);

    // Straight to the key frame at or before the start; where the seek lands after it (an index
    // that is sparse or missing), from further back; and at last from the file's start.
    const std::int64_t targets[] = {in_pts_,
                                    in_pts_ - static_cast<std::int64_t>(kSeekBack_s / tick_s)};
    for (const std::int64_t target : targets) {
        if (av_seek_frame(context(), video_, target, AVSEEK_FLAG_BACKWARD) < 0)
            continue;
        const Search found = search(false);
        if (found == Search::Failed)
            return error_;
        if (found == Search::Found) {
            settleStart();
            return {};
        }
    }
    // Opening the file again gives a clean start without relying on a seek. With from_start set,
    // search takes the first key frame even if it lies after in_pts_, so Late cannot come back
    // here.
    if (std::string error = openInput(path); !error.empty())
        return error;
    if (search(true) == Search::Failed)
        return error_;
    settleStart();
    return {};
}

bool RangeReader::openFor(const ExportChannel& channel, double in_s, double out_s,
                          const std::atomic<bool>& cancel, CopyOutcome& outcome) {
    outcome.error = open(channel.file, in_s, out_s, cancel);
    // An empty range is no error: outcome keeps the two apart, though both return false.
    outcome.empty = outcome.error.empty() && empty_;
    return outcome.error.empty() && !empty_;
}

// Reads on until the pictures up to in_pts_ are in pending_, starting with the last key frame at
// or before it. With keys at 50 and 100 and the start at 120, the pictures from 50 on are dropped
// when 100 arrives. Late means that no such key frame was met, so the caller has to look further
// back.
RangeReader::Search RangeReader::search(bool from_start) {
    pending_.clear();
    key_pts_ = AV_NOPTS_VALUE;
    std::int64_t last_end = AV_NOPTS_VALUE;
    for (;;) {
        if (cancel_->load(std::memory_order_relaxed)) {
            error_ = "cancelled";
            return Search::Failed;
        }
        ffmpeg::PacketPtr packet = ffmpeg::makePacket();
        if (!packet) {
            error_ = "out of memory";
            return Search::Failed;
        }
        const int rc = av_read_frame(context(), packet.get());
        if (rc == AVERROR_EOF) {
            eof_ = true;
            if (key_pts_ == AV_NOPTS_VALUE && !from_start)
                return Search::Late;
            // The range starts after the last picture has ended, or there is no picture at all.
            empty_ = key_pts_ == AV_NOPTS_VALUE || in_pts_ >= last_end;
            return Search::Found;
        }
        if (rc < 0) {
            error_ = "cannot read: " + ffmpeg::errorText(rc);
            return Search::Failed;
        }
        std::size_t sound = 0;
        if (packet->stream_index == video_) {
            const std::int64_t ts = ffmpeg::timestampOf(*packet);
            if (ts == AV_NOPTS_VALUE)
                continue;
            const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            if (key && ts <= in_pts_) {
                // A later key frame at or before the start: what came before is not needed.
                key_pts_ = ts;
                // Sound stays, because it may be stored ahead of the pictures it belongs to;
                // classify drops what lies before the key frame.
                std::erase_if(pending_, [&](const ffmpeg::PacketPtr& p) {
                    return p->stream_index == video_;
                });
            } else if (key_pts_ == AV_NOPTS_VALUE) {
                // Without a key frame before it this picture could not be decoded.
                if (!key)
                    continue;
                if (!from_start)
                    return Search::Late;
                key_pts_ = ts; // the range starts before the first picture
            }
            const std::int64_t length =
                packet->duration > 0 ? packet->duration : end_pts_ - out_pts_;
            // AV_NOPTS_VALUE is the smallest 64-bit number, so the first picture replaces it
            // without a special case.
            last_end = std::max(last_end, ts + length);
            const std::int64_t decode = DecodeStamp(*packet);
            pending_.push_back(std::move(packet));
            // The test uses the decoding time, as a picture with a later display time may still be
            // followed by one shown earlier.
            if (decode > in_pts_)
                return Search::Found; // no later packet is shown before the start
        } else if (soundIndex(packet->stream_index, sound)) {
            pending_.push_back(std::move(packet));
        }
    }
}

// Chooses the picture on show at in_pts_: the latest that starts at or before it, or the earliest
// of all when the range begins before the first picture. Packets lie in decoding order, so the
// whole of pending_ is compared: with starts 0, 120, 40, 80 and in_pts_ 100, the choice is 80. A
// choice after out_pts_ leaves the range empty.
void RangeReader::settleStart() {
    std::int64_t before = AV_NOPTS_VALUE;
    std::int64_t earliest = AV_NOPTS_VALUE;
    for (const ffmpeg::PacketPtr& packet : pending_) {
        if (packet->stream_index != video_)
            continue;
        const std::int64_t ts = ffmpeg::timestampOf(*packet);
        if (ts <= in_pts_)
            before = before == AV_NOPTS_VALUE ? ts : std::max(before, ts);
        earliest = earliest == AV_NOPTS_VALUE ? ts : std::min(earliest, ts);
    }
    first_pts_ = before != AV_NOPTS_VALUE ? before : earliest;
    if (first_pts_ == AV_NOPTS_VALUE || first_pts_ > out_pts_)
        empty_ = true;
}

void RangeReader::classify(ffmpeg::PacketPtr packet) {
    const int stream = packet->stream_index;
    const std::int64_t ts = ffmpeg::timestampOf(*packet);
    if (ts == AV_NOPTS_VALUE)
        return;
    const std::int64_t at = toVideo(ts, stream);
    // This comes before the stream is looked at, so a picture packet far past the end can also
    // close a sound stream that has run dry. Otherwise the file would be read to its end waiting
    // for it.
    if (video_done_ &&
        at > end_pts_ + static_cast<std::int64_t>(kInterleave_s / av_q2d(videoTimeBase())))
        std::fill(sound_done_.begin(), sound_done_.end(), true);
    std::size_t sound = 0;
    if (stream == video_) {
        if (video_done_)
            return;
        // A picture is not shown before it is decoded, so from here on none can belong to the
        // range.
        if (DecodeStamp(*packet) > out_pts_) {
            // Every picture of the range is in: what was held for later ones is not needed.
            video_done_ = true;
            held_.clear();
            return;
        }
        // Progress follows the pictures only. The test avoids dividing by zero, and the clamp
        // covers pictures that start beyond end_pts_.
        if (end_pts_ > key_pts_)
            progress_ = std::clamp(static_cast<double>(ts - key_pts_) /
                                       static_cast<double>(end_pts_ - key_pts_),
                                   0.0, 1.0);
        // A picture after the end is needed only if one inside the range follows it in decoding
        // order. With out_pts_ 80 and the order 0, 120, 40, 80, picture 120 waits here until 40
        // arrives, then goes out ahead of it as lead-out, as 40 may be decoded from it.
        if (ts > out_pts_) {
            held_.push_back(std::move(packet));
            return;
        }
        for (ffmpeg::PacketPtr& later : held_)
            ready_.emplace_back(std::move(later), Kind::LeadOut);
        held_.clear();
        ready_.emplace_back(std::move(packet), ts < first_pts_ ? Kind::LeadIn : Kind::Range);
    } else if (soundIndex(stream, sound) && !sound_done_[sound]) {
        // Sound is kept from the key frame, not from the first picture, so that a lead-in that
        // plays has its sound.
        if (at >= end_pts_)
            sound_done_[sound] = true;
        else if (at >= key_pts_)
            ready_.emplace_back(std::move(packet), Kind::Sound);
    }
}

// Loops until a packet is ready, as one call of classify may yield none or several. The caller's
// packet must be empty on entry, since the move overwrites it without releasing what it held.
// False means the end or a failure, and error() tells which.
bool RangeReader::next(AVPacket* packet, Kind& kind) {
    for (;;) {
        if (!ready_.empty()) {
            av_packet_move_ref(packet, ready_.front().first.get());
            kind = ready_.front().second;
            ready_.pop_front();
            return true;
        }
        // Without sound streams this is true at once, and the pictures alone decide the end.
        const bool sound_done =
            std::all_of(sound_done_.begin(), sound_done_.end(), [](bool done) { return done; });
        if (empty_ || (video_done_ && sound_done) || (eof_ && pending_.empty())) {
            progress_ = 1.0;
            return false;
        }
        if (cancel_->load(std::memory_order_relaxed)) {
            error_ = "cancelled";
            return false;
        }
        ffmpeg::PacketPtr read;
        // These packets were already read from the file during the search and will not come again,
        // so they go first to keep the file's order.
        if (!pending_.empty()) {
            read = std::move(pending_.front());
            pending_.pop_front();
        } else {
            read = ffmpeg::makePacket();
            if (!read) {
                error_ = "out of memory";
                return false;
            }
            const int rc = av_read_frame(context(), read.get());
            if (rc == AVERROR_EOF) {
                eof_ = true;
                continue;
            }
            if (rc < 0) {
                error_ = "cannot read: " + ffmpeg::errorText(rc);
                return false;
            }
        }
        classify(std::move(read));
    }
}
