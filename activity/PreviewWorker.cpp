/*
 * A one-slot mailbox between callers and a decoding thread: request() overwrites pending_ under
 * the mutex, and run() takes it out, then decodes and delivers with the mutex released. Numbers
 * rise with each request, so comparing with last_number_ after each decoding drops an answer that
 * a newer request has overtaken.
 */
#include "PreviewWorker.h"

#include "ThreadName.h"

PreviewWorker::PreviewWorker(std::string path, PreviewReader::Options options, Delivered delivered)
    : path_(std::move(path)), options_(options), delivered_(std::move(delivered)) {
    thread_ = std::thread([this] { run(); });
}

PreviewWorker::~PreviewWorker() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so the worker cannot miss the wake-up between testing its condition
        // and going to sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::uint64_t PreviewWorker::request(double t_s, bool exact) {
    std::uint64_t number = 0;
    {
        std::lock_guard lock(mutex_);
        number = ++last_number_;
        pending_ = Request{number, t_s, exact};
    }
    wake_.notify_all();
    return number;
}

bool PreviewWorker::superseded(std::uint64_t number) {
    std::lock_guard lock(mutex_);
    return stopping_ || last_number_ != number;
}

void PreviewWorker::run() {
    ThreadName::setCurrent("preview");
    PreviewReader reader(options_);
    // A file that cannot be opened answers every request with no picture.
    const bool readable = reader.open(path_).empty();
    for (;;) {
        Request asked;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
            if (stopping_)
                return;
            asked = *pending_;
            pending_.reset();
        }
        PreviewReader::Picture key = readable ? reader.keyFrame(asked.t_s) : nullptr;
        if (superseded(asked.number))
            continue;
        // Called without mutex_ held, so the callback may itself call request().
        delivered_(asked.number, key);
        // For an unreadable file the null just delivered is the whole answer, even when the exact
        // picture was asked for.
        if (!asked.exact || !readable)
            continue;
        PreviewReader::Picture exact = reader.exact(asked.t_s);
        if (!superseded(asked.number))
            delivered_(asked.number, exact);
    }
}
