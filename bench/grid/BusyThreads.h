// Load for the grid benchmarks: threads that each keep a core busy while they live, competing
// with the grid for the processor. Made and destroyed on one thread.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

class BusyThreads {
public:
    explicit BusyThreads(int count) : busy_(count > 0) {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (busy_.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~BusyThreads() {
        busy_ = false;
        for (std::thread& thread : threads_)
            thread.join();
    }
    BusyThreads(const BusyThreads&) = delete;
    BusyThreads& operator=(const BusyThreads&) = delete;

private:
    std::atomic<bool> busy_;
    std::vector<std::thread> threads_;
};
