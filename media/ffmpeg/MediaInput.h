// An open media file and its decoders: the one place that opens a file with FFmpeg for playing or
// for reading it back (the engine, the benchmark, the tests). Not thread-safe: one thread at a
// time; a decoder it opened may be handed to another thread.
#pragma once

#include "FfmpegPtr.h"

#include <string>

class MediaInput {
public:
    struct Stream {
        int index = -1;
        AVRational time_base{1, 1000};
        ffmpeg::CodecPtr codec;
        int turn_deg = 0; // the clockwise turn that shows its pictures upright
        // A packet's stamp is its slot in decode order, its picture's own only without
        // B-frames (AVI).
        bool decode_order_stamps = false;
        // The shape of its pixels as the container gives it, which wins over the codec's (as in
        // FFmpeg's own players); 0/1 where the container gives none.
        AVRational sample_aspect_ratio{0, 1};
    };

    // Self-contained containers only: playlist and concatenating demuxers could make a crafted
    // file open other files, so they never get a chance.
    static constexpr const char* kFormats =
        "asf,avi,matroska,webm,mov,mp4,m4a,3gp,3g2,mj2,mpeg,mpegts,flv";

    // Why path cannot be opened as a recording, checked before FFmpeg touches it: a FIFO or device
    // would block the open itself, where no interrupt reaches. Empty when it may be opened.
    static std::string refusal(const std::string& path);
    // The name FFmpeg is given for a local file: a colon in the path (a recording named after
    // its time of day) is never read as a protocol, so a name cannot make FFmpeg open something
    // else.
    static std::string fileUrl(const std::string& path);

    // Opens path, a local file only and not DRM protected, and reads its stream information;
    // interrupt, when given, can cut any blocking call short. An empty string on success, otherwise
    // why it failed.
    std::string open(const std::string& path, AVIOInterruptCB interrupt = {nullptr, nullptr});
    AVFormatContext* context() const { return input_.get(); }

    // The stream of this type FFmpeg finds best (related: a video stream the sound belongs with);
    // -1 when there is none.
    int bestStream(AVMediaType type, int related = -1) const;
    // Opens the decoder of stream index into `stream`, told its packets' time base: on `threads`
    // threads, single-threaded unless asked (many players run side by side: one thread each
    // keeps the machine's cores for the others and costs no thread start-up; a large picture
    // may get more, within the engine's budget). An empty string on success.
    std::string openDecoder(int index, Stream& stream, int threads = 1) const;
    // The file's start time: positions are counted in seconds from it.
    double start_s() const;

private:
    ffmpeg::InputPtr input_;
};
