// The one thread, shared by every player in the process, that hands decoded pictures to their
// sinks when they fall due. Players running in step have their pictures due at the same moments,
// so it wakes once per batch for all of them instead of every player waking for each of its
// frames. Thread-safe.
#pragma once

#include "MasterClock.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class FramePresenter {
public:
    // A player whose pictures the presenter shows.
    class Client {
    public:
        // Presenter thread: shows every picture due by `now` and tells when the next one falls
        // due (none: nothing to do until wake() is called).
        virtual std::optional<MasterClock::TimePoint> presentDue(MasterClock::TimePoint now) = 0;
        // Presenter thread, after presentDue has run for every client of the pass: hands the
        // pictures it chose to the sinks, so the cells of a grid change pictures as one rather
        // than a repaint catching them halfway through the pass.
        virtual void publishChosen() = 0;

    protected:
        ~Client() = default;
    };

    // The process's presenter, made on first use; its thread runs while anybody holds it.
    static std::shared_ptr<FramePresenter> shared();

    FramePresenter();
    ~FramePresenter();
    FramePresenter(const FramePresenter&) = delete;
    FramePresenter& operator=(const FramePresenter&) = delete;

    void add(Client* client);
    // Once it returns, the client is not called any more (waits for a pass using it to finish).
    void remove(Client* client);
    // Something a client's schedule depends on changed: it is asked again straight away. Takes
    // only a lock of its own, so it may be called under any other.
    void wake();

private:
    void run();

    std::mutex clients_mutex_;     // held for a whole pass, so remove() can wait for it
    std::vector<Client*> clients_; // guarded by clients_mutex_

    std::mutex wake_mutex_; // a leaf: nothing else is locked while holding it
    std::condition_variable woken_;
    std::uint64_t wakes_ = 0; // guarded by wake_mutex_
    bool stopping_ = false;   // guarded by wake_mutex_

    std::thread thread_; // started in the constructor, joined in the destructor
};
