#include "UnreferencedSkip.h"

namespace ffmpeg {

namespace {

// Whether every sequence parameter set in the hvcC record has one temporal sub-layer, and it has
// one at least.
bool oneSubLayer(const std::uint8_t* hvcc, int size) {
    // configurationVersion 1; the arrays of parameter sets follow the 23 bytes of fixed fields.
    constexpr int kArraysAt = 23;
    constexpr int kSpsType = 33;
    if (!hvcc || size < kArraysAt || hvcc[0] != 1)
        return false;
    const int arrays = hvcc[kArraysAt - 1];
    int at = kArraysAt;
    bool found = false;
    for (int array = 0; array < arrays; ++array) {
        if (at + 3 > size)
            return false;
        const int type = hvcc[at] & 0x3f;
        const int units = hvcc[at + 1] << 8 | hvcc[at + 2];
        at += 3;
        for (int unit = 0; unit < units; ++unit) {
            if (at + 2 > size)
                return false;
            const int length = hvcc[at] << 8 | hvcc[at + 1];
            at += 2;
            if (at + length > size)
                return false;
            if (type == kSpsType) {
                // After the unit's two header bytes: the video parameter set's id in 4 bits, then
                // sps_max_sub_layers_minus1 in 3.
                if (length < 3 || (hvcc[at + 2] >> 1 & 7) != 0)
                    return false;
                found = true;
            }
            at += length;
        }
    }
    return found;
}

} // namespace

bool leavesOutOnlyUnreferenced(AVCodecID codec, const std::uint8_t* extradata, int extradata_size) {
    switch (codec) {
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
        return true;
    case AV_CODEC_ID_HEVC:
        return oneSubLayer(extradata, extradata_size);
    default:
        return false;
    }
}

} // namespace ffmpeg
