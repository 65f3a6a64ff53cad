// Memory on pages of its own goes back to the system as it is freed, also when what was allocated
// between its blocks lives on: blocks the size of a grid cell's picture, which the allocator's
// heap kept once freed, held the pages of hundreds of stepping pictures for good.
#include "PageMemory.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// The process's resident bytes now.
double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

TEST(PageMemory, FreedBlocksGoBackWhileWhatLiesBetweenThemLivesOn) {
    // A 168 x 102 cell's picture of 32-bit pixels and its spare row, under the size from which
    // the allocator maps a block of its own.
    constexpr std::size_t kBlockBytes = 168 * 4 * 103;
    constexpr int kBlocks = 600;
    constexpr double kAllBytes = static_cast<double>(kBlockBytes) * kBlocks;
    std::vector<std::unique_ptr<PageMemory>> blocks;
    std::vector<std::unique_ptr<char[]>> between;
    const double before = residentBytes();
    for (int i = 0; i < kBlocks; ++i) {
        blocks.push_back(std::make_unique<PageMemory>(kBlockBytes));
        ASSERT_EQ(blocks.back()->bytes(), kBlockBytes);
        EXPECT_EQ(blocks.back()->get()[kBlockBytes - 1], 0) << "a block starts zeroed";
        std::memset(blocks.back()->get(), 0x5a, kBlockBytes);
        between.push_back(std::make_unique<char[]>(64));
    }
    const double filled = residentBytes();
    EXPECT_GE(filled - before, 0.9 * kAllBytes);
    blocks.clear();
    EXPECT_LE(residentBytes() - before, 0.1 * kAllBytes) << "freed blocks are still resident";
}

} // namespace
