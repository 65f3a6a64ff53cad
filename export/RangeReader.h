// Reads the packets of one channel that a range of its own time needs, in the file's order, from
// the key frame at or before the range's first picture: its pictures told apart as lead-in
// (decoded only to reach the first picture of the range), the range itself, and lead-out (later
// pictures that ones of the range are predicted from), with the sound from the key frame to the
// end of the range. Only reads. Not thread-safe: one thread at a time.
#pragma once

#include "CopyFacts.h"
#include "ExportRequest.h"
#include "FfmpegPtr.h"
#include "MediaInput.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class RangeReader {
public:
    enum class Kind : std::uint8_t { LeadIn, Range, LeadOut, Sound };

    // Opens path and finds the range from in_s to out_s (both included, seconds of the
    // channel's own time), reading from its key frame; cancel cuts every read short. An empty
    // string on success, otherwise why not.
    std::string open(const std::string& path, double in_s, double out_s,
                     const std::atomic<bool>& cancel);
    // The range lies before the channel's first picture or after its last: nothing to copy.
    bool empty() const { return empty_; }
    // open() for a copy of channel's range: false when there is nothing to copy, with outcome
    // saying why not or that the range is empty.
    bool openFor(const ExportChannel& channel, double in_s, double out_s,
                 const std::atomic<bool>& cancel, CopyOutcome& outcome);

    // The next packet, with its kind; false at the end, and on failure with error() saying why.
    bool next(AVPacket* packet, Kind& kind);
    const std::string& error() const { return error_; }

    const MediaInput& input() const { return input_; }
    AVFormatContext* context() const { return input_.context(); }
    int videoStream() const { return video_; }
    const std::vector<int>& soundStreams() const { return sound_; }
    AVRational videoTimeBase() const;

    // Time stamps in the video stream's time base: the key frame the packets start from, the
    // first picture of the range (the one shown at its start) and the range's end.
    std::int64_t keyPts() const { return key_pts_; }
    std::int64_t firstPts() const { return first_pts_; }
    std::int64_t outPts() const { return out_pts_; }
    // A time stamp of stream as seconds of the channel's own time.
    double positionOf(std::int64_t ts, int stream) const;
    // How far the reading has come from the key frame to the end of the range, 0 to 1.
    double progress() const { return progress_; }

private:
    enum class Search : std::uint8_t { Found, Late, Failed };

    std::string openInput(const std::string& path);
    Search search(bool from_start);
    void settleStart();
    // What becomes of a packet once the start is found: handed on (into ready_), held, dropped.
    void classify(ffmpeg::PacketPtr packet);
    bool soundIndex(int stream, std::size_t& index) const;
    std::int64_t toVideo(std::int64_t ts, int stream) const;

    MediaInput input_;
    const std::atomic<bool>* cancel_ = nullptr;
    std::string error_;
    int video_ = -1;
    std::vector<int> sound_;
    std::vector<bool> sound_done_;
    bool video_done_ = false;
    bool eof_ = false;
    bool empty_ = false;
    std::int64_t in_pts_ = 0;
    std::int64_t out_pts_ = 0;
    std::int64_t end_pts_ = 0; // where the last picture of the range ends, at the latest
    std::int64_t key_pts_ = AV_NOPTS_VALUE;
    std::int64_t first_pts_ = AV_NOPTS_VALUE;
    double progress_ = 0.0;
    std::deque<ffmpeg::PacketPtr> pending_; // read while looking for the start
    std::deque<ffmpeg::PacketPtr> held_;    // pictures after the range, kept until needed
    std::deque<std::pair<ffmpeg::PacketPtr, Kind>> ready_;
};
