// Writes remembered states on a thread of its own, so that the UI thread only hands over a copy
// of the state and never waits for the disk. States handed for one set while a write is under way
// gather: only the last of them is written next, so a burst of changes (an offset stepped many
// times a second) costs one write, not one each. Flush waits until everything handed is written;
// the destructor writes what is still waiting, then stops. A failed write is kept for the caller
// to tell the user. Thread-safe: every member may be called from any thread.
#pragma once

#include "SetState.h"

#include <QString>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class SetStateStore;

class SetStateWriter {
public:
    // Writes state for the set with identity; returns an error text, empty on success.
    using Write = std::function<QString(const QString& identity, const SetState& state)>;

    // Writes with store's Save; store outlives the writer.
    explicit SetStateWriter(const SetStateStore& store);
    explicit SetStateWriter(Write write);
    ~SetStateWriter();
    SetStateWriter(const SetStateWriter&) = delete;
    SetStateWriter& operator=(const SetStateWriter&) = delete;

    // Has state written for the set soon, in place of any state of it still waiting.
    void Hand(const QString& identity, SetState state);
    // Returns once every state handed before the call is written, or has failed.
    void Flush();

    struct Failure {
        QString identity;
        QString error;
    };
    // The writes that failed since the last call, oldest first.
    std::vector<Failure> TakeFailures();

private:
    void Run();

    const Write write_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<QString, SetState> waiting_; // by identity, under mutex_
    bool writing_ = false;                // under mutex_
    bool stopping_ = false;               // under mutex_
    std::vector<Failure> failures_;       // under mutex_
    std::thread thread_;                  // started last, joined first
};
