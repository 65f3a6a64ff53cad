// What one output file of an export holds, for its manifest: where it is, how it was written and
// which pictures of its channel it holds. A plain value, copied freely.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

struct CopyFacts {
    QString file;      // its name in the export's folder
    QString container; // FFmpeg's muxer
    QString codecs;    // the codec of each stream, in order
    QString options;   // how it was written, as FFmpeg's options
    bool processed = false;

    // Pictures by their times in the channel's own time and their frame numbers (from 0 at the
    // channel's first picture): the first and last written, and the first and last of the range
    // (the one shown at its start, the last one starting at or before its end).
    std::int64_t pictures = 0;
    double first_s = 0.0;
    std::int64_t first_frame = 0;
    double last_s = 0.0;
    std::int64_t last_frame = 0;
    double range_first_s = 0.0;
    std::int64_t range_first_frame = 0;
    double range_last_s = 0.0;
    std::int64_t range_last_frame = 0;
    // The pictures before the range, from the key frame they are decoded from: their length, how
    // many, and whether the container hides them (an edit list) so a player starts at the range.
    double lead_in_s = 0.0;
    std::int64_t lead_in_pictures = 0;
    bool lead_in_hidden = false;
    // Pictures after the range that pictures of the range are predicted from.
    std::int64_t lead_out_pictures = 0;

    qint64 bytes = 0;
    QString sha256; // lowercase hex
};

// How writing one output file ended.
struct CopyOutcome {
    std::string error; // why it failed; empty when written (or nothing was to be written)
    int file_error =
        0; // the errno writing the file failed with, when it did: ENOSPC for a full disk
    bool empty = false; // the range holds no picture of the channel: no file was written
    CopyFacts facts;

    // This outcome failed for why, writing the file with file_error (0: not in writing).
    CopyOutcome& fail(std::string why, int file_failure) {
        error = std::move(why);
        file_error = file_failure;
        return *this;
    }
};
