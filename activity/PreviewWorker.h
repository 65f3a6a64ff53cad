// Previews of one channel off the window's thread: a thread of its own with a PreviewReader,
// answering the latest time asked for with the key frame at or before it at once and then, when
// asked, the exact picture; a request not yet begun is replaced by a newer one, so a pointer
// moving over the position bar never queues work. Starts on construction; the destructor stops
// and joins the thread within one picture's decoding.
// Thread-safe: request() may be called from any thread; delivered is called on the worker's
// thread, never after the destructor returned.
#pragma once

#include "PreviewReader.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class PreviewWorker {
public:
    // The answer to request number `request`: a key frame first, then the exact picture when it
    // was asked for; null when the file has none there (or cannot be read).
    using Delivered = std::function<void(std::uint64_t request, PreviewReader::Picture picture)>;

    PreviewWorker(std::string path, PreviewReader::Options options, Delivered delivered);
    ~PreviewWorker();
    PreviewWorker(const PreviewWorker&) = delete;
    PreviewWorker& operator=(const PreviewWorker&) = delete;

    // Asks for the picture at channel time t_s, exact or the key frame only; returns the
    // request's number, rising.
    std::uint64_t request(double t_s, bool exact);

private:
    struct Request {
        std::uint64_t number = 0;
        double t_s = 0.0;
        bool exact = false;
    };

    void run();
    // Whether a newer request came since number.
    bool superseded(std::uint64_t number);

    const std::string path_;
    const PreviewReader::Options options_;
    const Delivered delivered_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> pending_; // under mutex_
    std::uint64_t last_number_ = 0;  // under mutex_
    bool stopping_ = false;          // under mutex_

    std::thread thread_;
};
