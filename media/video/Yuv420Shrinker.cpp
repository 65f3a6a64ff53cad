/*
 * Scales each plane of a 4:2:0 frame down in two passes: two neighbouring source rows are blended
 * into one row of 16-bit sums, then each output sample is blended from two neighbours in that row.
 * Row and column positions and their integer weights are worked out once per combination of frame
 * and output size and reused while it stays the same. Both chroma planes share one pair of weight
 * tables, and all three planes share the row buffer. The caller checks suits() first, as the
 * arithmetic and the neighbour lookups rely on the limits it sets.
 */
#include "Yuv420Shrinker.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// Vertical weights sum to 128, so a weighted 8-bit sample pair stays within 16 bits (255 * 128);
// horizontal weights sum to 16384, summed in 32 bits, and one shift brings the result back to 8.
constexpr int kVerticalTotal = 128;
// A weight of 16384 still fits a signed 16-bit value, and the largest sum, 255 * 128 * 16384,
// stays below 2^31.
constexpr int kHorizontalTotal = 16384;
constexpr int kResultShift = 21; // log2(kVerticalTotal * kHorizontalTotal)
constexpr int kOutputGroup = 16;

// For example, 17 rounded to groups of 16 gives 32, while 16 stays 16.
int roundUp(int value, int multiple) {
    return (value + multiple - 1) / multiple * multiple;
}
} // namespace

bool Yuv420Shrinker::suits(const AVFrame& frame, QSize size) {
#if defined(__SSE2__)
    // Four pixels a side leave two chroma samples a side, the fewest that give every output a pair
    // of neighbours.
    return (frame.format == AV_PIX_FMT_YUV420P || frame.format == AV_PIX_FMT_YUVJ420P) &&
           frame.width >= 4 && frame.height >= 4 && !size.isEmpty() &&
           size.width() <= frame.width && size.height() <= frame.height;
#else
    (void)frame;
    (void)size;
    return false;
#endif
}

Yuv420Shrinker::Axis Yuv420Shrinker::axis(int source_length, int output_length, int total,
                                          int padded_length) {
    Axis axis;
    axis.first.assign(static_cast<std::size_t>(padded_length), 0);
    // Zeroed entries make the padding outputs read samples 0 and 1, which exist, with no weight,
    // so they come out as 0.
    axis.pairs.assign(static_cast<std::size_t>(padded_length) * 2, 0);
    const double step = static_cast<double>(source_length) / output_length;
    for (int i = 0; i < output_length; ++i) {
        // Sample centres line up: output i sits at source position (i + 0.5) * step - 0.5.
        const double at = std::clamp((i + 0.5) * step - 0.5, 0.0, source_length - 1.0);
        // Stopping at the last but one sample keeps first + 1 inside the source; an output on the
        // very last sample then gives it the whole weight. Shrinking 4 samples to 2, output 1 lies
        // at 1.5 * 2 - 0.5 = 2.5: first is 2, and a total of 128 splits into 64 and 64.
        const int first = std::min(static_cast<int>(at), source_length - 2);
        const auto next = static_cast<int>(std::lround((at - first) * total));
        axis.first[static_cast<std::size_t>(i)] = first;
        // Taken as the remainder, not rounded by itself, so that each pair sums to exactly total
        // and flat areas keep their value.
        axis.pairs[2 * static_cast<std::size_t>(i)] = static_cast<std::int16_t>(total - next);
        axis.pairs[2 * static_cast<std::size_t>(i) + 1] = static_cast<std::int16_t>(next);
    }
    // Outputs past output_length only fill the row up to a whole group: zero weights.
    return axis;
}

void Yuv420Shrinker::prepare(const AVFrame& frame, QSize size) {
    const Shape shape{frame.width, frame.height, size};
    if (shape == shape_)
        return;
    shape_ = shape;
    const int chroma_width = (size.width() + 1) / 2;
    const int chroma_height = (size.height() + 1) / 2;
    // Only the across tables are padded, since samples are written 16 at a time but rows one at a
    // time.
    luma_across_ =
        axis(frame.width, size.width(), kHorizontalTotal, roundUp(size.width(), kOutputGroup));
    luma_down_ = axis(frame.height, size.height(), kVerticalTotal, size.height());
    chroma_across_ = axis((frame.width + 1) / 2, chroma_width, kHorizontalTotal,
                          roundUp(chroma_width, kOutputGroup));
    chroma_down_ = axis((frame.height + 1) / 2, chroma_height, kVerticalTotal, chroma_height);
    // Sized for luma; the narrower chroma rows use the front of it.
    row_.assign(static_cast<std::size_t>(frame.width), 0);
}

#if defined(__SSE2__)

namespace {

// One row between two source rows, as 16-bit sums weighted to kVerticalTotal.
void blendRows(const std::uint8_t* upper, const std::uint8_t* lower, int width,
               std::int16_t upper_weight, std::int16_t lower_weight, std::int16_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i upper_w = _mm_set1_epi16(upper_weight);
    const __m128i lower_w = _mm_set1_epi16(lower_weight);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
        // Keeping the low 16 bits of each product loses nothing, as the two weighted samples add
        // up to at most 32640.
        const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), upper_w),
                                          _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), lower_w));
        const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), upper_w),
                                           _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), lower_w));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 8), high);
    }
    // The rest of a width that is no multiple of 16 goes one by one, so nothing is read or written
    // past the row's width.
    for (; x < width; ++x)
        out[x] = static_cast<std::int16_t>(upper[x] * upper_weight + lower[x] * lower_weight);
}

__m128i samplePair(const std::int16_t* row, int first) {
    std::int32_t pair;
    std::memcpy(&pair, row + first, sizeof pair);
    return _mm_cvtsi32_si128(pair);
}

// Four outputs, each from its pair of neighbouring samples, as 32-bit values.
__m128i blendFour(const std::int16_t* row, const int* first, const std::int16_t* pairs) {
    // Puts the four pairs in the same order as the weights, so that the multiply-add below yields
    // one sum per output.
    const __m128i samples = _mm_unpacklo_epi64(
        _mm_unpacklo_epi32(samplePair(row, first[0]), samplePair(row, first[1])),
        _mm_unpacklo_epi32(samplePair(row, first[2]), samplePair(row, first[3])));
    const __m128i weights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs));
    // Adding half the divisor rounds to nearest: a flat 100 becomes 100 * 128 * 16384, and the
    // shift returns 100.
    const __m128i sum =
        _mm_add_epi32(_mm_madd_epi16(samples, weights), _mm_set1_epi32(1 << (kResultShift - 1)));
    return _mm_srai_epi32(sum, kResultShift);
}

void blendAcross(const std::int16_t* row, const int* first, const std::int16_t* pairs, int count,
                 std::uint8_t* out) {
    // Writes whole groups, so count has to be a multiple of 16 and the tables padded to match.
    for (int x = 0; x < count; x += kOutputGroup) {
        const int* at = first + x;
        const std::int16_t* weights = pairs + 2 * x;
        const __m128i low =
            _mm_packs_epi32(blendFour(row, at, weights), blendFour(row, at + 4, weights + 8));
        const __m128i high = _mm_packs_epi32(blendFour(row, at + 8, weights + 16),
                                             blendFour(row, at + 12, weights + 24));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
}

} // namespace

void Yuv420Shrinker::shrinkPlane(const std::uint8_t* plane, int line_size, int width,
                                 const Axis& across, const Axis& down, int out_height,
                                 std::uint8_t* out, int out_line_size) {
    const auto count = static_cast<int>(across.first.size());
    for (int y = 0; y < out_height; ++y) {
        const std::uint8_t* upper =
            plane +
            static_cast<std::ptrdiff_t>(down.first[static_cast<std::size_t>(y)]) * line_size;
        // The row below exists because the down table stops at the last but one row.
        blendRows(upper, upper + line_size, width, down.pairs[2 * static_cast<std::size_t>(y)],
                  down.pairs[2 * static_cast<std::size_t>(y) + 1], row_.data());
        blendAcross(row_.data(), across.first.data(), across.pairs.data(), count,
                    out + static_cast<std::ptrdiff_t>(y) * out_line_size);
    }
}

void Yuv420Shrinker::shrink(const AVFrame& frame, QSize size, AVFrame& out) {
    prepare(frame, size);
    // This is the source's chroma width, whereas the height below is the output's: shrinkPlane
    // takes the output width from the across table.
    const int chroma_width = (frame.width + 1) / 2;
    const int chroma_height = (size.height() + 1) / 2;
    shrinkPlane(frame.data[0], frame.linesize[0], frame.width, luma_across_, luma_down_,
                size.height(), out.data[0], out.linesize[0]);
    for (int plane = 1; plane <= 2; ++plane)
        shrinkPlane(frame.data[plane], frame.linesize[plane], chroma_width, chroma_across_,
                    chroma_down_, chroma_height, out.data[plane], out.linesize[plane]);
}

#else

// Never called: suits() is false without the vector code.
void Yuv420Shrinker::shrink(const AVFrame&, QSize, AVFrame&) {}

#endif
