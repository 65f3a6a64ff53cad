#include "MotionMeasure.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Points averaged along each side of a small pixel's box in the source: enough to ride over
// noise and fine texture, few enough that a 1080p picture costs no more than a CIF one.
constexpr int kSamples = 4;

} // namespace

void MotionMeasure::shrink(const std::uint8_t* luma, int stride_bytes, int width, int height,
                           Picture& picture) {
    std::array<int, kWidth * kSamples> columns{};
    for (int x = 0; x < kWidth; ++x) {
        const int from = x * width / kWidth;
        const int span = std::max(1, (x + 1) * width / kWidth - from);
        for (int s = 0; s < kSamples; ++s)
            columns[x * kSamples + s] =
                std::min(width - 1, from + (2 * s + 1) * span / (2 * kSamples));
    }
    for (int y = 0; y < kHeight; ++y) {
        const int from = y * height / kHeight;
        const int span = std::max(1, (y + 1) * height / kHeight - from);
        std::array<const std::uint8_t*, kSamples> rows{};
        for (int s = 0; s < kSamples; ++s)
            rows[s] = luma + static_cast<std::ptrdiff_t>(
                                 std::min(height - 1, from + (2 * s + 1) * span / (2 * kSamples))) *
                                 stride_bytes;
        for (int x = 0; x < kWidth; ++x) {
            int sum = 0;
            for (const std::uint8_t* row : rows)
                for (int s = 0; s < kSamples; ++s)
                    sum += row[columns[x * kSamples + s]];
            picture[y * kWidth + x] =
                static_cast<std::uint8_t>((sum + kSamples * kSamples / 2) / (kSamples * kSamples));
        }
    }
}

std::uint8_t MotionMeasure::measure(const Picture& earlier, const Picture& later,
                                    Regions& regions) {
    regions.fill(0);
    std::uint8_t largest = 0;
    for (int cy = 0; cy < kCellRows; ++cy)
        for (int cx = 0; cx < kCellColumns; ++cx) {
            int sum = 0;
            for (int y = 2 * cy; y < 2 * cy + 2; ++y)
                for (int x = 2 * cx; x < 2 * cx + 2; ++x)
                    sum += std::abs(int(later[y * kWidth + x]) - int(earlier[y * kWidth + x]));
            // Four pixels a cell: the sum is four times their mean difference.
            const auto change = static_cast<std::uint8_t>(std::min(255, sum));
            std::uint8_t& region = regions[(cy / 2) * kRegionColumns + cx / 2];
            region = std::max(region, change);
            largest = std::max(largest, change);
        }
    return largest;
}
