#include "PictureScan.h"

#include "BackgroundPriority.h"
#include "MediaInput.h"
#include "MediaTime.h"
#include "PictureIndex.h"
#include "ThreadName.h"
#include "TimingRules.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Packets read between two additions to the index: few enough for steps to find the pictures soon
// after the scan passes them, enough to take the index's lock seldom.
constexpr int kPacketsPerAddition = 256;
// Read errors in a row after which the rest of the file counts as missing, as for playing.
constexpr int kMaxReadErrors = 64;

} // namespace

PictureScan::PictureScan(std::string path, int stream_index, double duration_s, PictureIndex& index)
    : path_(std::move(path)), stream_index_(stream_index), duration_s_(duration_s), index_(index),
      thread_(&PictureScan::run, this) {}

PictureScan::~PictureScan() {
    stop_ = true;
    thread_.join();
}

int PictureScan::interruptCallback(void* scan) {
    return static_cast<const PictureScan*>(scan)->stop_.load() ? 1 : 0;
}

void PictureScan::run() {
    ThreadName::setCurrent("tl-scan");
    BackgroundPriority::lowerCurrentThread();
    MediaInput input;
    if (!input.open(path_, {&PictureScan::interruptCallback, this}).empty())
        return;
    AVFormatContext* context = input.context();
    if (stream_index_ < 0 || static_cast<unsigned>(stream_index_) >= context->nb_streams)
        return;
    for (unsigned i = 0; i < context->nb_streams; ++i)
        context->streams[i]->discard =
            static_cast<int>(i) == stream_index_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVRational time_base = context->streams[stream_index_]->time_base;
    const double start_s = input.start_s();
    const auto seconds = [&](std::int64_t ts) { return ffmpeg::secondsOf(ts, time_base, start_s); };

    // Pictures read whose place among those still to come is not sure yet. A packet's decode
    // stamp never exceeds its presentation stamp and only grows: every picture that starts
    // before the latest decode stamp has been read.
    std::vector<double> pending_s;
    double known_until_s = -std::numeric_limits<double>::infinity();
    const auto addKnown = [&] {
        const auto unsure = std::partition(pending_s.begin(), pending_s.end(),
                                           [&](double at_s) { return at_s < known_until_s; });
        index_.add(std::vector<double>(pending_s.begin(), unsure), known_until_s);
        pending_s.erase(pending_s.begin(), unsure);
    };
    bool keyed = false;
    int read_errors = 0;
    int packets = 0;
    auto packet = ffmpeg::makePacket();
    while (!stop_) {
        if (const int rc = av_read_frame(context, packet.get()); rc < 0) {
            if (rc != AVERROR_EOF && !avio_feof(context->pb) && ++read_errors < kMaxReadErrors)
                continue;
            break;
        }
        read_errors = 0;
        if (packet->stream_index == stream_index_) {
            keyed = keyed || (packet->flags & AV_PKT_FLAG_KEY);
            if (keyed && packet->pts != AV_NOPTS_VALUE && !(packet->flags & AV_PKT_FLAG_DISCARD) &&
                timing::stampPlausible(seconds(packet->pts), duration_s_))
                pending_s.push_back(seconds(packet->pts));
            const std::int64_t decoded = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            if (decoded != AV_NOPTS_VALUE && timing::stampPlausible(seconds(decoded), duration_s_))
                known_until_s = std::max(known_until_s, seconds(decoded));
        }
        av_packet_unref(packet.get());
        if (++packets % kPacketsPerAddition == 0)
            addKnown();
    }
    if (stop_)
        return;
    known_until_s = std::numeric_limits<double>::infinity();
    addKnown();
    index_.finish();
}
