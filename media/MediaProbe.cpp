/*
 * Checks whether a file can be read as video and reports its frame size and duration, without
 * decoding pictures for the caller. A path that is not refused is opened under one deadline and
 * the configured probing limits, then its streams, frame size and duration are checked in turn.
 * The first check that fails ends the probe with its reason, and ok is set only after the last one
 * passes.
 */
#include "MediaProbe.h"

#include "FfmpegError.h"
#include "FfmpegPtr.h"
#include "MediaInput.h"

#include <cmath>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
}

namespace {

using Clock = std::chrono::steady_clock;

// FFmpeg polls this during blocking work; returning 1 makes it give up, which surfaces as
// AVERROR_EXIT.
int InterruptWhenLate(void* opaque) {
    return Clock::now() >= *static_cast<const Clock::time_point*>(opaque) ? 1 : 0;
}

MediaProbe::Result Failure(std::string error) {
    MediaProbe::Result result;
    result.error = std::move(error);
    return result;
}

} // namespace

MediaProbe::Result MediaProbe::Probe(const std::string& path) const {
    if (std::string refusal = MediaInput::refusal(path); !refusal.empty())
        return Failure(std::move(refusal));

    // The context keeps a pointer to this local, so it must outlive input; being declared earlier,
    // it is destroyed later.
    const Clock::time_point deadline = Clock::now() + limits_.deadline_ms;
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return Failure("out of memory");
    raw->interrupt_callback.callback = &InterruptWhenLate;
    raw->interrupt_callback.opaque = const_cast<Clock::time_point*>(&deadline);

    AVDictionary* options_raw = nullptr;
    av_dict_set(&options_raw, "protocol_whitelist", "file", 0);
    av_dict_set(&options_raw, "format_whitelist", MediaInput::kFormats, 0);
    av_dict_set_int(&options_raw, "probesize", limits_.probe_size_bytes, 0);
    av_dict_set_int(&options_raw, "formatprobesize", limits_.probe_size_bytes, 0);
    av_dict_set_int(&options_raw, "analyzeduration", limits_.analyze_duration_us, 0);
    ffmpeg::DictionaryPtr options(options_raw);

    const std::string url = MediaInput::fileUrl(path);
    // Opening frees the dictionary passed in and leaves the unused options in its place, so
    // ownership is given up before the call and taken back after it.
    AVDictionary* pass = options.release();
    int code = avformat_open_input(&raw, url.c_str(), nullptr, &pass);
    options.reset(pass);
    if (code < 0) // avformat_open_input frees the context on failure
        return Failure(code == AVERROR_EXIT ? "timed out"
                                            : "not readable as media: " + ffmpeg::errorText(code));
    ffmpeg::InputPtr input(raw);

    code = avformat_find_stream_info(input.get(), nullptr);
    // The clock is checked too, so a success that arrives after the deadline still counts as timed
    // out.
    if (Clock::now() >= deadline || code == AVERROR_EXIT)
        return Failure("timed out");
    if (code < 0)
        return Failure("stream information unreadable: " + ffmpeg::errorText(code));

    const AVStream* video = nullptr;
    for (unsigned i = 0; i < input->nb_streams && !video; ++i) {
        const AVStream* stream = input->streams[i];
        // Cover art is stored as a video stream; skipping it makes a song with a cover fail as
        // having no video.
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            video = stream;
    }
    if (!video)
        return Failure("no video stream");

    Result result;
    result.width_px = video->codecpar->width;
    result.height_px = video->codecpar->height;
    if (result.width_px <= 0 || result.height_px <= 0 || result.width_px > limits_.max_side_px ||
        result.height_px > limits_.max_side_px ||
        av_image_check_size(static_cast<unsigned>(result.width_px),
                            static_cast<unsigned>(result.height_px), 0, nullptr) < 0)
        return Failure("unusable frame size " + std::to_string(result.width_px) + " x " +
                       std::to_string(result.height_px));

    if (input->duration == AV_NOPTS_VALUE || input->duration <= 0)
        return Failure("no duration");
    // AV_TIME_BASE is 1,000,000 units per second, so 90,500,000 becomes 90.5 s.
    result.duration_s = static_cast<double>(input->duration) / AV_TIME_BASE;
    if (!std::isfinite(result.duration_s) || result.duration_s > limits_.max_duration_s)
        return Failure("unusable duration");

    result.ok = true;
    return result;
}
