#include "TempoFilter.h"

#include "FfmpegError.h"
#include "FfmpegPtr.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace {

// The slowest tempo one atempo takes.
constexpr double kSlowestOneInstance = 0.5;
// Input this far from where the last one ended does not follow on from it.
constexpr double kGapSeconds = 0.01;
// atempo gives out the media this much later than the share of its output says (measured at 44.1
// and 48 kHz, 1/4 to 4 times: 8 to 15 ms, whatever the tempo): the positions given out count it.
constexpr double kLagSeconds = 0.01;

} // namespace

void TempoFilter::GraphFreer::operator()(AVFilterGraph* graph) const {
    avfilter_graph_free(&graph);
}

TempoFilter::TempoFilter(AVSampleFormat format, int rate_hz, int channels, double tempo)
    : format_(format), rate_hz_(rate_hz), channels_(channels),
      bytes_per_frame_(av_get_bytes_per_sample(format) * channels), tempo_(tempo) {
    build(0.0);
}

TempoFilter::~TempoFilter() = default;

std::vector<double> TempoFilter::chain(double tempo) {
    if (tempo >= kSlowestOneInstance)
        return {tempo};
    const double each = std::sqrt(tempo);
    return {each, each};
}

void TempoFilter::build(double position_s) {
    source_ = nullptr;
    sink_ = nullptr;
    graph_.reset(avfilter_graph_alloc());
    origin_s_ = position_s;
    frames_in_ = 0;
    frames_out_ = 0;
    const auto fail = [this](const std::string& what, int rc) {
        failure_ = what + ": " + ffmpeg::errorText(rc);
        graph_.reset();
    };
    if (!graph_)
        return fail("no filter graph", AVERROR(ENOMEM));
    // The tempo filter works on whole frames: a graph's own pool of slice threads (one per core
    // by default, made with its first filter and kept while the graph lives) would only add
    // threads that never run, for every player heard at another speed.
    graph_->nb_threads = 1;
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels_);
    char layout_name[64] = {};
    av_channel_layout_describe(&layout, layout_name, sizeof layout_name);
    av_channel_layout_uninit(&layout);
    const std::string source_args =
        "time_base=1/" + std::to_string(rate_hz_) + ":sample_rate=" + std::to_string(rate_hz_) +
        ":sample_fmt=" + av_get_sample_fmt_name(format_) + ":channel_layout=" + layout_name;
    int rc = avfilter_graph_create_filter(&source_, avfilter_get_by_name("abuffer"), "in",
                                          source_args.c_str(), nullptr, graph_.get());
    if (rc < 0)
        return fail("the sound source cannot be made", rc);
    AVFilterContext* last = source_;
    int index = 0;
    for (const double tempo : chain(tempo_)) {
        AVFilterContext* stretch = nullptr;
        const std::string name = "tempo" + std::to_string(index++);
        const std::string args = "tempo=" + std::to_string(tempo);
        rc = avfilter_graph_create_filter(&stretch, avfilter_get_by_name("atempo"), name.c_str(),
                                          args.c_str(), nullptr, graph_.get());
        if (rc < 0)
            return fail("atempo cannot be made", rc);
        if ((rc = avfilter_link(last, 0, stretch, 0)) < 0)
            return fail("atempo cannot be linked", rc);
        last = stretch;
    }
    rc = avfilter_graph_create_filter(&sink_, avfilter_get_by_name("abuffersink"), "out", nullptr,
                                      nullptr, graph_.get());
    if (rc < 0)
        return fail("the sound sink cannot be made", rc);
    // atempo takes the format as it is: the sink asks for the same, so nothing converts it.
    const AVSampleFormat formats[] = {format_, AV_SAMPLE_FMT_NONE};
    if ((rc = av_opt_set_int_list(sink_, "sample_fmts", formats, AV_SAMPLE_FMT_NONE,
                                  AV_OPT_SEARCH_CHILDREN)) < 0)
        return fail("the sound sink takes no format", rc);
    if ((rc = avfilter_link(last, 0, sink_, 0)) < 0)
        return fail("the sound sink cannot be linked", rc);
    if ((rc = avfilter_graph_config(graph_.get(), nullptr)) < 0)
        return fail("the tempo filter cannot be set up", rc);
    failure_.clear();
}

std::vector<TempoFilter::Piece> TempoFilter::push(const QByteArray& data, double position_s) {
    std::vector<Piece> pieces;
    const int frames = static_cast<int>(data.size() / bytes_per_frame_);
    const double follows_s = origin_s_ + static_cast<double>(frames_in_) / rate_hz_;
    if (frames_in_ > 0 && std::abs(position_s - follows_s) > kGapSeconds)
        build(position_s);
    if (!graph_ || frames <= 0)
        return pieces;
    if (frames_in_ == 0)
        origin_s_ = position_s;
    ffmpeg::FramePtr in = ffmpeg::makeFrame();
    in->format = format_;
    in->sample_rate = rate_hz_;
    av_channel_layout_default(&in->ch_layout, channels_);
    in->nb_samples = frames;
    in->pts = frames_in_;
    if (av_frame_get_buffer(in.get(), 0) < 0)
        return pieces;
    std::memcpy(in->data[0], data.constData(), static_cast<std::size_t>(frames) * bytes_per_frame_);
    frames_in_ += frames;
    if (const int rc = av_buffersrc_add_frame(source_, in.get()); rc < 0) {
        failure_ = "sound cannot be stretched: " + ffmpeg::errorText(rc);
        return pieces;
    }
    ffmpeg::FramePtr out = ffmpeg::makeFrame();
    while (av_buffersink_get_frame(sink_, out.get()) >= 0) {
        const int out_frames = out->nb_samples;
        Piece piece;
        piece.position_s =
            origin_s_ + kLagSeconds + static_cast<double>(frames_out_) * tempo_ / rate_hz_;
        piece.data = QByteArray(reinterpret_cast<const char*>(out->data[0]),
                                static_cast<qsizetype>(out_frames) * bytes_per_frame_);
        frames_out_ += out_frames;
        pieces.push_back(std::move(piece));
        av_frame_unref(out.get());
    }
    return pieces;
}
