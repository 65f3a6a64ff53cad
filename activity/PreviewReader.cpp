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
    std::string problem = source_.open(path, nullptr, decoding);
    held_.frame = ffmpeg::makeFrame();
    opened_ = problem.empty() && held_.frame;
    return opened_ || !problem.empty() ? problem : "out of memory";
}

PreviewReader::Picture PreviewReader::keyFrame(double t_s) {
    if (!opened_)
        return nullptr;
    if (Picture kept = cache_.keyFrameHolding(t_s))
        return kept;
    // A seek may land on an earlier key frame than the last one before t_s (ASF's index is by
    // the second): the key frames after it are decoded up to the first past t_s.
    if (!source_.seek(t_s))
        return nullptr;
    source_.setKeyFramesOnly(true);
    Picture found;
    while (decodeNext()) {
        if (held_.time_s > t_s && found)
            break;
        found = convert(*held_.frame, held_.time_s, held_.time_s);
        if (held_.time_s > t_s)
            break;
    }
    source_.setKeyFramesOnly(false);
    // Decoding went on from a key frame only: the next picture asked for is sought again.
    held_.valid = false;
    if (!found)
        return nullptr;
    auto key = std::make_shared<PreviewPicture>(*found);
    key->key_frame = true;
    key->next_key_s = held_.time_s > key->time_s ? held_.time_s : key->time_s;
    cache_.add(key);
    return key;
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
    if (held_.time_s > t_s)
        return convert(*held_.frame, held_.time_s, held_.time_s);
    for (;;) {
        ffmpeg::FramePtr before = ffmpeg::makeFrame();
        if (!before || av_frame_ref(before.get(), held_.frame.get()) < 0)
            return nullptr;
        const double before_s = held_.time_s;
        Picture found;
        if (decodeNext()) {
            step_s_ = held_.time_s - before_s;
            if (held_.time_s <= t_s)
                continue;
            found = convert(*before, before_s, held_.time_s);
        } else {
            // The last picture stands for every time after it, and lasts as long as the one
            // before it did (or as the stream's rate says).
            const double frame_s =
                std::max(step_s_ > 0.0 ? step_s_ : source_.frameDuration_s(), 1e-3);
            found = convert(*before, before_s, std::max(before_s + frame_s, t_s + 1e-3));
        }
        cache_.add(found);
        return found;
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
