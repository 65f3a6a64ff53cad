// One converted picture handed to a VideoSink. Its image is a view into a buffer the engine
// reuses once every holder of the picture has let go, so use the image only while holding the
// picture (copy it to keep it longer). Immutable: thread-safe to share.
#pragma once

#include <QImage>
#include <QSize>
#include <memory>

struct VideoPicture {
    QImage image;            // Format_RGB32, already scaled for the sink
    double position_s = 0.0; // where the frame lies in the media
    QSize fitted_to;         // the sink's display size it was scaled to fit; empty: its own size
};

using VideoPicturePtr = std::shared_ptr<const VideoPicture>;
