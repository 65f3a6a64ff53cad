#include "MovingBlockSet.h"

#include <algorithm>
#include <cstdint>

namespace fixture {
namespace {

// Where the block's left edge is at time t_s, as a share of the free width of the right half: it
// crosses during every stretch, one way and then the other, and rests between them.
double placeAt(const std::vector<Motion>& motions, double t_s) {
    double place = 0.0;
    for (const Motion& motion : motions) {
        const double from = place;
        const double to = 1.0 - from;
        if (t_s < motion.start_s)
            return from;
        if (t_s < motion.end_s)
            return from + (to - from) * (t_s - motion.start_s) / (motion.end_s - motion.start_s);
        place = to;
    }
    return place;
}

} // namespace

WmvSpec movingBlockSpec() {
    WmvSpec spec;
    spec.width = 176;
    spec.height = 144;
    spec.fps = 10;
    spec.duration_s = 60.0;
    spec.keyframe_interval_frames = 20;
    return spec;
}

std::string writeMovingBlock(const std::string& path, const std::vector<Motion>& motions,
                             WmvSpec spec) {
    spec.audio = false;
    const int fps = spec.fps;
    spec.paint = [&motions, fps](int index, std::uint8_t* luma, int stride, int width, int height) {
        const int block = std::max(8, width / 8);
        const int free = width / 2 - block;
        const double t_s = double(index) / fps;
        const int left = width / 2 + static_cast<int>(placeAt(motions, t_s) * free);
        const int top = height / 2 - block / 2;
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = luma + static_cast<std::ptrdiff_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                // A still scene with detail: a gentle gradient under a coarse checker.
                const int checker = ((x / 12) + (y / 12)) % 2 ? 24 : 0;
                row[x] = static_cast<std::uint8_t>(70 + (x + y) * 40 / (width + height) + checker);
                if (x >= left && x < left + block && y >= top && y < top + block)
                    row[x] = 225;
            }
        }
    };
    return writeWmv(path, spec);
}

} // namespace fixture
