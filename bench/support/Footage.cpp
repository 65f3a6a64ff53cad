/*
 * Builds an ffmpeg command line from a FootageSpec and runs the program to its end. The presets
 * start from cameraFootage, and the H.264 and HEVC ones then replace its codecs, encoder options
 * and container. encodeFootage lays out the arguments in the order ffmpeg needs: inputs first,
 * then encoder options, then the output path. Failure comes back as text, an empty string meaning
 * success.
 */
#include "Footage.h"

#include <QProcess>

namespace benchsupport {

FootageSpec cameraFootage(int width, int height, int video_kbps) {
    FootageSpec spec;
    spec.width = width;
    spec.height = height;
    spec.video_kbps = video_kbps;
    // As many frames as fps make one key frame a second; a caller that changes fps afterwards must
    // set this again.
    spec.key_frame_interval_frames = spec.fps;
    spec.sound = true;
    return spec;
}

FootageSpec recorderFootage(int width, int height, int video_kbps, int key_frame_interval_frames,
                            int b_frames) {
    FootageSpec spec = cameraFootage(width, height, video_kbps);
    spec.key_frame_interval_frames = key_frame_interval_frames;
    spec.video_codec = "libx264";
    // scenecut=0 stops x264 adding key frames at scene changes, so the interval alone places them.
    spec.video_options = {"-preset",      "veryfast",  "-profile:v",
                          "high",         "-bf",       QString::number(b_frames),
                          "-x264-params", "scenecut=0"};
    spec.sound_codec = "aac";
    spec.format = "mp4";
    return spec;
}

FootageSpec hevcTenBitFootage(int width, int height, int video_kbps) {
    FootageSpec spec = cameraFootage(width, height, video_kbps);
    spec.video_codec = "libx265";
    spec.video_options = {"-preset",     "ultrafast",    "-pix_fmt",
                          "yuv420p10le", "-x265-params", "log-level=error:scenecut=0"};
    spec.sound_codec = "aac";
    spec.format = "mp4";
    return spec;
}

QString encodeFootage(const QString& path, const FootageSpec& spec) {
    const QString duration_s = QString::number(spec.duration_s);
    QStringList arguments = {"-nostdin", "-y"};
    // Decoded and dropped up to there: the cut starts on the frame at start_s.
    if (spec.start_s > 0.0)
        arguments << "-ss" << QString::number(spec.start_s);
    // A -ss before -i applies to this input alone, so the pattern is made longer by the part cut
    // off. With start_s 5 and duration_s 20, 25 s are generated and 20 s remain.
    arguments << QStringList{"-f", "lavfi", "-i",
                             QString("testsrc2=size=%1x%2:rate=%3:duration=%4")
                                 .arg(spec.width)
                                 .arg(spec.height)
                                 .arg(spec.fps)
                                 .arg(QString::number(spec.start_s + spec.duration_s))};
    if (spec.sound)
        arguments << "-f"
                  << "lavfi"
                  << "-i"
                  << "sine=frequency=440:duration=" + duration_s;
    arguments << "-c:v" << spec.video_codec << spec.video_options << "-b:v"
              << QString("%1k").arg(spec.video_kbps) << "-g"
              << QString::number(spec.key_frame_interval_frames);
    if (spec.sound)
        arguments << "-c:a" << spec.sound_codec << "-b:a"
                  << "64k";
    arguments << "-f" << spec.format << path;
    QProcess ffmpeg;
    ffmpeg.setStandardOutputFile(QProcess::nullDevice());
    ffmpeg.setStandardErrorFile(QProcess::nullDevice());
    ffmpeg.start("ffmpeg", arguments);
    // With -1 there is no time limit, so the caller blocks for the whole encode; a program that
    // could not be started gives false.
    if (!ffmpeg.waitForFinished(-1))
        return "the ffmpeg program could not be run: " + ffmpeg.errorString();
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return QString("the ffmpeg program failed (exit code %1)").arg(ffmpeg.exitCode());
    return {};
}

} // namespace benchsupport
