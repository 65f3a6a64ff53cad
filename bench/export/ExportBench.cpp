// Times exporting a range of a set as evidence, hashing included: the native copy of 5 minutes of
// 16 CIF WMV channels and of 16 1080p H.264 channels, and the processed copy of 1 minute of 4 of
// the 1080p channels. The channels are made once by the ffmpeg program (one recording of each
// kind, copied per channel so that every channel is a file of its own) and kept in the folder for
// later runs; each export is removed once timed. The sources are in the page cache, as right after
// a set was opened.
//
//   export_bench [--folder DIR] [--runs N] [--only cif,h264,processed]
#include "BenchFigures.h"
#include "ExportJob.h"
#include "Footage.h"
#include "MediaProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace {

constexpr int kChannels = 16;
constexpr int kProcessedChannels = 4;
constexpr double kNativeRange_s = 300.0;
constexpr double kProcessedRange_s = 60.0;
constexpr double kIn_s = 10.0;          // the range starts here on the grid's clock
constexpr double kFootage_s = 330.0;    // long enough for the range and every offset
constexpr double kOffsetStep_s = 0.137; // channel i starts i steps later on the grid's clock

struct Kind {
    const char* name;
    benchsupport::FootageSpec spec;
    QString extension;
};

// The recording of a kind, made unless kept from an earlier run, and its copies per channel.
std::vector<std::string> Channels(const QString& folder, const Kind& kind, int count) {
    const QString original = QDir(folder).filePath(QString("%1%2").arg(kind.name, kind.extension));
    if (!QFileInfo::exists(original)) {
        std::printf("making %s (%.0f s, once)...\n", kind.name, kind.spec.duration_s);
        std::fflush(stdout);
        const QString partial = original + ".part" + kind.extension;
        if (const QString error = benchsupport::encodeFootage(partial, kind.spec);
            !error.isEmpty() || !QFile::rename(partial, original)) {
            std::printf("could not make %s: %s\n", kind.name, qPrintable(error));
            return {};
        }
    }
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        const QString copy =
            QDir(folder).filePath(QString("%1-%2%3").arg(kind.name).arg(i + 1).arg(kind.extension));
        if (!QFileInfo::exists(copy) && !QFile::copy(original, copy))
            return {};
        files.push_back(QFile::encodeName(copy).toStdString());
    }
    return files;
}

ExportRequest Request(const std::vector<std::string>& files, double range_s, bool processed,
                      const QString& folder) {
    ExportRequest request;
    request.set_file = QFile::decodeName(files.front().c_str());
    request.set_name = "bench";
    for (std::size_t i = 0; i < files.size(); ++i) {
        ExportChannel channel;
        channel.file = files[i];
        channel.name = QString("cam%1").arg(i + 1);
        channel.source = QFileInfo(QFile::decodeName(files[i].c_str())).fileName();
        channel.offset_s = kOffsetStep_s * static_cast<double>(i);
        channel.start_s = channel.offset_s;
        const MediaProbe::Result probe = MediaProbe().Probe(files[i]);
        channel.first_picture_s = probe.first_picture_s;
        channel.frame_rate_hz = probe.frame_rate_hz;
        request.channels.push_back(channel);
    }
    request.in_s = kIn_s;
    request.out_s = kIn_s + range_s;
    request.native = !processed;
    request.processed = processed;
    request.folder = folder;
    return request;
}

void Time(const char* what, const ExportRequest& request, int runs) {
    std::vector<double> seconds;
    qint64 written = 0;
    qint64 hashed = 0;
    for (int run = 0; run < runs; ++run) {
        ExportJob job(request);
        QElapsedTimer timer;
        timer.start();
        const ExportResult result = job.run();
        seconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        if (result.outcome != ExportOutcome::Written) {
            std::printf("%s: not written: %s\n", what, qPrintable(result.message));
            return;
        }
        written = 0;
        for (const QString& file : result.files)
            written += QFileInfo(file).size();
        hashed = 0;
        for (const ExportChannel& channel : request.channels)
            hashed += QFileInfo(QFile::decodeName(channel.file.c_str())).size();
        QDir(result.folder).removeRecursively();
    }
    const double median = benchsupport::median(seconds);
    std::printf(
        "%-44s %7.2f s  (%lld MB written, %lld MB of sources hashed, %.0f MB/s read and written)\n",
        what, median, written / 1000000, hashed / 1000000,
        static_cast<double>(hashed + written) / 1e6 / median);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);
    QString folder = QDir::temp().filePath("tessarline-export-bench");
    int runs = 1;
    QStringList only{"cif", "h264", "processed"};
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--folder")
            folder = args[i + 1];
        else if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--only")
            only = args[i + 1].split(',');
    }
    QDir().mkpath(folder);
    std::printf("export_bench: %d threads, sources and exports in %s\n",
                QThread::idealThreadCount(), qPrintable(folder));

    Kind cif{"cif-wmv", benchsupport::cameraFootage(352, 288, 600), ".wmv"};
    cif.spec.duration_s = kFootage_s;
    Kind hd{"1080p-h264", benchsupport::cameraFootage(1920, 1080, 4000), ".mp4"};
    hd.spec.duration_s = kFootage_s;
    hd.spec.video_codec = "libx264";
    hd.spec.video_options = QStringList{"-preset", "ultrafast", "-pix_fmt", "yuv420p"};
    hd.spec.sound_codec = "aac";
    hd.spec.format = "mp4";
    const QString out = QDir(folder).filePath("exports/range");

    if (only.contains("cif")) {
        const std::vector<std::string> files = Channels(folder, cif, kChannels);
        if (!files.empty())
            Time("native, 5 min of 16 CIF WMV channels", Request(files, kNativeRange_s, false, out),
                 runs);
    }
    if (!avcodec_find_encoder_by_name("libx264")) {
        std::printf("no H.264 encoder (libx264) in this FFmpeg: no 1080p H.264 channels\n");
        return 0;
    }
    if (only.contains("h264") || only.contains("processed")) {
        const std::vector<std::string> files = Channels(folder, hd, kChannels);
        if (files.empty())
            return 1;
        if (only.contains("h264"))
            Time("native, 5 min of 16 1080p H.264 channels",
                 Request(files, kNativeRange_s, false, out), runs);
        if (only.contains("processed"))
            Time("processed, 1 min of 4 1080p H.264 channels",
                 Request({files.begin(), files.begin() + kProcessedChannels}, kProcessedRange_s,
                         true, out),
                 runs);
    }
    return 0;
}
