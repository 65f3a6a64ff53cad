// Where a worker's threads leave their reports for the UI thread: Post from any thread, and the
// UI thread is woken to take every report waiting, in the order posted. Thread-safe: Post from
// any thread; everything else on the UI thread.
#pragma once

#include "MailboxWake.h"

#include <QObject>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

template <typename Report> class UiMailbox {
public:
    // receiver: lives on the UI thread and owns the mailbox; deliver: called there with every
    // report waiting, oldest first, never with none.
    UiMailbox(QObject& receiver, std::function<void(std::vector<Report>)> deliver)
        : Deliver(std::move(deliver)), Wake([this] { Take(); }) {
        Wake.moveToThread(receiver.thread());
    }
    // A post in progress on another thread is over before the mailbox goes: it wakes the UI
    // thread under the lock taken here (a thread pool's own join is invisible to sanitizers). A
    // wake still on its way goes with the mailbox's waker.
    ~UiMailbox() { const std::lock_guard lock(Mutex); }
    UiMailbox(const UiMailbox&) = delete;
    UiMailbox& operator=(const UiMailbox&) = delete;

    void Post(Report report) {
        const std::lock_guard lock(Mutex);
        Waiting.push_back(std::move(report));
        // One wake for the reports that come before it is taken: it takes them all.
        if (Waiting.size() == 1)
            Wake.Post();
    }

    // Forgets the reports waiting; a wake already on its way then finds none.
    void Drop() {
        const std::lock_guard lock(Mutex);
        Waiting.clear();
    }

private:
    void Take() {
        std::vector<Report> reports;
        {
            const std::lock_guard lock(Mutex);
            reports.swap(Waiting);
        }
        if (!reports.empty())
            Deliver(std::move(reports));
    }

    const std::function<void(std::vector<Report>)> Deliver;
    std::mutex Mutex;
    std::vector<Report> Waiting; // guarded by Mutex
    MailboxWake Wake;            // last: made once the rest is, and gone first
};
