// Plays sound faster or slower without changing its pitch: FFmpeg's atempo filter over packed
// sound of one format, with the media position of everything it gives out. Owns its filter graph.
// Not thread-safe: used by one thread at a time (a player's audio thread).
#pragma once

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/samplefmt.h>
}

struct AVFilterGraph;
struct AVFilterContext;

class TempoFilter {
public:
    // The sound that came out: `data` lasts its length in sound, and holds the media from
    // position_s on at `tempo` media seconds per second of sound.
    struct Piece {
        QByteArray data;
        double position_s = 0.0;
    };

    // Sound of this packed format, sample rate and channel count, played `tempo` times as fast.
    TempoFilter(AVSampleFormat format, int rate_hz, int channels, double tempo);
    ~TempoFilter();
    TempoFilter(const TempoFilter&) = delete;
    TempoFilter& operator=(const TempoFilter&) = delete;

    // The tempo each atempo in the chain takes: one instance where its range reaches the tempo,
    // below that two, each taking the square root.
    static std::vector<double> chain(double tempo);

    double tempo() const { return tempo_; }
    // Why the filter cannot be used; empty when it can.
    const std::string& failure() const { return failure_; }
    // Takes `frames` frames of sound holding the media from position_s on; returns what the
    // filter gives out for it (the filter holds back some sound, which comes with later input).
    // Sound that does not follow on from the last input (a gap) starts the filter afresh.
    std::vector<Piece> push(const QByteArray& data, double position_s);

private:
    struct GraphFreer {
        void operator()(AVFilterGraph* graph) const;
    };
    // Makes the filter graph anew, for input from position_s on; leaves it empty, with failure_
    // set, when it cannot be made.
    void build(double position_s);

    const AVSampleFormat format_;
    const int rate_hz_;
    const int channels_;
    const int bytes_per_frame_;
    const double tempo_;
    std::string failure_;
    std::unique_ptr<AVFilterGraph, GraphFreer> graph_;
    AVFilterContext* source_ = nullptr; // owned by graph_
    AVFilterContext* sink_ = nullptr;   // owned by graph_
    double origin_s_ = 0.0;             // the media position of the first input since build
    std::int64_t frames_in_ = 0;        // since build
    std::int64_t frames_out_ = 0;       // since build
};
