// An FFmpeg muxer writing one new file of a staging folder, reproducibly: FFmpeg's bitexact flags
// leave out every version string, time of writing and random identifier, so the same packets make
// the same bytes. Not thread-safe: one thread at a time.
#pragma once

#include "OutputFile.h"
#include "StagingFolder.h"

#include <QString>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

class MuxerOutput {
public:
    MuxerOutput() = default;
    ~MuxerOutput();
    MuxerOutput(const MuxerOutput&) = delete;
    MuxerOutput& operator=(const MuxerOutput&) = delete;

    // Creates name in folder for the muxer named muxer (FFmpeg's short name); an empty string on
    // success, otherwise why not.
    std::string open(const StagingFolder& folder, const QString& name, const std::string& muxer);
    AVFormatContext* context() const { return context_; }

    // The header, with the muxer's private options given as "key=value:key=value" (empty: none).
    std::string writeHeader(const std::string& options);
    // One packet, in the output stream's time base; FFmpeg takes its reference.
    std::string write(AVPacket* packet);
    // The trailer and whatever the muxer still buffers, synced to the disk, and the file closed.
    std::string finish();
    // The errno writing the file failed with; 0 while it has not.
    int fileError() const { return file_.error(); }

private:
    std::string failure(const char* what, int code) const;

    OutputFile file_;
    AVFormatContext* context_ = nullptr;
    AVIOContext* io_ = nullptr;
};
