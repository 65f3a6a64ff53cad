/*
 * Scales a whole decoded picture into a caller's single-plane buffer, reusing the swscale context
 * while sizes and formats stay the same.
 */
#include "Rescaler.h"

bool Rescaler::scale(const AVFrame& frame, AVPixelFormat format, int width, int height,
                     std::uint8_t* pixels, int stride_bytes) {
    // Area averaging: the pictures are made much smaller, where nearer filters alias.
    context_ = sws_getCachedContext(holder_.release(), frame.width, frame.height,
                                    static_cast<AVPixelFormat>(frame.format), width, height, format,
                                    SWS_AREA, nullptr, nullptr, nullptr);
    // swscale frees a context it cannot reuse, so holder_ released it before the call and takes
    // over the result here.
    holder_.reset(context_);
    if (!context_)
        return false;
    std::uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
    int strides[4] = {stride_bytes, 0, 0, 0};
    return sws_scale(context_, frame.data, frame.linesize, 0, frame.height, planes, strides) ==
           height;
}
