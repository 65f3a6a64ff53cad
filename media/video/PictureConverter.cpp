#include "PictureConverter.h"

#include "FfmpegError.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {
// Besides the pictures queued ahead: one shown, one being painted, one being written, one spare.
constexpr std::size_t kPicturesInUse = 4;
// Row alignment that lets swscale use its vector code paths.
constexpr int kRowAlignment = 64;

// swscale's colour matrices, as its table numbers them (the same numbers as FFmpeg's colour
// spaces): the stream's own where it says one, swscale's default (BT.601) where not.
int matrixOf(AVColorSpace space) {
    switch (space) {
    case AVCOL_SPC_BT709:
    case AVCOL_SPC_FCC:
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_SMPTE240M:
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return static_cast<int>(space);
    default:
        return SWS_CS_DEFAULT;
    }
}

// The format a full-range one (yuvj) lies in memory as: swscale takes the range apart from it.
AVPixelFormat layoutOf(int format) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        return AV_PIX_FMT_YUV411P;
    default:
        return static_cast<AVPixelFormat>(format);
    }
}

bool quarterTurn(int turn_deg) {
    return turn_deg == 90 || turn_deg == 270;
}
} // namespace

PictureConverter::PictureConverter(std::size_t pictures_queued, int turn_deg)
    : pool_size_(pictures_queued + kPicturesInUse), turn_deg_(turn_deg) {}

QSize PictureConverter::fittedSize(const AVFrame& frame, QSize display_size, int turn_deg) {
    double width = frame.width;
    double height = frame.height;
    if (frame.sample_aspect_ratio.num > 0 && frame.sample_aspect_ratio.den > 0)
        width = width * frame.sample_aspect_ratio.num / frame.sample_aspect_ratio.den;
    if (quarterTurn(turn_deg))
        std::swap(width, height);
    if (display_size.isEmpty())
        return quarterTurn(turn_deg) ? QSize(frame.height, frame.width)
                                     : QSize(frame.width, frame.height);
    const double scale = std::min(display_size.width() / width, display_size.height() / height);
    int fitted_height =
        std::clamp(static_cast<int>(std::lround(height * scale)), 1, display_size.height());
    // An even height keeps 4:2:0 scaling on swscale's fast path (an odd one costs half as much
    // again at 720p); the row given up is black like the rest of the letterbox.
    if (fitted_height > 1 && fitted_height % 2 != 0)
        --fitted_height;
    const double fitted_width = width * fitted_height / height;
    return QSize(std::clamp(static_cast<int>(std::lround(fitted_width)), 1, display_size.width()),
                 fitted_height);
}

PictureConverter::Colour PictureConverter::colourOf(const AVFrame& frame) {
    return Colour{matrixOf(frame.colorspace),
                  frame.color_range == AVCOL_RANGE_JPEG || layoutOf(frame.format) != frame.format};
}

void PictureConverter::setColour(SwsContext& scaler, Colour colour) {
    // Only the source's matrix and range change: the output keeps what swscale chose for it.
    int* source_table = nullptr;
    int source_full = 0;
    int* table = nullptr;
    int full = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    if (sws_getColorspaceDetails(&scaler, &source_table, &source_full, &table, &full, &brightness,
                                 &contrast, &saturation) < 0)
        return; // not a conversion from YUV
    sws_setColorspaceDetails(&scaler, sws_getCoefficients(colour.matrix), colour.full_range ? 1 : 0,
                             table, full, brightness, contrast, saturation);
}

void PictureConverter::PictureReturner::operator()(const VideoPicture* picture) const {
    std::default_delete<const VideoPicture>()(picture);
    buffer->lent.store(false, std::memory_order_release);
}

std::size_t PictureConverter::bufferBytes() const {
    std::size_t bytes = 0;
    for (const auto& buffer : pool_)
        bytes += static_cast<std::size_t>(buffer->bytes_per_line) *
                 static_cast<std::size_t>(buffer->size.height());
    return bytes;
}

PictureConverter::Buffer* PictureConverter::freeBuffer(QSize size) {
    for (auto& buffer : pool_)
        if (buffer->size == size && !buffer->lent.load(std::memory_order_acquire))
            return buffer.get();
    // Buffers of another size are of no more use once the display size changed; a lent one
    // lives on in its pictures until they are dropped.
    pool_.erase(std::remove_if(pool_.begin(), pool_.end(),
                               [size](const auto& buffer) { return buffer->size != size; }),
                pool_.end());
    if (pool_.size() >= pool_size_)
        return nullptr;
    pool_.push_back(makeBuffer(size));
    return pool_.back().get();
}

std::shared_ptr<PictureConverter::Buffer> PictureConverter::makeBuffer(QSize size) {
    const int bytes_per_line =
        (size.width() * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    // One spare row: swscale's vector code may run a little past the end of the last one.
    return std::make_shared<Buffer>(size, bytes_per_line,
                                    static_cast<std::size_t>(bytes_per_line) *
                                        static_cast<std::size_t>(size.height() + 1));
}

void PictureConverter::turnInto(const Buffer& from, Buffer& to) const {
    const int width = from.size.width();
    const int height = from.size.height();
    const auto pixel = [&from](int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(
            from.pixels.get() + static_cast<std::ptrdiff_t>(y) * from.bytes_per_line)[x];
    };
    for (int y = 0; y < to.size.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(
            to.pixels.get() + static_cast<std::ptrdiff_t>(y) * to.bytes_per_line);
        for (int x = 0; x < to.size.width(); ++x) {
            switch (turn_deg_) {
            case 90:
                row[x] = pixel(y, height - 1 - x);
                break;
            case 180:
                row[x] = pixel(width - 1 - x, height - 1 - y);
                break;
            default: // 270
                row[x] = pixel(width - 1 - y, x);
                break;
            }
        }
    }
}

std::string PictureConverter::scale(const AVFrame& frame, QSize size, Buffer& buffer) {
    // Colour conversion is fastest (vector code) from planar 4:2:0 at the same size and a width
    // that is a multiple of 16; so a 4:2:0 frame is first scaled as 4:2:0, which is cheap, to
    // the picture's height and its width rounded up to the buffer's row (the extra columns stay
    // outside the picture), and then converted at that size. Shrinking, the most common case in
    // a grid, has vector code of our own: swscale's fast bilinear shrinking is plain C.
    const int row_pixels = buffer.bytes_per_line / 4;
    // Full-range 4:2:0 (yuvj420p, or 4:2:0 flagged full range) lies in memory as limited-range
    // does: only the colour conversion tells them apart.
    const AVPixelFormat layout = layoutOf(frame.format);
    const bool two_steps = layout == AV_PIX_FMT_YUV420P &&
                           (frame.width != row_pixels || frame.height != size.height());
    const bool own_shrink = two_steps && Yuv420Shrinker::suits(frame, size);
    const Colour colour = colourOf(frame);
    const ScalerKey key{frame.width, frame.height, frame.format, size,
                        two_steps,   own_shrink,   colour};
    if (!(key == scaler_key_)) {
        scaler_key_ = key;
        resizer_.reset();
        resized_.reset();
        if (two_steps) {
            if (!own_shrink)
                resizer_.reset(sws_getContext(frame.width, frame.height, AV_PIX_FMT_YUV420P,
                                              size.width(), size.height(), AV_PIX_FMT_YUV420P,
                                              SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
            resized_ = ffmpeg::makeFrame();
            resized_->format = AV_PIX_FMT_YUV420P;
            resized_->width = row_pixels;
            resized_->height = size.height();
            if (av_frame_get_buffer(resized_.get(), 64) < 0)
                resized_.reset();
            scaler_.reset(sws_getContext(row_pixels, size.height(), AV_PIX_FMT_YUV420P, row_pixels,
                                         size.height(), AV_PIX_FMT_RGB32, SWS_FAST_BILINEAR,
                                         nullptr, nullptr, nullptr));
        } else {
            scaler_.reset(sws_getContext(frame.width, frame.height, layout, size.width(),
                                         size.height(), AV_PIX_FMT_RGB32, SWS_FAST_BILINEAR,
                                         nullptr, nullptr, nullptr));
        }
        if (scaler_)
            setColour(*scaler_, colour);
    }
    if (!scaler_ || (two_steps && (!(own_shrink || resizer_) || !resized_))) {
        scaler_key_ = ScalerKey{}; // try again with the next frame
        const char* format = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame.format));
        return "no scaler from " + std::to_string(frame.width) + "x" +
               std::to_string(frame.height) + " " + (format ? format : "unknown format") + " to " +
               std::to_string(size.width()) + "x" + std::to_string(size.height());
    }
    uint8_t* planes[4] = {buffer.pixels.get(), nullptr, nullptr, nullptr};
    const int strides[4] = {buffer.bytes_per_line, 0, 0, 0};
    // swscale tells the rows it wrote, or a negative error.
    const auto scaled = [](int rc) {
        return rc > 0 ? std::string() : "scaling failed: " + ffmpeg::errorText(rc);
    };
    if (!two_steps)
        return scaled(
            sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, planes, strides));
    if (own_shrink) {
        shrinker_.shrink(frame, size, *resized_);
    } else if (std::string failure =
                   scaled(sws_scale(resizer_.get(), frame.data, frame.linesize, 0, frame.height,
                                    resized_->data, resized_->linesize));
               !failure.empty()) {
        return failure;
    }
    return scaled(sws_scale(scaler_.get(), resized_->data, resized_->linesize, 0, size.height(),
                            planes, strides));
}

VideoPicturePtr PictureConverter::convert(const AVFrame& frame, double position_s,
                                          QSize display_size, std::string* failure) {
    const auto failed = [failure](std::string why) -> VideoPicturePtr {
        if (failure)
            *failure = std::move(why);
        return nullptr;
    };
    if (frame.width <= 0 || frame.height <= 0)
        return failed("a frame without pixels");
    const QSize size = fittedSize(frame, display_size, turn_deg_);
    Buffer* buffer = freeBuffer(size);
    if (!buffer)
        return nullptr;
    if (turn_deg_ == 0) {
        if (std::string why = scale(frame, size, *buffer); !why.empty())
            return failed(std::move(why));
    } else {
        // Turned as a whole picture: the cell, its zoom and a snapshot all get it upright.
        const QSize unturned = quarterTurn(turn_deg_) ? size.transposed() : size;
        if (!unturned_ || unturned_->size != unturned)
            unturned_ = makeBuffer(unturned);
        if (std::string why = scale(frame, unturned, *unturned_); !why.empty())
            return failed(std::move(why));
        turnInto(*unturned_, *buffer);
    }

    auto it = std::find_if(pool_.begin(), pool_.end(),
                           [buffer](const auto& entry) { return entry.get() == buffer; });
    buffer->lent.store(true, std::memory_order_relaxed);
    // The image views the buffer without owning it; the picture's deleter hands the buffer back.
    auto picture = std::make_unique<VideoPicture>();
    picture->image = QImage(buffer->pixels.get(), size.width(), size.height(),
                            buffer->bytes_per_line, QImage::Format_RGB32);
    picture->position_s = position_s;
    picture->fitted_to = display_size;
    return std::unique_ptr<const VideoPicture, PictureReturner>(picture.release(),
                                                                PictureReturner{*it});
}
