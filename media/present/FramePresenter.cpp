/*
 * Runs a loop that asks each registered client what is due, publishes what they chose, then sleeps
 * until the earliest time they named or a wake. The client list and the pass share one mutex, the
 * wake counter and stop flag another, so wake() does not wait for a pass.
 */
#include "FramePresenter.h"

#include "PresentationPass.h"
#include "ThreadName.h"

#include <algorithm>

std::shared_ptr<FramePresenter> FramePresenter::shared() {
    static std::mutex mutex;
    // Weak, so the presenter ends with its last holder; a later call then makes a new one.
    static std::weak_ptr<FramePresenter> current;
    std::lock_guard lock(mutex);
    std::shared_ptr<FramePresenter> presenter = current.lock();
    if (!presenter) {
        presenter = std::make_shared<FramePresenter>();
        current = presenter;
    }
    return presenter;
}

FramePresenter::FramePresenter() {
    thread_ = std::thread(&FramePresenter::run, this);
}

FramePresenter::~FramePresenter() {
    {
        std::lock_guard lock(wake_mutex_);
        stopping_ = true;
    }
    woken_.notify_all();
    thread_.join();
}

void FramePresenter::add(Client* client) {
    {
        std::lock_guard lock(clients_mutex_);
        clients_.push_back(client);
    }
    wake();
}

void FramePresenter::remove(Client* client) {
    // Must not be reached from a client's callback: the pass holds this mutex, which is not
    // recursive.
    std::lock_guard lock(clients_mutex_);
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

void FramePresenter::wake() {
    {
        std::lock_guard lock(wake_mutex_);
        ++wakes_;
    }
    woken_.notify_one();
}

void FramePresenter::run() {
    ThreadName::setCurrent("tl-present");
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::lock_guard lock(wake_mutex_);
            if (stopping_)
                return;
            // Taken before the clients are asked: a wake() during the pass leaves wakes_ ahead of
            // seen, so the wait below returns at once instead of missing it.
            seen = wakes_;
        }
        std::optional<MasterClock::TimePoint> next;
        {
            std::lock_guard lock(clients_mutex_);
            const auto now = MasterClock::now();
            for (Client* client : clients_)
                if (const auto due = client->presentDue(now))
                    next = next ? std::min(*next, *due) : *due;
            const std::uint64_t pass = PresentationPass::begin();
            for (Client* client : clients_)
                client->publishChosen();
            PresentationPass::release(pass);
        }
        std::unique_lock lock(wake_mutex_);
        const auto changed = [&] { return stopping_ || wakes_ != seen; };
        if (next)
            woken_.wait_until(lock, *next, changed);
        else
            woken_.wait(lock, changed);
    }
}
