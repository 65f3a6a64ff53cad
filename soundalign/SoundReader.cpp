#include "SoundReader.h"

#include "FfmpegError.h"
#include "FrameResampler.h"
#include "MediaInput.h"
#include "MediaTime.h"

#include <algorithm>
#include <cmath>

namespace {

int interrupted(void* cancel) {
    return static_cast<const std::atomic<bool>*>(cancel)->load(std::memory_order_relaxed) ? 1 : 0;
}

// Turns decoded frames into mono float at the rate wanted, and places them in the sound.
class Collector {
public:
    Collector(int rate_hz, std::size_t limit, double start_s, AVRational time_base)
        : rate_hz_(rate_hz), limit_(limit), start_s_(start_s), time_base_(time_base),
          resampler_(1, AV_SAMPLE_FMT_FLT, rate_hz) {
        samples_.reserve(limit);
    }

    // False when the frame's sound cannot be converted (problem says why).
    bool add(const AVFrame& frame) {
        std::string failure;
        if (!resampler_.forFrame(frame, failure)) {
            problem_ = "sound cannot be converted: " + failure;
            return false;
        }
        const std::int64_t ts = ffmpeg::timestampOf(frame);
        std::size_t skip = 0;
        if (ts != AV_NOPTS_VALUE) {
            const auto at = std::llround(ffmpeg::secondsOf(ts, time_base_, start_s_) * rate_hz_);
            // A gap (or sound starting late) is silence; a few samples either way are the
            // resampler's rounding, and sound from before the start is dropped.
            const auto size = static_cast<long long>(samples_.size());
            if (at > size + rate_hz_ / 100)
                samples_.resize(std::min<std::size_t>(limit_, static_cast<std::size_t>(at)));
            else if (at < 0 && size == 0)
                skip = static_cast<std::size_t>(-at);
        }
        return convert(frame.extended_data, frame.nb_samples, skip);
    }
    // Drains what the resampler still holds.
    void finish() {
        if (resampler_.current())
            convert(nullptr, 0, 0);
    }
    bool full() const { return samples_.size() >= limit_; }
    std::size_t size() const { return samples_.size(); }
    const std::string& problem() const { return problem_; }
    std::vector<float> take() {
        samples_.resize(std::min(samples_.size(), limit_));
        return std::move(samples_);
    }

private:
    bool convert(const std::uint8_t* const* in, int count, std::size_t skip) {
        const int capacity = swr_get_out_samples(resampler_.current(), count);
        if (capacity <= 0)
            return true;
        const std::size_t at = samples_.size();
        samples_.resize(at + static_cast<std::size_t>(capacity));
        auto* out = reinterpret_cast<std::uint8_t*>(samples_.data() + at);
        const int converted = swr_convert(resampler_.current(), &out, capacity,
                                          const_cast<const std::uint8_t**>(in), count);
        if (converted < 0) {
            samples_.resize(at);
            problem_ = "sound cannot be converted: " + ffmpeg::errorText(converted);
            return false;
        }
        samples_.resize(at + static_cast<std::size_t>(converted));
        samples_.erase(samples_.begin() + static_cast<std::ptrdiff_t>(at),
                       samples_.begin() + static_cast<std::ptrdiff_t>(
                                              at + std::min<std::size_t>(skip, converted)));
        return true;
    }

    const int rate_hz_;
    const std::size_t limit_;
    const double start_s_;
    const AVRational time_base_;
    FrameResampler resampler_;
    std::vector<float> samples_;
    std::string problem_;
};

} // namespace

SoundReader::Sound SoundReader::read(const std::string& path, int rate_hz, double length_s,
                                     const std::atomic<bool>& cancel, const Progress& progress) {
    Sound sound;
    const auto stopped = [&] {
        sound.outcome = Outcome::Cancelled;
        sound.samples.clear();
        return std::move(sound);
    };
    const auto unreadable = [&](std::string problem) {
        sound.outcome = Outcome::Unreadable;
        sound.problem = std::move(problem);
        return std::move(sound);
    };

    MediaInput input;
    const std::string failure =
        input.open(path, {interrupted, const_cast<std::atomic<bool>*>(&cancel)});
    if (cancel.load())
        return stopped();
    if (!failure.empty())
        return unreadable(failure);
    const int audio = input.bestStream(AVMEDIA_TYPE_AUDIO, input.bestStream(AVMEDIA_TYPE_VIDEO));
    if (audio < 0) {
        sound.outcome = Outcome::NoSound;
        return sound;
    }
    MediaInput::Stream stream;
    if (std::string problem = input.openDecoder(audio, stream); !problem.empty())
        return unreadable(problem);
    AVFormatContext* context = input.context();
    // Only the sound is wanted: the demuxer skips every other stream's packets.
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (static_cast<int>(i) != audio)
            context->streams[i]->discard = AVDISCARD_ALL;

    // The share read is judged against the length wanted, or the file's when that is shorter.
    const double expected_s =
        std::max(1e-3, std::min(length_s, ffmpeg::headerDurationOf_s(*context).value_or(length_s)));
    const auto limit = static_cast<std::size_t>(std::max(0.0, length_s) * rate_hz);
    Collector collector(rate_hz, limit, input.start_s(), stream.time_base);
    auto packet = ffmpeg::makePacket();
    auto frame = ffmpeg::makeFrame();
    if (!packet || !frame)
        return unreadable("out of memory");
    double reported = 0.0;
    bool draining = false;
    while (!collector.full()) {
        if (cancel.load(std::memory_order_relaxed))
            return stopped();
        // A damaged packet loses its own sound only: what sending it says is not needed.
        if (av_read_frame(context, packet.get()) < 0) {
            draining = true;
            avcodec_send_packet(stream.codec.get(), nullptr);
        } else if (packet->stream_index == audio) {
            avcodec_send_packet(stream.codec.get(), packet.get());
            av_packet_unref(packet.get());
        } else {
            av_packet_unref(packet.get());
            continue;
        }
        while (avcodec_receive_frame(stream.codec.get(), frame.get()) >= 0) {
            const bool added = collector.add(*frame);
            av_frame_unref(frame.get());
            if (!added)
                return unreadable(collector.problem());
        }
        if (draining)
            break;
        const double fraction = std::min(1.0, double(collector.size()) / rate_hz / expected_s);
        if (progress && fraction >= reported + 0.01) {
            reported = fraction;
            progress(fraction);
        }
    }
    if (cancel.load())
        return stopped();
    collector.finish();
    sound.samples = collector.take();
    if (progress)
        progress(1.0);
    return sound;
}
