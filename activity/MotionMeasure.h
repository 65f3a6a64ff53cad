// The activity measure: a picture's luma shrunk to a small picture, and how much it changed against
// an earlier one, per cell of a 44 x 32 grid and kept per region of 2 x 2 cells. Costs a few tens
// of microseconds a picture at any size. Thread-safe: pure functions.
#pragma once

#include <array>
#include <cstdint>

class MotionMeasure {
public:
    // The grid the change is measured on, as Nx Witness measures motion.
    static constexpr int kCellColumns = 44;
    static constexpr int kCellRows = 32;
    // The small picture: 2 x 2 pixels a cell, each the mean of up to 4 x 4 points of the source.
    static constexpr int kWidth = kCellColumns * 2;
    static constexpr int kHeight = kCellRows * 2;
    static constexpr int kPixels = kWidth * kHeight;
    // What is kept: the largest change of each 2 x 2 cells, so a region drawn on the picture can be
    // searched at a 22nd of its width and a 16th of its height.
    static constexpr int kRegionColumns = kCellColumns / 2;
    static constexpr int kRegionRows = kCellRows / 2;
    static constexpr int kRegions = kRegionColumns * kRegionRows;

    using Picture = std::array<std::uint8_t, kPixels>;
    // Each region's change, 0..255: four times the mean absolute luma difference of its busiest
    // cell, saturated.
    using Regions = std::array<std::uint8_t, kRegions>;

    // Shrinks an 8-bit luma plane of width x height pixels into picture.
    static void shrink(const std::uint8_t* luma, int stride_bytes, int width, int height,
                       Picture& picture);
    // The change from earlier to later into regions; returns the largest.
    static std::uint8_t measure(const Picture& earlier, const Picture& later, Regions& regions);
};
