#include "DecoderThreads.h"

#include "UsableCores.h"

#include <algorithm>
#include <thread>

std::atomic<int> DecoderThreads::extra_in_use_{0};

namespace {
// A little below the sizes named, for pictures cropped or letterboxed (1920 x 800, 3840 x 1600).
constexpr long kFullHdPixels = 1920L * 800;
constexpr long kUltraHdPixels = 3840L * 1600;
} // namespace

int DecoderThreads::wanted(int width, int height, int cores) {
    const long pixels = static_cast<long>(width) * height;
    const int wanted = pixels >= kUltraHdPixels ? 4 : pixels >= kFullHdPixels ? 2 : 1;
    return std::clamp(wanted, 1, std::max(1, cores));
}

int DecoderThreads::granted(int wanted, int extra_in_use, int extra_budget) {
    const int left = std::max(0, extra_budget - extra_in_use);
    return 1 + std::clamp(wanted - 1, 0, left);
}

int DecoderThreads::extraBudget() {
#if defined(__SANITIZE_THREAD__)
    // FFmpeg's frame threads hand their pictures over through atomics of its own, which
    // ThreadSanitizer cannot see: there every decoder works alone on its thread, so that what it
    // hands on is checked as the rest of our sharing is.
    return 0;
#else
    return UsableCores::count();
#endif
}

DecoderThreads::Lease::Lease(int wanted) {
    int in_use = extra_in_use_.load();
    do {
        extra_ = granted(wanted, in_use, extraBudget()) - 1;
    } while (!extra_in_use_.compare_exchange_weak(in_use, in_use + extra_));
}

DecoderThreads::Lease::~Lease() {
    extra_in_use_.fetch_sub(extra_);
}
