// The probe on recordings as today's cameras and recorders write them: where the first picture
// shown lies, the frame rate the time stamps hold, the turn that shows the picture upright and the
// duration, each against what decoding the whole file shows.
#include "FfmpegPtr.h"
#include "MediaProbe.h"
#include "RecordingFixture.h"
#include "WmvFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace fs = std::filesystem;

namespace {

// What a decoder shows of a file: its first picture's time, in seconds from the file's start,
// the index painted into it and, when all_pictures, how many it shows in all.
struct Shown {
    std::optional<double> first_s;
    int first_index = -1;
    int pictures = 0;
};

Shown Decode(const std::string& path, bool all_pictures) {
    Shown shown;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return shown;
    ffmpeg::InputPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return shown;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return shown;
    const AVStream* stream = input->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    ffmpeg::CodecPtr codec(avcodec_alloc_context3(decoder));
    avcodec_parameters_to_context(codec.get(), stream->codecpar);
    codec->pkt_timebase = stream->time_base;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return shown;
    const double start_s = input->start_time == AV_NOPTS_VALUE
                               ? 0.0
                               : static_cast<double>(input->start_time) / AV_TIME_BASE;
    auto packet = ffmpeg::makePacket();
    ffmpeg::FramePtr frame(av_frame_alloc());
    const auto drain = [&] {
        while (avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
            if (shown.pictures++ == 0) {
                shown.first_s =
                    static_cast<double>(frame->best_effort_timestamp) * av_q2d(stream->time_base) -
                    start_s;
                shown.first_index = fixture::frameIndexAt(frame->data[0], frame->linesize[0], 1,
                                                          frame->width, frame->height);
            }
            av_frame_unref(frame.get());
        }
    };
    while ((all_pictures || shown.pictures == 0) && av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(codec.get(), packet.get()) >= 0)
            drain();
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(codec.get(), nullptr);
    drain();
    return shown;
}

struct FormatCase {
    const char* what;
    const char* extension;
    fixture::RecordingSpec spec;
    double fps;
    int rotation_deg;
    double first_picture_s; // what the decoder must show too
    int first_index;        // the picture shown first
    int pictures;           // shown in all
};

fixture::RecordingSpec Spec(const char* format, const char* encoder, int b_frames = 0) {
    fixture::RecordingSpec spec;
    spec.format = format;
    spec.encoder = encoder;
    spec.b_frames = b_frames;
    spec.frames = 50;
    spec.keyframe_interval_frames = 25;
    return spec;
}

std::vector<FormatCase> Cases() {
    std::vector<FormatCase> cases;
    fixture::RecordingSpec mp4 = Spec("mp4", "libx264", 3);
    mp4.audio = true;
    cases.push_back({"H.264 with B-frames and AAC in MP4", "mp4", mp4, 25, 0, 0.0, 0, 50});
    cases.push_back(
        {"HEVC with B-frames in Matroska", "mkv", Spec("matroska", "libx265", 4), 25, 0, 0, 0, 50});
    fixture::RecordingSpec ts = Spec("mpegts", "libx264", 2);
    ts.start_s = 31814.0;
    ts.audio = true;
    cases.push_back({"H.264 in MPEG-TS from 31,814 s", "ts", ts, 25, 0, 0.0, 0, 50});
    cases.push_back({"MPEG-4 Part 2 in AVI", "avi", Spec("avi", "mpeg4"), 25, 0, 0, 0, 50});
    fixture::RecordingSpec mjpeg = Spec("avi", "mjpeg");
    mjpeg.pixel_format = "yuvj422p";
    cases.push_back({"MJPEG in AVI", "avi", mjpeg, 25, 0, 0, 0, 50});
    fixture::RecordingSpec vp9 = Spec("webm", "libvpx-vp9");
    vp9.width = 160;
    vp9.height = 120;
    vp9.frames = 20;
    cases.push_back({"VP9 in WebM", "webm", vp9, 25, 0, 0, 0, 20});
    fixture::RecordingSpec hidden = Spec("mp4", "libx264", 2);
    hidden.hidden_frames = 5;
    cases.push_back({"an edit list that hides five pictures", "mp4", hidden, 25, 0, 0, 5, 50});
    fixture::RecordingSpec empty_edit = Spec("mp4", "libx264", 2);
    empty_edit.audio = true;
    empty_edit.picture_delay_s = 0.5;
    cases.push_back({"an empty edit before the pictures", "mp4", empty_edit, 25, 0, 0.5, 0, 50});
    fixture::RecordingSpec varying = Spec("mp4", "libx264");
    varying.ticks_hz = 90000;
    // Every fifth picture lasts twice as long: a camera that drops pictures in the dark.
    varying.pts_of = [](int i) { return std::int64_t{3600} * (i + i / 5); };
    cases.push_back({"a frame rate that varies", "mp4", varying, 25, 0, 0, 0, 50});
    fixture::RecordingSpec ntsc = Spec("mp4", "libx264", 2);
    ntsc.fps = 30;
    ntsc.ticks_hz = 30000;
    ntsc.pts_of = [](int i) { return std::int64_t{1001} * i; };
    cases.push_back({"29.97 pictures a second", "mp4", ntsc, 30000.0 / 1001, 0, 0, 0, 50});
    for (const int turn : {90, 180, 270}) {
        fixture::RecordingSpec turned = Spec(turn == 270 ? "mov" : "mp4", "libx264", 2);
        turned.rotation_deg = turn;
        cases.push_back(
            {"a phone held turned", turn == 270 ? "mov" : "mp4", turned, 25, turn, 0, 0, 50});
    }
    return cases;
}

class MediaProbeFormats : public testing::TestWithParam<FormatCase> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("probe-formats-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(GetParam().spec.frames) + "-" +
                                            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_P(MediaProbeFormats, MeasuresWhatADecoderShows) {
    const FormatCase& c = GetParam();
    if (!fixture::hasEncoder(c.spec.encoder))
        GTEST_SKIP() << "no " << c.spec.encoder << " encoder";
    const std::string path = (dir_ / (std::string("clip.") + c.extension)).string();
    ASSERT_EQ(fixture::writeRecording(path, c.spec), "");

    const Shown shown = Decode(path, true);
    ASSERT_TRUE(shown.first_s);
    EXPECT_EQ(shown.pictures, c.pictures);
    EXPECT_EQ(shown.first_index, c.first_index);
    // Within the AAC encoder's priming (1024 samples, 21 ms), by which the sound starts before
    // the pictures where the container keeps it (MPEG-TS), or an empty edit grows (MP4).
    EXPECT_NEAR(*shown.first_s, c.first_picture_s, 0.025) << *shown.first_s;

    const MediaProbe::Result r = MediaProbe().Probe(path);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.width_px, c.spec.width);
    EXPECT_EQ(r.height_px, c.spec.height);
    EXPECT_NEAR(r.first_picture_s, *shown.first_s, 1e-3);
    EXPECT_NEAR(r.frame_rate_hz, c.fps, 1e-3);
    EXPECT_EQ(r.rotation_deg, c.rotation_deg);
    // The pictures span their count of intervals, the last one lasting one more.
    const double span_s = c.spec.pts_of
                              ? static_cast<double>(c.spec.pts_of(c.spec.frames)) / c.spec.ticks_hz
                              : static_cast<double>(c.spec.frames) / c.spec.fps;
    EXPECT_NEAR(r.duration_s, c.first_picture_s + span_s, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Recorders, MediaProbeFormats, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name + std::to_string(info.index);
                         });

// The recordings of today's cameras and recorders that SOURCES.md beside them describes; figures
// from ffprobe's reading of the same files: the turn that shows them upright (the opposite of the
// rotation ffprobe prints), the rate their time stamps hold and the container's duration.
struct RealRecording {
    const char* file;
    int rotation_deg;
    double fps;
    double duration_s;
};

TEST(MediaProbeTodaysRecordings, EachProbesUprightWithItsOwnRateAndLength) {
    const fs::path root = fs::path(TESSARLINE_SHARED_MEDIA) / "today";
    if (!fs::exists(root / "SOURCES.md"))
        GTEST_SKIP() << "no recordings at " << root;
    const RealRecording recordings[] = {
        {"androidx-media/pixel7_videoOnly_cleaned.mp4", 180, 29.871, 1.206},
        {"androidx-media/portrait_4k60.mp4", 90, 60.04, 0.3127},
        {"androidx-media/pixel-motion-photo-2-hevc-tracks.mp4", 90, 29.99, 2.1007},
        {"androidx-media/dolbyVision-hdr.MOV", 90, 30.0, 0.106667},
        {"androidx-media/sample_edit_list.mp4", 90, 29.97, 2.548333},
        {"androidx-media/sample_sef_slow_motion.mp4", 0, 30.0, 2.152},
        {"androidx-media/long_1080p_lowbitrate.mp4", 0, 30.0, 362.767},
        {"androidx-media/sowt-with-video.mov", 0, 50.0, 2.0},
        {"androidx-media/trim_optimization_failure.mp4", 0, 29.88, 5.589},
        {"androidx-media/sample_h264.ts", 0, 30.0, 1.0},
        {"androidx-media/sample_h265.ts", 0, 30.0, 1.0},
        // Matroska's millisecond stamps: gaps of 33 and 34 ms.
        {"androidx-media/sample.mkv", 0, 30.0, 1.072},
        {"androidx-media/sample.avi", 0, 23.976, 4.087417},
        {"metadata-extractor-images/MVI_4823.AVI", 0, 30.0, 2.599974},
        {"metadata-extractor-images/100_0306.AVI", 0, 15.0, 2.733333},
        // NTSC in QuickTime's 1/600 s: gaps of 20 ticks with one of 21.
        {"metadata-extractor-images/with-gps.mov", 90, 29.97, 4.001667},
        {"metadata-extractor-images/sample_iPod.m4v", 0, 10.0, 85.5},
        {"gpmf-parser/karma.mp4", 0, 29.97, 12.078733},
        {"gpmf-parser/max-heromode.mp4", 0, 29.97, 10.517333},
    };
    for (const RealRecording& recording : recordings) {
        SCOPED_TRACE(recording.file);
        const std::string path = (root / recording.file).string();
        const MediaProbe::Result r = MediaProbe().Probe(path);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.rotation_deg, recording.rotation_deg);
        EXPECT_NEAR(r.frame_rate_hz, recording.fps, recording.fps * 0.002) << r.frame_rate_hz;
        EXPECT_NEAR(r.duration_s, recording.duration_s, 1e-3);
        const Shown shown = Decode(path, false);
        ASSERT_TRUE(shown.first_s);
        EXPECT_NEAR(r.first_picture_s, *shown.first_s, 1e-3) << r.first_picture_s;
    }
}

} // namespace
