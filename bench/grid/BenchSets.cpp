#include "BenchSets.h"

#include "MediaProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

QString benchSetNames(std::span<const BenchSet> sets) {
    QStringList names;
    for (const BenchSet& set : sets)
        names << set.name;
    return names.join(',');
}

VideoChannel benchSetChannel(const BenchSet& set, const QTemporaryDir& folder,
                             benchsupport::FootageSpec footage) {
    const QString path = folder.filePath(QString("%1x%2.wmv").arg(set.width).arg(set.height));
    if (!QFileInfo::exists(path)) {
        footage.width = set.width;
        footage.height = set.height;
        footage.video_kbps = set.video_kbps;
        if (const QString why = benchsupport::encodeFootage(path, footage); !why.isEmpty()) {
            std::printf("%-10s skipped: %s\n", set.label, qPrintable(why));
            return {};
        }
    }
    return {path.toStdString(), footage.duration_s, set.width, set.height,
            static_cast<double>(footage.fps)};
}

VideoChannel chosenSetChannel(const BenchSet& set, const QStringList& chosen,
                              const QTemporaryDir& folder, benchsupport::FootageSpec footage) {
    if (!chosen.isEmpty() && !chosen.contains(set.name))
        return {};
    return benchSetChannel(set, folder, std::move(footage));
}

std::optional<VideoChannel> measuredChannel(const QString& path) {
    const MediaProbe::Result measured = MediaProbe().Probe(path.toStdString());
    if (!measured.ok) {
        std::fprintf(stderr, "grid_bench: %s cannot be measured: %s\n", qPrintable(path),
                     measured.error.c_str());
        return std::nullopt;
    }
    return VideoChannel{path.toStdString(), measured.duration_s, measured.width_px,
                        measured.height_px, measured.frame_rate_hz};
}

std::optional<VideoChannel> cachedFootage(const QString& folder,
                                          const benchsupport::FootageSpec& footage) {
    const QString name =
        QString("%1x%2-%3fps-%4k-g%5-%6s-%7%8.%9")
            .arg(footage.width)
            .arg(footage.height)
            .arg(footage.fps)
            .arg(footage.video_kbps)
            .arg(footage.key_frame_interval_frames)
            .arg(footage.duration_s)
            .arg(footage.video_codec, footage.sound ? "-sound" : "", footage.format);
    const QString path = QDir(folder).filePath(name);
    if (!QFileInfo::exists(path)) {
        // Made under another name first: a run stopped half-way leaves no half file to reuse.
        const QString partial = path + ".partial";
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "grid_bench: cannot make %s\n", qPrintable(folder));
            return std::nullopt;
        }
        if (const QString why = benchsupport::encodeFootage(partial, footage); !why.isEmpty()) {
            std::fprintf(stderr, "grid_bench: %s\n", qPrintable(why));
            return std::nullopt;
        }
        if (!QFile::rename(partial, path)) {
            std::fprintf(stderr, "grid_bench: cannot name %s\n", qPrintable(path));
            return std::nullopt;
        }
    }
    return measuredChannel(path);
}

std::optional<VideoChannel> madeFootage(const QString& path,
                                        const benchsupport::FootageSpec& footage) {
    if (const QString why = benchsupport::encodeFootage(path, footage); !why.isEmpty()) {
        std::fprintf(stderr, "grid_bench: %s\n", qPrintable(why));
        return std::nullopt;
    }
    return measuredChannel(path);
}
