/*
 * Runs MediaProbe over recordings and over inputs that are no recording, and compares size,
 * duration, frame rate and first picture with figures reached another way. Those come from the
 * spec a file was written from, from LastPacketEnd_s, which reads a file through to its end, or
 * from an ffprobe listing that ReadReferences parses. Damaged inputs start as a good file: the
 * fixture writes it, ReadAll loads it, the bytes are cut, padded or altered, and File writes them
 * back under a new name. The tests on shared media skip themselves where that media is absent.
 */
#include "MediaProbe.h"

#include "FfmpegPtr.h"
#include "WmvFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own, removed with all it holds when the test ends, whether it
// passed or failed.
class MediaProbeTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("probe-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so a run that was killed may have left a folder of this name.
        // Leftovers would matter: mkfifo, for one, fails on a path that already exists.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Wmv(const std::string& name, const fixture::WmvSpec& spec) {
        const std::string path = (dir_ / name).string();
        const std::string error = fixture::writeWmv(path, spec);
        // EXPECT rather than ASSERT, since gtest's fatal assertions work only in functions
        // returning void. After a failed write the path is still returned, and the test goes on
        // with it.
        EXPECT_EQ(error, "");
        return path;
    }
    std::string File(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before a caller probes it. Zeros within the bytes are written too, as the string
        // carries its own length.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path dir_;
};

std::string ReadAll(const std::string& path) {
    // A file that cannot be opened reads as an empty string, not as an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Four bytes, lowest first, as ASF headers store their numbers: 352 is 0x160 and becomes 60 01 00
// 00.
std::string Le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// Rewrites every width/height pair of the headers, as a damaged or hostile file would carry.
std::string WithFrameSize(std::string bytes, int from_w, int from_h, std::uint32_t to_w,
                          std::uint32_t to_h) {
    // Width and height are sought as one run of eight bytes, since four bytes alone could match an
    // unrelated number. The replacement is just as long, so the offsets and sizes in the file
    // still hold.
    const std::string from = Le32(from_w) + Le32(from_h);
    const std::string to = Le32(to_w) + Le32(to_h);
    int replaced = 0;
    // The search resumes at the spot just replaced, so it ends only if the new pair differs from
    // the old one.
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at)) {
        bytes.replace(at, from.size(), to);
        ++replaced;
    }
    // Without a match the bytes would come back unchanged, and the caller would be testing an
    // intact file.
    EXPECT_GT(replaced, 0);
    return bytes;
}

struct SizeCase {
    int width;
    int height;
    double duration_s;
    bool audio;
};

TEST_F(MediaProbeTest, MeasuresTheFrameRate) {
    for (const int fps : {5, 25, 30}) {
        fixture::WmvSpec spec;
        spec.fps = fps;
        spec.duration_s = 1.0;
        spec.audio = false;
        const MediaProbe::Result r = MediaProbe().Probe(Wmv("rate.wmv", spec));
        ASSERT_TRUE(r.ok) << r.error;
        // ASF stamps pictures in whole milliseconds, so 30 a second lie 33 or 34 ms apart. A rate
        // taken from a single gap would be 30.3 or 29.4; this check leaves room for no more than a
        // double's rounding.
        EXPECT_DOUBLE_EQ(r.frame_rate_hz, fps);
    }
}

// Frames are counted from the first picture, which lies later than the file's start where the
// sound starts first: by the sound encoder's delay, and by as much more as the pictures start
// later still.
TEST_F(MediaProbeTest, MeasuresWhereTheFirstPictureLies) {
    // Writes a one-second file and returns where the probe finds its first picture. Sound and
    // delay are the only things that differ between the calls.
    const auto first_s = [&](bool audio, int delay_frames) {
        fixture::WmvSpec spec;
        spec.duration_s = 1.0;
        spec.audio = audio;
        spec.picture_delay_frames = delay_frames;
        const MediaProbe::Result r = MediaProbe().Probe(Wmv("first.wmv", spec));
        EXPECT_TRUE(r.ok) << r.error;
        return r.first_picture_s;
    };
    EXPECT_EQ(first_s(false, 0), 0.0);
    // The sound encoder's delay is not written down here but measured, and serves as the baseline
    // for the delayed file below.
    const double with_sound_s = first_s(true, 0);
    EXPECT_GE(with_sound_s, 0.0);
    EXPECT_LT(with_sound_s, 0.1);
    // Two pictures at the fixture's 25 a second are 2 / 25 = 0.08 s.
    EXPECT_NEAR(first_s(true, 2), with_sound_s + 0.08, 1e-3);
}

TEST_F(MediaProbeTest, MeasuresWrittenFiles) {
    const SizeCase cases[] = {{352, 288, 2.0, true},
                              {640, 480, 1.0, false},
                              {1280, 720, 0.6, true},
                              {176, 144, 4.0, true}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        fixture::WmvSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.duration_s = c.duration_s;
        spec.audio = c.audio;
        const std::string path = Wmv("clip.wmv", spec);
        const MediaProbe::Result r = MediaProbe().Probe(path);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.width_px, c.width);
        EXPECT_EQ(r.height_px, c.height);
        EXPECT_NEAR(r.duration_s, c.duration_s, 0.1);
        // An intact header supplies the duration, so the probe must not have fallen back to
        // measuring the packets.
        EXPECT_FALSE(r.duration_from_data);
    }
}

// Where the sound and pictures of a file end, read through to its end: what a player of the file
// plays for.
double LastPacketEnd_s(const std::string& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return -1.0;
    // Ownership passes here, after the open has succeeded; on failure avformat_open_input frees
    // the context itself.
    ffmpeg::InputPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return -1.0;
    // The container's start time counts in units of 1 / AV_TIME_BASE s. It is subtracted below so
    // that the result counts from the file's start, as the probe's duration does.
    const double start_s = input->start_time == AV_NOPTS_VALUE
                               ? 0.0
                               : static_cast<double>(input->start_time) / AV_TIME_BASE;
    // Stays at -1 if no packet carries a time stamp, the same value as for a file that cannot be
    // opened.
    double end_s = -1.0;
    auto packet = ffmpeg::makePacket();
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const AVStream* stream = input->streams[packet->stream_index];
        const std::int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (ts != AV_NOPTS_VALUE) {
            double packet_end_s =
                static_cast<double>(ts + packet->duration) * av_q2d(stream->time_base) - start_s;
            // A picture packet may come without a duration, and would then end where it starts, 40
            // ms short at 25 pictures a second.
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration <= 0)
                packet_end_s += 1.0 / 25; // the fixture's frame rate
            // Sound and pictures are interleaved, so the packet read last need not be the one that
            // ends last.
            end_s = std::max(end_s, packet_end_s);
        }
        // The next av_read_frame overwrites the packet, so its buffer has to be released first.
        av_packet_unref(packet.get());
    }
    return end_s;
}

// A recorder that died mid-recording leaves a file without its index and with a header whose
// duration FFmpeg cannot trust: it is measured by the packets it holds.
TEST_F(MediaProbeTest, MeasuresARecordingCutShortByWhatItHolds) {
    struct CutCase {
        const char* what;
        bool audio;
        // Thousandths of the file's bytes, not of its playing time; how many seconds are left is
        // measured afterwards.
        int permille_kept;
    };
    const CutCase cases[] = {{"a third, with sound", true, 333},
                             {"half, with sound", true, 500},
                             {"most, with sound", true, 900},
                             {"half, pictures only", false, 500}};
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::WmvSpec spec;
        spec.duration_s = 8.0;
        spec.audio = c.audio;
        const std::string whole = ReadAll(Wmv("whole.wmv", spec));
        const std::string path =
            File("cut.wmv", whole.substr(0, whole.size() * c.permille_kept / 1000));
        const double held_s = LastPacketEnd_s(path);
        // Makes sure the cut did its work: enough is left to measure, and the end of the 8 s is
        // gone. The -1 of an unreadable file stops here too.
        ASSERT_GT(held_s, 1.0);
        ASSERT_LT(held_s, 7.9);

        const MediaProbe::Result r = MediaProbe().Probe(path);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(r.duration_from_data);
        EXPECT_NEAR(r.duration_s, held_s, 0.001);
        EXPECT_EQ(r.width_px, 352);
        EXPECT_EQ(r.height_px, 288);
    }
}

// The end is found in the file's tail, not by reading all of it: a file whose last packets lie
// beyond what the probe may read from its end is refused as before.
TEST_F(MediaProbeTest, AFileCutShortIsMeasuredFromItsTailOnly) {
    fixture::WmvSpec spec;
    spec.duration_s = 8.0;
    const std::string whole = ReadAll(Wmv("whole.wmv", spec));
    const std::string cut = whole.substr(0, whole.size() / 2);
    // A tail of zeros, where no packet is found, larger than the probe may read from the end.
    MediaProbe::Limits limits;
    // Of this million, the 1,200,000 zeros below use up everything, while 300,000 zeros leave
    // 700,000 bytes in which to find packets.
    limits.probe_size_bytes = 1'000'000;
    const std::string padded = File("padded.wmv", cut + std::string(1'200'000, '\0'));
    const MediaProbe::Result refused = MediaProbe(limits).Probe(padded);
    EXPECT_FALSE(refused.ok) << refused.duration_s;
    EXPECT_EQ(refused.error, "no duration");
    // With a tail the probe reaches, the same data is measured.
    const std::string reached = File("reached.wmv", cut + std::string(300'000, '\0'));
    const MediaProbe::Result measured = MediaProbe(limits).Probe(reached);
    ASSERT_TRUE(measured.ok) << measured.error;
    EXPECT_NEAR(measured.duration_s, LastPacketEnd_s(reached), 0.001);
}

TEST_F(MediaProbeTest, PathWithColonAndSpacesIsAFileNotAProtocol) {
    fixture::WmvSpec spec;
    spec.duration_s = 0.5;
    const MediaProbe::Result r = MediaProbe().Probe(Wmv("http: cam 1.wmv", spec));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.width_px, 352);
}

TEST_F(MediaProbeTest, FailsCleanlyOnBrokenInput) {
    fixture::WmvSpec spec;
    spec.duration_s = 1.0;
    const std::string good = ReadAll(Wmv("good.wmv", spec));
    // Ensures that the 200 bytes kept for truncated-header.wmv are a small part of the file.
    ASSERT_GT(good.size(), 4000u);

    std::string garbage(200000, '\0');
    // The pattern is computed, not random, so a failure repeats on the next run.
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 2654435761u) >> 13);
    // The playlist names a good recording by its full path. A probe that followed it would report
    // success, and the test would fail.
    const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" +
                                 (dir_ / "good.wmv").string() + "\n#EXT-X-ENDLIST\n";
    // Opening a pipe for reading blocks until something opens it for writing, which nothing does
    // here. The probe has to turn it down without waiting.
    ASSERT_EQ(mkfifo((dir_ / "pipe.wmv").c_str(), 0600), 0);
    fs::create_directories(dir_ / "folder.wmv");

    const std::map<std::string, std::string> written = {
        {"empty.wmv", ""},
        {"garbage.wmv", garbage},
        {"text.wmv", "this is not a video at all\n"},
        {"truncated-header.wmv", good.substr(0, 200)},
        {"zero-size.wmv", WithFrameSize(good, 352, 288, 0, 0)},
        {"huge-size.wmv", WithFrameSize(good, 352, 288, 100000, 100000)},
        {"playlist.wmv", playlist},
    };
    // These three are no regular files with bytes to write, so they are listed by path; the
    // written ones join them below.
    std::vector<std::string> paths = {(dir_ / "missing.wmv").string(), (dir_ / "pipe.wmv").string(),
                                      (dir_ / "folder.wmv").string()};
    for (const auto& [name, bytes] : written)
        paths.push_back(File(name, bytes));

    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const auto started = std::chrono::steady_clock::now();
        const MediaProbe::Result r = MediaProbe().Probe(path);
        EXPECT_FALSE(r.ok) << r.width_px << "x" << r.height_px << " " << r.duration_s;
        EXPECT_FALSE(r.error.empty());
        // A refusal must also be quick; the steady clock keeps changes to the system time out of
        // the measurement.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    }
}

TEST_F(MediaProbeTest, LimitsRefuseWhatIsOutOfBounds) {
    fixture::WmvSpec spec;
    spec.duration_s = 2.0;
    const std::string path = Wmv("clip.wmv", spec);

    struct LimitCase {
        const char* what;
        MediaProbe::Limits limits;
        const char* error_part;
    };
    // Each case changes one limit and leaves the others at their defaults, so the refusal can be
    // put down to that limit. The clip breaks them plainly: 2 s against 1 s, and a width of 352
    // against 300, while its height of 288 would pass.
    MediaProbe::Limits late;
    late.deadline_ms = std::chrono::milliseconds(0);
    MediaProbe::Limits long_duration;
    long_duration.max_duration_s = 1.0;
    MediaProbe::Limits big_frame;
    big_frame.max_side_px = 300;
    const LimitCase cases[] = {{"deadline", late, "timed out"},
                               {"duration", long_duration, "duration"},
                               {"frame", big_frame, "frame size"}};
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        const MediaProbe::Result r = MediaProbe(c.limits).Probe(path);
        EXPECT_FALSE(r.ok);
        // Looks for a part of the message only, so its wording may change around that part.
        EXPECT_NE(r.error.find(c.error_part), std::string::npos) << r.error;
    }
}

// What ffprobe reported for each shared recording: the first video stream's size and the
// container's duration, or no video at all.
struct Reference {
    bool has_video = false;
    int width = 0;
    int height = 0;
    // Stays negative where the listing gives the container no duration.
    double duration_s = -1;
};

// Reads the listing line by line, keeping the current file, stream type and section between lines.
// After "===== a.wmv", the lines "codec_type=video", "width=320" and "height=180" give a.wmv a
// 320x180 video. Lines before the first file name are passed over.
std::map<std::string, Reference> ReadReferences(const fs::path& listing) {
    std::map<std::string, Reference> refs;
    std::ifstream in(listing);
    std::string line, file, type;
    bool in_format = false;
    while (std::getline(in, line)) {
        if (line.rfind("===== ", 0) == 0) {
            file = line.substr(6);
            // Creates the entry at once, so a file for which no video is listed still appears, and
            // is expected to be refused.
            refs[file];
            in_format = false;
        } else if (line == "[FORMAT]") {
            // Streams have duration lines as well; only the one after this heading is the
            // container's. The flag holds until the next file name.
            in_format = true;
        } else if (line.rfind("codec_type=", 0) == 0) {
            // Applies to the lines that follow, so a stream's type has to come before its width
            // and height, as ffprobe prints them.
            type = line.substr(11);
        } else if (!file.empty()) {
            Reference& ref = refs[file];
            if (line.rfind("width=", 0) == 0 && type == "video" && !ref.has_video) {
                ref.width = std::stoi(line.substr(6));
            } else if (line.rfind("height=", 0) == 0 && type == "video" && !ref.has_video) {
                ref.height = std::stoi(line.substr(7));
                // Set with the height, the second of the pair, which closes the entry: the size of
                // a later video stream is ignored.
                ref.has_video = true;
            } else if (in_format && line.rfind("duration=", 0) == 0) {
                ref.duration_s = std::stod(line.substr(9));
            }
        }
    }
    return refs;
}

TEST(MediaProbeRealFiles, AgreesWithFfprobeOnEveryRecording) {
    const fs::path root = TESSARLINE_SHARED_MEDIA;
    if (!fs::exists(root / "FFPROBE.txt"))
        GTEST_SKIP() << "no shared media at " << root;
    const std::map<std::string, Reference> refs = ReadReferences(root / "FFPROBE.txt");
    int measured = 0;
    int refused = 0;
    for (const auto& [file, ref] : refs) {
        if (file.find(".zip") != std::string::npos)
            continue; // archives and their entries are the video set's business
        SCOPED_TRACE(file);
        const MediaProbe::Result r = MediaProbe().Probe((root / file).string());
        if (ref.has_video) {
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.width_px, ref.width);
            EXPECT_EQ(r.height_px, ref.height);
            // Where ffprobe only guessed the duration from the bit rate (a file cut short), the
            // probe measured its data instead.
            if (!r.duration_from_data) {
                // ffprobe prints durations to six decimals, so this asks for agreement to the last
                // digit it gives.
                EXPECT_NEAR(r.duration_s, ref.duration_s, 1e-6);
            } else {
                EXPECT_GT(r.duration_s, 0.0);
            }
            ++measured;
        } else {
            EXPECT_FALSE(r.ok);
            EXPECT_FALSE(r.error.empty());
            ++refused;
        }
    }
    // The listing names both kinds; a parser that found neither would pass vacuously.
    EXPECT_GT(measured, 0);
    // Holds the listing to naming at least one file without video, so that refusals are tested as
    // well.
    EXPECT_GT(refused, 0);
}

// A real recording cut in half: its header's figures no longer fit the file, and FFmpeg can only
// guess a duration from the bit rate, seconds short of what the file holds.
TEST(MediaProbeRealFiles, ARecordingCutInHalfIsMeasuredByItsData) {
    const fs::path source =
        fs::path(TESSARLINE_SHARED_MEDIA) / "mono-moon/elephants-dream-320x180-first-minute.wmv";
    if (!fs::exists(source))
        GTEST_SKIP() << "no shared media at " << source;
    const std::string whole = ReadAll(source.string());
    const fs::path cut =
        fs::temp_directory_path() / ("probe-cut-" + std::to_string(::getpid()) + ".wmv");
    // The stream is closed at the end of this statement, so the probe sees the whole half.
    std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() / 2);
    const MediaProbe::Result r = MediaProbe().Probe(cut.string());
    const double held_s = LastPacketEnd_s(cut.string());
    // Removed before the assertions, since a failing ASSERT leaves the test at once and this test
    // has no fixture to tidy up. Both readings of the file have to come before it.
    fs::remove(cut);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.duration_from_data);
    // Wider than for the written files: LastPacketEnd_s gives a picture without a duration 1/25 s,
    // a rate this recording need not share.
    EXPECT_NEAR(r.duration_s, held_s, 0.05);
    EXPECT_EQ(r.width_px, 320);
    EXPECT_EQ(r.height_px, 180);
}

} // namespace
