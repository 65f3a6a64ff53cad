/*
 * Brings a decoded picture of any convertible format to the measure's small luma picture, sampling
 * the luma plane in place where its layout allows and rescaling to gray otherwise.
 */
#include "LumaShrinker.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

bool LumaShrinker::shrink(const AVFrame& frame, MotionMeasure::Picture& picture) {
    const AVPixFmtDescriptor* format =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    if (!format || frame.width <= 0 || frame.height <= 0)
        return false;
    // Bytes can be sampled directly only if luma is 8-bit, alone in plane 0 and in ordinary
    // memory; packed formats fail on the step, hardware frames on their flag.
    const bool plain_luma = !(format->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL |
                                               AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BE)) &&
                            format->comp[0].plane == 0 && format->comp[0].depth == 8 &&
                            format->comp[0].step == 1 && format->comp[0].offset == 0;
    if (plain_luma) {
        MotionMeasure::shrink(frame.data[0], frame.linesize[0], frame.width, frame.height, picture);
        return true;
    }
    return rescaler_.scale(frame, AV_PIX_FMT_GRAY8, MotionMeasure::kWidth, MotionMeasure::kHeight,
                           picture.data(), MotionMeasure::kWidth);
}
