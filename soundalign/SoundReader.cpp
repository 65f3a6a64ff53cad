/*
 * Opens the file, picks one audio stream and runs its packets through the decoder into a
 * SoundCollector, which places and resamples the frames. The loop ends when the collector is full,
 * the input gives no more or cancel is set. Cancelling also makes FFmpeg's blocking calls fail, so
 * cancel is looked at before such a failure is taken for a bad file or the end of the sound.
 */
#include "SoundReader.h"

#include "MediaInput.h"
#include "MediaTime.h"
#include "SoundCollector.h"

#include <algorithm>

namespace {

int interrupted(void* cancel) {
    // FFmpeg polls this while it blocks; a nonzero answer makes the call give up.
    return static_cast<const std::atomic<bool>*>(cancel)->load(std::memory_order_relaxed) ? 1 : 0;
}

} // namespace

SoundReader::Sound SoundReader::read(const std::string& path, int rate_hz, double length_s,
                                     const std::atomic<bool>& cancel, const Progress& progress) {
    Sound sound;
    // This and unreadable move sound out, so their result must be returned at once.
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
    // Comes before the failure test, as an interrupted open fails too and would be reported as
    // Unreadable.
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
    SoundCollector collector(rate_hz, limit, input.start_s(), stream.time_base);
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
            // Any failure to read, the end of the file included, ends the loop. The null packet
            // makes the decoder release the frames it holds back, which are collected below before
            // the break.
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
        // With 60000 samples at 2000 Hz and 120 s expected this is 30 / 120 = 0.25. The cap is for
        // files that hold more sound than their header says.
        const double fraction = std::min(1.0, double(collector.size()) / rate_hz / expected_s);
        // Steps of at least a hundredth keep the callback from running for every packet.
        if (progress && fraction >= reported + 0.01) {
            reported = fraction;
            progress(fraction);
        }
    }
    // An interrupted av_read_frame looks like the end of the file, so a cancelled read can leave
    // the loop by the break.
    if (cancel.load())
        return stopped();
    collector.finish();
    sound.level_rms = collector.levelRms();
    sound.samples = collector.take();
    if (progress)
        progress(1.0);
    return sound;
}
