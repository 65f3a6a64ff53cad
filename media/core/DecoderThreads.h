// How many threads each video decoder may use: one for pictures up to about 720p, more for 1080p
// and 4K, out of one budget of extra threads for the whole process, so that a grid of 32 large
// channels never starts 32 times as many threads as one channel would. The decisions are pure
// functions; the budget is process-wide and thread-safe.
#pragma once

#include <atomic>

class DecoderThreads {
public:
    // Threads a decoder of pictures of width x height wants on a machine of `cores`: 1 below
    // 1080p, 2 from 1080p, 4 from 4K, never more than the cores.
    static int wanted(int width, int height, int cores);
    // Threads granted for `wanted` when `extra_in_use` of the budget's `extra_budget` threads
    // beyond every decoder's own one are taken: at least 1, the rest as far as the budget goes.
    static int granted(int wanted, int extra_in_use, int extra_budget);
    // The process's budget of extra threads: one per processor.
    static int extraBudget();

    // Threads taken from the process's budget for one decoder, given back when it goes.
    class Lease {
    public:
        Lease() = default;
        // Takes what `wanted` is granted now.
        explicit Lease(int wanted);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        int threads() const { return 1 + extra_; }

    private:
        int extra_ = 0;
    };

private:
    static std::atomic<int> extra_in_use_;
};
