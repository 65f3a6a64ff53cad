/*
 * Rounds the angle of a stream's display matrix to a quarter turn, giving 0 where the matrix is
 * missing, too short or more than one degree off a quarter.
 */
#include "DisplayTurn.h"

#include <cmath>
#include <cstdint>

extern "C" {
#include <libavutil/display.h>
}

namespace ffmpeg {

int uprightTurnOf(const AVStream& stream) {
    std::size_t size = 0;
    const auto* matrix = reinterpret_cast<const std::int32_t*>(
        av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    if (!matrix || size < 9 * sizeof(std::int32_t))
        return 0;
    // FFmpeg gives the turn counter-clockwise.
    const double clockwise = -av_display_rotation_get(matrix);
    if (!std::isfinite(clockwise))
        return 0;
    const long quarters = std::lround(clockwise / 90.0);
    if (std::fabs(clockwise - 90.0 * static_cast<double>(quarters)) > 1.0)
        return 0;
    // % keeps the sign in C++: -90 degrees is -1 quarters, and (-1 + 4) % 4 = 3 gives 270.
    return static_cast<int>((quarters % 4 + 4) % 4) * 90;
}

} // namespace ffmpeg
