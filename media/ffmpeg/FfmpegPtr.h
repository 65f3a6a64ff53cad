// Owning smart pointers for the FFmpeg objects the engine uses, so every one is freed exactly once.
// Thread-safe as far as the objects they hold are: each pointer belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libavutil/tx.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace ffmpeg {

struct InputCloser {
    void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
struct CodecFreer {
    void operator()(AVCodecContext* ctx) const { avcodec_free_context(&ctx); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerFreer {
    void operator()(SwsContext* ctx) const { sws_freeContext(ctx); }
};
struct ResamplerFreer {
    void operator()(SwrContext* ctx) const { swr_free(&ctx); }
};
struct DictionaryFreer {
    void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};
struct TransformFreer {
    void operator()(AVTXContext* ctx) const { av_tx_uninit(&ctx); }
};
// Memory from av_malloc: aligned as FFmpeg's transforms want their arrays.
struct BufferFreer {
    void operator()(void* data) const { av_free(data); }
};

using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFreer>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFreer>;
using DictionaryPtr = std::unique_ptr<AVDictionary, DictionaryFreer>;
using TransformPtr = std::unique_ptr<AVTXContext, TransformFreer>;
template <typename T> using BufferPtr = std::unique_ptr<T[], BufferFreer>;

inline FramePtr makeFrame() {
    return FramePtr(av_frame_alloc());
}
inline PacketPtr makePacket() {
    return PacketPtr(av_packet_alloc());
}
// An uninitialised array of count values of T, aligned for FFmpeg's transforms; null when out of
// memory.
template <typename T> BufferPtr<T> makeBuffer(std::size_t count) {
    return BufferPtr<T>(static_cast<T*>(av_malloc_array(count, sizeof(T))));
}

} // namespace ffmpeg
