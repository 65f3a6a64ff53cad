/*
 * Decodes each path on a thread of its own, which opens the file, feeds the video stream's packets
 * to the decoder and counts the pictures that come out. What the threads write in common is the
 * picture count and the first failure text, the latter under a mutex. stop() raises a flag that
 * each thread reads after a picture, then joins; the destructor calls it, so no thread outlives
 * the members it uses.
 */
#include "PlainDecoders.h"

#include "MasterClock.h"
#include "MediaInput.h"
#include "MediaTime.h"

#include <optional>

PlainDecoders::PlainDecoders(const std::vector<std::string>& paths, Pace pace, double rate)
    : pace_(pace), rate_(rate) {
    // A thread may use the other members at once, so they must be initialized before this loop.
    // Each thread holds its own copy of the path, as the caller's vector may be gone before
    // decoding ends.
    for (const std::string& path : paths)
        threads_.emplace_back([this, path] { decode(path); });
}

PlainDecoders::~PlainDecoders() {
    stop();
}

void PlainDecoders::join() {
    // joinable() lets join() run again, as when the destructor follows an explicit join().
    for (std::thread& thread : threads_)
        if (thread.joinable())
            thread.join();
}

void PlainDecoders::stop() {
    stopping_ = true;
    join();
}

std::string PlainDecoders::failure() const {
    std::lock_guard lock(failure_mutex_);
    return failure_;
}

void PlainDecoders::fail(const std::string& why) {
    std::lock_guard lock(failure_mutex_);
    if (failure_.empty())
        failure_ = why;
}

void PlainDecoders::decode(const std::string& path) {
    MediaInput input;
    if (std::string why = input.open(path); !why.empty())
        return fail(path + ": " + why);
    AVFormatContext* context = input.context();
    const int video = input.bestStream(AVMEDIA_TYPE_VIDEO);
    const bool paced = pace_ == Pace::TimeStamps;
    MediaInput::Stream stream;
    if (video < 0)
        return fail(path + ": no video");
    if (std::string why = input.openDecoder(video, stream); !why.empty())
        return fail(path + ": " + why);
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (static_cast<int>(i) != video)
            context->streams[i]->discard = AVDISCARD_ALL; // the demuxer skips them
    const double start_s = input.start_s();
    const auto started = MasterClock::now();
    std::optional<double> first_s;
    auto packet = ffmpeg::makePacket();
    auto frame = ffmpeg::makeFrame();
    // Takes every picture the decoder has ready; false once told to stop.
    const auto receive = [&] {
        while (avcodec_receive_frame(stream.codec.get(), frame.get()) >= 0) {
            pictures_.fetch_add(1, std::memory_order_relaxed);
            const std::int64_t ts = ffmpeg::timestampOf(*frame);
            if (paced && ts != AV_NOPTS_VALUE) {
                const double position_s = ffmpeg::secondsOf(ts, stream.time_base, start_s);
                if (!first_s)
                    first_s = position_s;
                // At rate_ 2, a picture stamped 3 s after a first one at 1 s is due (3 - 1) / 2 =
                // 1 s after started.
                std::this_thread::sleep_until(
                    MasterClock::after(started, (position_s - *first_s) / rate_));
            }
            av_frame_unref(frame.get());
            if (stopping_.load(std::memory_order_relaxed))
                return false;
        }
        return true;
    };
    bool going = true;
    while (going && av_read_frame(context, packet.get()) >= 0) {
        // A damaged packet is skipped, as the player skips it.
        if (packet->stream_index == video &&
            avcodec_send_packet(stream.codec.get(), packet.get()) >= 0)
            going = receive();
        av_packet_unref(packet.get());
    }
    // A null packet starts draining: the decoder hands over the pictures it still holds back.
    if (going && avcodec_send_packet(stream.codec.get(), nullptr) >= 0)
        receive();
}
