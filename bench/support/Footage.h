// Camera-like footage for benchmarks, made by the ffmpeg program at benchmark time: FFmpeg's
// testsrc2 pattern (moving, with detail, so decoding costs what real footage costs), WMV2 video
// and optionally WMA2 sound of a sine tone, in ASF, or other codecs in another container.
// Thread-safe: calls share no state.
#pragma once

#include <QString>
#include <QStringList>

namespace benchsupport {

struct FootageSpec {
    int width = 352;
    int height = 288;
    int fps = 25;
    double duration_s = 20.0;
    int video_kbps = 600;
    int key_frame_interval_frames = 12; // the encoder's own default
    bool sound = false;
    // The footage is cut this far in: its first frame is the pattern's frame at this time.
    double start_s = 0.0;
    // FFmpeg's encoders and muxer, and what else the video encoder is told.
    QString video_codec = "wmv2";
    QStringList video_options;
    QString sound_codec = "wmav2";
    QString format = "asf";
};

// Camera-like channels: a key frame every second and sound, as recorders write them, at the given
// size and video bitrate.
FootageSpec cameraFootage(int width, int height, int video_kbps);
// Today's recorders' channels: H.264 (High profile, b_frames B-frames at most between references;
// none, as phones record) with AAC sound in MP4, at the given size and video bitrate, a key frame
// every key_frame_interval_frames.
FootageSpec recorderFootage(int width, int height, int video_kbps, int key_frame_interval_frames,
                            int b_frames = 3);
// A 4K phone's: HEVC of 10 bits with AAC sound in MP4, a key frame every second.
FootageSpec hevcTenBitFootage(int width, int height, int video_kbps);

// Writes the file (replacing one that is there); an empty string on success, otherwise what went
// wrong.
QString encodeFootage(const QString& path, const FootageSpec& spec);

} // namespace benchsupport
