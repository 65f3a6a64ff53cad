#include "PresentationPass.h"

#include <atomic>

namespace {
// Written by the presenter thread; a sink that reads a pass as released must also see every
// picture of it, hence release and acquire.
std::atomic<std::uint64_t> passes_begun{0};
std::atomic<std::uint64_t> underway_pass{0}; // 0 between passes
std::atomic<std::uint64_t> released_pass{0};
} // namespace

std::uint64_t PresentationPass::begin() {
    const std::uint64_t pass = passes_begun.fetch_add(1, std::memory_order_relaxed) + 1;
    underway_pass.store(pass, std::memory_order_release);
    return pass;
}

void PresentationPass::release(std::uint64_t pass) {
    released_pass.store(pass, std::memory_order_release);
    underway_pass.store(0, std::memory_order_release);
}

std::uint64_t PresentationPass::underway() {
    return underway_pass.load(std::memory_order_acquire);
}

std::uint64_t PresentationPass::released() {
    return released_pass.load(std::memory_order_acquire);
}
