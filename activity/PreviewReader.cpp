#include "PreviewReader.h"

#include <algorithm>
#include <cmath>

namespace {

// A picture this little ahead of where decoding stands is reached by decoding on rather than by
// seeking back to its key frame.
constexpr double kDecodeOn_s = 2.0;

} // namespace

PreviewReader::PreviewReader(Options options)
    : options_(options), cache_(options.cache_pictures, options.cache_bytes) {}

std::string PreviewReader::open(const std::string& path) {
    PictureSource::Options decoding;
    decoding.min_width_px = options_.max_width_px;
    decoding.loop_filter = true;
    std::string problem = source_.open(path, &never_cancelled_, decoding);
    held_.frame = ffmpeg::makeFrame();
    opened_ = problem.empty() && held_.frame;
    return opened_ || !problem.empty() ? problem : "out of memory";
}

PreviewReader::Picture PreviewReader::keyFrame(double t_s) {
    if (!opened_)
        return nullptr;
    if (const auto key_s = source_.indexedKeyFrame(t_s))
        if (Picture kept = cache_.keyFrameAt(*key_s))
            return kept;
    if (!source_.seek(t_s) || !decodeNext())
        return nullptr;
    Picture picture = convert(*held_.frame, held_.time_s, held_.time_s);
    cache_.add(picture);
    return picture;
}

PreviewReader::Picture PreviewReader::exact(double t_s) {
    if (!opened_)
        return nullptr;
    if (Picture kept = cache_.holding(t_s))
        return kept;
    const bool ahead = held_.valid && held_.time_s <= t_s && t_s - held_.time_s < kDecodeOn_s;
    if (!ahead && (!source_.seek(t_s) || !decodeNext()))
        return nullptr;
    // The first picture stands for every time before it.
    if (held_.time_s > t_s) {
        Picture first = convert(*held_.frame, held_.time_s, held_.time_s);
        return first;
    }
    for (;;) {
        ffmpeg::FramePtr before = ffmpeg::makeFrame();
        if (!before || av_frame_ref(before.get(), held_.frame.get()) < 0)
            return nullptr;
        const double before_s = held_.time_s;
        if (!decodeNext()) {
            // The last picture stands for every time after it, for a picture's time.
            const double frame_s = source_.frameDuration_s();
            Picture last =
                convert(*before, before_s, std::max(t_s, before_s) + std::max(frame_s, 1e-3));
            cache_.add(last);
            return last;
        }
        if (held_.time_s > t_s) {
            Picture found = convert(*before, before_s, held_.time_s);
            cache_.add(found);
            return found;
        }
    }
}

bool PreviewReader::decodeNext() {
    double time_s = 0.0;
    const AVFrame* frame = source_.next(time_s);
    av_frame_unref(held_.frame.get());
    held_.valid = frame && av_frame_ref(held_.frame.get(), frame) >= 0;
    held_.time_s = time_s;
    return held_.valid;
}

PreviewReader::Picture PreviewReader::convert(const AVFrame& frame, double time_s, double end_s) {
    auto picture = std::make_shared<PreviewPicture>();
    // The recording's shape, from its display aspect where it gives one.
    double aspect = double(frame.width) / std::max(1, frame.height);
    if (frame.sample_aspect_ratio.num > 0 && frame.sample_aspect_ratio.den > 0)
        aspect *= av_q2d(frame.sample_aspect_ratio);
    int width = options_.max_width_px;
    int height = static_cast<int>(std::lround(width / aspect));
    if (height > options_.max_height_px) {
        height = options_.max_height_px;
        width = static_cast<int>(std::lround(height * aspect));
    }
    picture->width = std::max(1, width);
    picture->height = std::max(1, height);
    picture->pixels.resize(std::size_t(picture->width) * std::size_t(picture->height));
    if (!rescaler_.scale(frame, AV_PIX_FMT_RGB32, picture->width, picture->height,
                         reinterpret_cast<std::uint8_t*>(picture->pixels.data()),
                         picture->width * 4))
        return nullptr;
    picture->time_s = time_s;
    picture->end_s = end_s;
    picture->key_frame = frame.key_frame != 0;
    return picture;
}
