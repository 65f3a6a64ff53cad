/*
 * Hand puts states in a map, and the loop in Run takes them out one set at a time and writes them
 * with the mutex released, so callers are not held up by a write. One condition variable serves
 * both sides: it wakes the worker for new states or the stop, and Flush when a write ends.
 */
#include "SetStateWriter.h"

#include "SetStateStore.h"

#include <exception>
#include <utility>

SetStateWriter::SetStateWriter(const SetStateStore& store)
    : SetStateWriter([&store](const QString& identity, const SetState& state) {
          return store.Save(identity, state);
      }) {}

SetStateWriter::SetStateWriter(Write write)
    : write_(std::move(write)), thread_([this] { Run(); }) {}

SetStateWriter::~SetStateWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void SetStateWriter::Hand(const QString& identity, SetState state) {
    {
        std::lock_guard lock(mutex_);
        waiting_.insert_or_assign(identity, std::move(state));
    }
    changed_.notify_all();
}

void SetStateWriter::Flush() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && !writing_; });
}

std::vector<SetStateWriter::Failure> SetStateWriter::TakeFailures() {
    std::lock_guard lock(mutex_);
    return std::exchange(failures_, {});
}

void SetStateWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !waiting_.empty() || stopping_; });
        // Tests the map and not stopping_, so states still waiting at the stop are written before
        // the thread ends.
        if (waiting_.empty())
            return; // stopping, with everything written
        auto next = waiting_.extract(waiting_.begin());
        // Set before unlocking: the map may be empty by now, and Flush would otherwise return
        // during the write.
        writing_ = true;
        lock.unlock();
        QString error;
        try {
            error = write_(next.key(), next.mapped());
        } catch (const std::exception& failure) {
            error = QString::fromLocal8Bit(failure.what());
        }
        lock.lock();
        writing_ = false;
        if (!error.isEmpty())
            failures_.push_back({next.key(), error});
        changed_.notify_all();
    }
}
