/*
 * Opens a file in steps: checks on the path, the DRM check, FFmpeg's open limited to local files
 * and the listed containers, then the stream information. Decoders are opened one stream at a time
 * from the context this leaves, so open must succeed before bestStream or openDecoder, which use
 * it unchecked; start_s gives 0 without one. Functions that can fail return the reason as text,
 * empty on success.
 */
#include "MediaInput.h"

#include "AsfHeader.h"
#include "DisplayTurn.h"
#include "FfmpegError.h"
#include "MediaTime.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

std::string MediaInput::refusal(const std::string& path) {
    // stat follows symbolic links, so a link is judged by its target.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return std::string("cannot open: ") + std::strerror(errno);
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    if (info.st_size == 0)
        return "empty file";
    return {};
}

std::string MediaInput::fileUrl(const std::string& path) {
    return "file:" + path;
}

std::string MediaInput::open(const std::string& path, AVIOInterruptCB interrupt) {
    input_.reset();
    if (std::string refused = refusal(path); !refused.empty())
        return refused;
    // Comes after refusal because it opens the file itself and would block on a FIFO.
    if (AsfHeader::isDrmProtected(path))
        return AsfHeader::kProtectedReason;
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return "out of memory";
    // The context is allocated by hand so that the callback is in place while avformat_open_input
    // is still running.
    raw->interrupt_callback = interrupt;
    AVDictionary* options_raw = nullptr;
    av_dict_set(&options_raw, "protocol_whitelist", "file", 0);
    av_dict_set(&options_raw, "format_whitelist", kFormats, 0);
    ffmpeg::DictionaryPtr options(options_raw);
    // The call frees the dictionary it is given and puts one with the unused options in its place,
    // so ownership is released before it and taken back afterwards.
    AVDictionary* pass = options.release();
    int rc = avformat_open_input(&raw, fileUrl(path).c_str(), nullptr, &pass);
    options.reset(pass);
    if (rc < 0)
        return ffmpeg::errorText(rc); // avformat_open_input freed the context
    input_.reset(raw);
    // On failure here the context stays held until the next open or the destructor.
    if ((rc = avformat_find_stream_info(input_.get(), nullptr)) < 0)
        return "no stream information: " + ffmpeg::errorText(rc);
    return {};
}

int MediaInput::bestStream(AVMediaType type, int related) const {
    const int index = av_find_best_stream(input_.get(), type, -1, related, nullptr, 0);
    return index < 0 ? -1 : index;
}

std::string MediaInput::openDecoder(int index, Stream& stream, int threads) const {
    AVStream* av_stream = input_->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(av_stream->codecpar->codec_id);
    if (!decoder)
        return std::string("no decoder for ") + avcodec_get_name(av_stream->codecpar->codec_id);
    ffmpeg::CodecPtr codec(avcodec_alloc_context3(decoder));
    if (!codec)
        return "out of memory";
    int rc = avcodec_parameters_to_context(codec.get(), av_stream->codecpar);
    if (rc < 0)
        return ffmpeg::errorText(rc);
    codec->thread_count = threads;
    if (threads > 1)
        codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    codec->pkt_timebase = av_stream->time_base;
    if ((rc = avcodec_open2(codec.get(), decoder, nullptr)) < 0)
        return std::string("cannot open the ") + decoder->name +
               " decoder: " + ffmpeg::errorText(rc);
    // The stream is filled in only once the decoder is open, so a failure leaves the caller's as
    // it was.
    stream.index = index;
    stream.time_base = av_stream->time_base;
    stream.codec = std::move(codec);
    stream.turn_deg = ffmpeg::uprightTurnOf(*av_stream);
    stream.decode_order_stamps = std::strcmp(input_->iformat->name, "avi") == 0;
    stream.sample_aspect_ratio = av_stream->sample_aspect_ratio;
    return {};
}

double MediaInput::start_s() const {
    return input_ ? ffmpeg::startOf_s(*input_) : 0.0;
}
