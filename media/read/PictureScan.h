// Reads the packets of a channel's picture stream from the file's start to its end, on a thread
// of its own behind every other (idle priority), and puts its pictures' presentation times in a
// PictureIndex as it goes: those an edit list hides, and those before the first key frame, which
// are never shown, are left out. Reading the packets without decoding them costs little: an hour
// of 1080p H.264 at 4 Mbit/s takes 0.3 s of the processor (MP4; 0.6 s in MPEG-TS) and about 3 s
// from a cold disk. Not thread-safe: made and destroyed on one thread, which the destructor waits
// on until the scan has stopped.
#pragma once

#include <atomic>
#include <string>
#include <thread>

class PictureIndex;

class PictureScan {
public:
    // Scans stream_index of the file at path, of duration_s (0: not known), into `index`, which
    // outlives the scan.
    PictureScan(std::string path, int stream_index, double duration_s, PictureIndex& index);
    ~PictureScan();
    PictureScan(const PictureScan&) = delete;
    PictureScan& operator=(const PictureScan&) = delete;

private:
    static int interruptCallback(void* scan);
    void run();

    const std::string path_;
    const int stream_index_;
    const double duration_s_;
    PictureIndex& index_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
