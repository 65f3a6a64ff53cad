/*
 * Generates a beating-tone video for each channel, plays the set in a screen grid and works out
 * which media position should be heard at a given instant. Load builds and renders the set, Watch
 * samples the heard cell's clock into moments_, and MainAt interpolates between those samples, so
 * it has answers only for times Watch has covered. LevelAt, FrequencyOf and Edges measure sound
 * without touching the grid. DecodedLag_s runs Edges over a channel's decoded file to find the
 * delay a comparison must allow for.
 */
#include "ToneGrid.h"

#include "MediaInput.h"
#include "MediaTime.h"
#include "PlayerTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// The grid gets pointers to set_ and panel_, which are declared before it and so outlive it. set_
// is still empty here; Load fills it before rendering.
ToneGrid::ToneGrid() {
    panel_.resize(673, 410);
    panel_.show();
    grid_.SetVideoSet(&set_);
    grid_.SetParentPanel(&panel_);
    grid_.CreateCells();
}

// Appends to set_, so channel i carries tone i only when this runs once on a fresh object.
bool ToneGrid::Load(const std::vector<double>& durations_s) {
    for (std::size_t i = 0; i < durations_s.size(); ++i) {
        fixture::WmvSpec spec;
        spec.width = 176;
        spec.height = 144;
        spec.duration_s = durations_s[i];
        spec.audio_rate_hz = kRateHz;
        spec.audio_channels = 1;
        spec.tone_hz = toneHz(i);
        spec.tone_beat_s = kBeatS;
        const QString path = playertest::fixturePath(
            "tone-" + std::to_string(i) + "-" + std::to_string(durations_s[i]), spec);
        if (path.isEmpty())
            return false;
        set_.Channels.push_back({path.toStdString(), durations_s[i], 176, 144});
        set_.MaxDuration = std::max(set_.MaxDuration, durations_s[i]);
    }
    set_.MaxWidth = 176;
    set_.MaxHeight = 144;
    set_.NameChannels();
    grid_.Render();
    return playertest::waitFor([&] {
        return std::all_of(
            grid_.GetCells().begin(), grid_.GetCells().end(),
            [](const ScreenCell& c) { return c.Player->playState() == PlayState::Stopped; });
    });
}

void ToneGrid::Note() {
    Moment moment;
    // The cell heard: the main play cell unless another was chosen (on one clock with it).
    moment.main = grid_.GetHeardCell();
    // The clock is read between two looks at the time; a moment whose looks lie apart (the
    // thread was preempted) is not noted.
    const auto before = Clock::now();
    moment.position_s = grid_.GetPlayPos();
    moment.at = Clock::now();
    moment.rate = grid_.GetSpeed();
    if (moment.at - before > std::chrono::milliseconds(1))
        return;
    // The midpoint halves the doubt: looks 0.4 ms apart put the stamp within 0.2 ms of the
    // position's reading, and 0.5 ms is the worst case kept.
    moment.at = before + (moment.at - before) / 2;
    moment.playing = grid_.GetState() == GridState::Playing &&
                     grid_.GetCells().at(moment.main).Player->playState() == PlayState::Playing;
    moments_.push_back(moment);
}

bool ToneGrid::Watch(const std::function<bool()>& done, int timeout_ms) {
    return playertest::waitFor(
        [&] {
            // Noted first, so done() can already see the newest moment.
            Note();
            return done();
        },
        timeout_ms);
}

// The position may stray by 2 ms, or more in proportion at speeds above 1. At speed 2, moments 10
// ms apart should differ by 0.020 s: 0.023 passes, 0.025 does not. A gap of 0.25 s or more fails
// even if the positions agree.
bool ToneGrid::Steady(const Moment& from, const Moment& to) {
    const double between_s = std::chrono::duration<double>(to.at - from.at).count();
    // Moments lie a few milliseconds apart unless the thread was held up (on a busy machine, for
    // tens of milliseconds at times); in between nothing may have moved the clock but time at
    // the grid's speed: a start, a seek, a pause, a hold or a change of speed in between would
    // show in its position.
    return from.playing && to.playing && from.main == to.main && from.rate == to.rate &&
           between_s < kBeatS / 2 &&
           std::abs(to.position_s - from.position_s - between_s * from.rate) <
               0.002 * std::max(1.0, from.rate);
}

std::optional<ToneGrid::Heard> ToneGrid::MainAt(Clock::time_point at) const {
    // The binary search relies on moments_ being in time order, which holds because Note appends
    // readings of a steady clock.
    const auto after =
        std::lower_bound(moments_.begin(), moments_.end(), at,
                         [](const Moment& moment, Clock::time_point t) { return moment.at < t; });
    if (after == moments_.begin() || after == moments_.end() || !Steady(*std::prev(after), *after))
        return std::nullopt;
    // Walks outwards one pair at a time, so steady_s and ahead_s end at the nearest break on
    // either side.
    auto since = std::prev(after);
    while (since != moments_.begin() && Steady(*std::prev(since), *since))
        --since;
    auto until = after;
    while (std::next(until) != moments_.end() && Steady(*until, *std::next(until)))
        ++until;
    const Moment& before = *std::prev(after);
    return Heard{before.main,
                 before.position_s +
                     std::chrono::duration<double>(at - before.at).count() * before.rate,
                 before.rate, std::chrono::duration<double>(at - since->at).count(),
                 std::chrono::duration<double>(until->at - at).count()};
}

double ToneGrid::LevelAt(const float* samples, int count, double hz) {
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * hz / kRateHz);
    double s1 = 0.0;
    double s2 = 0.0;
    for (int i = 0; i < count; ++i) {
        const double s0 = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // A steady tone of amplitude A leaves a magnitude near A * count / 2, hence the factor 2 /
    // count. Rounding can push the sum slightly below zero, which the max keeps out of the root.
    // count must be above 0.
    return 2.0 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2)) / count;
}

double ToneGrid::FrequencyOf(const float* samples, int count) {
    std::optional<double> first;
    double last = 0.0;
    // Starts at -1 because n crossings enclose n - 1 cycles: 11 crossings spread over 800 samples
    // give 10 * 48000 / 800 = 600 Hz.
    int cycles = -1;
    for (int i = 1; i < count; ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            // Places the crossing between two samples by a straight line: -0.1 at index 4 and 0.3
            // at index 5 give 4.25.
            last = i - 1 + samples[i - 1] / (samples[i - 1] - samples[i]);
            first = first.value_or(last);
            ++cycles;
        }
    return cycles > 0 ? cycles * kRateHz / (last - *first) : 0.0;
}

std::vector<double> ToneGrid::Edges(const std::vector<float>& samples, double hz, double level,
                                    int window, int hop) {
    std::vector<double> edges;
    double last = -1.0;
    for (std::size_t at = 0; at + window <= samples.size(); at += hop) {
        const double now = LevelAt(samples.data() + at, window, hz);
        // The two levels lie on opposite sides of half, so now - last is never zero. With level
        // 0.1, window 480 and hop 48, levels 0.03 then 0.07 at 4800 give 4800 - 48 + 240 + 24 =
        // 5016.
        if (last >= 0.0 && (last < level / 2) != (now < level / 2))
            edges.push_back(static_cast<double>(at) - hop + window / 2.0 +
                            hop * (level / 2 - last) / (now - last));
        last = now;
    }
    return edges;
}

std::optional<double> ToneGrid::DecodedLag_s(std::size_t channel) const {
    MediaInput input;
    MediaInput::Stream stream;
    if (!input.open(set_.Channels.at(channel).FileName).empty())
        return std::nullopt;
    const int index = input.bestStream(AVMEDIA_TYPE_AUDIO);
    if (index < 0 || !input.openDecoder(index, stream).empty())
        return std::nullopt;
    AVCodecContext* codec = stream.codec.get();
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    // The fixtures' sound is mono; the decoder gives it as floats.
    std::vector<float> sound;
    std::optional<double> first_s;
    const auto receive = [&] {
        while (avcodec_receive_frame(codec, frame.get()) == 0) {
            if (!first_s)
                first_s = ffmpeg::secondsOf(ffmpeg::timestampOf(*frame), stream.time_base,
                                            input.start_s());
            if (frame->format == AV_SAMPLE_FMT_FLTP || frame->format == AV_SAMPLE_FMT_FLT) {
                const auto* samples = reinterpret_cast<const float*>(frame->data[0]);
                sound.insert(sound.end(), samples, samples + frame->nb_samples);
            }
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.context(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(codec, packet.get()) == 0)
            receive();
        av_packet_unref(packet.get());
    }
    // A null packet makes the decoder hand out the frames it still holds.
    avcodec_send_packet(codec, nullptr);
    receive();
    std::vector<double> lags_s;
    for (double edge : Edges(sound, toneHz(channel), kToneLevel, kRateHz / 100, kRateHz / 1000)) {
        const double at_s = *first_s + edge / kRateHz;
        // Tones switch every 0.25 s, so the lag is the distance to the nearest multiple: 0.763 s
        // gives 0.013 s. Only lags under 0.125 s either way can be told apart.
        lags_s.push_back(at_s - std::round(at_s / (kBeatS / 2)) * (kBeatS / 2));
    }
    if (!first_s || lags_s.empty())
        return std::nullopt;
    std::nth_element(lags_s.begin(), lags_s.begin() + lags_s.size() / 2, lags_s.end());
    return lags_s[lags_s.size() / 2];
}
