// Whether FFmpeg's decoder of a stream, told to leave out the frames that nothing references
// (skip_frame = AVDISCARD_NONREF), leaves out no other, so that every picture it still gives is
// decoded exactly as without. Thread-safe: a pure function.
#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace ffmpeg {

// H.264 marks such frames itself, and MPEG-1 and MPEG-2 never refer to a B-picture. HEVC's mark
// says only that nothing of the picture's own temporal sub-layer refers to it: that holds of every
// picture where the sequence has one sub-layer, as the parameter sets in an hvcC record
// (extradata) say; without them nothing is known. Other decoders leave out frames by rules of
// their own: none is trusted.
bool leavesOutOnlyUnreferenced(AVCodecID codec, const std::uint8_t* extradata, int extradata_size);

} // namespace ffmpeg
