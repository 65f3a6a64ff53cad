/*
 * Turns a set or a footage description into a channel backed by a file on disk. The set functions
 * encode a file per picture size into the caller's folder and describe it from the values asked
 * for, while the footage functions probe the file and report what was measured. Failures are
 * printed here, so callers need only test for an empty file name or an empty optional.
 */
#include "BenchSets.h"

#include "MediaProbe.h"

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
    // The name carries the size alone, such as 352x288.wmv, so the first set of a size decides the
    // bitrate and length that later ones reuse.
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
    // An empty choice lets every set through.
    if (!chosen.isEmpty() && !chosen.contains(set.name))
        return {};
    return benchSetChannel(set, folder, std::move(footage));
}

std::optional<VideoChannel> madeFootage(const QString& path,
                                        const benchsupport::FootageSpec& footage) {
    if (const QString why = benchsupport::encodeFootage(path, footage); !why.isEmpty()) {
        std::fprintf(stderr, "grid_bench: %s\n", qPrintable(why));
        return std::nullopt;
    }
    return measuredFootage(path, footage);
}

std::optional<VideoChannel> measuredFootage(const QString& path,
                                            const benchsupport::FootageSpec& footage) {
    const MediaProbe::Result measured = MediaProbe().Probe(path.toStdString());
    if (!measured.ok) {
        std::fprintf(stderr, "grid_bench: the footage cannot be measured: %s\n",
                     measured.error.c_str());
        return std::nullopt;
    }
    // Length and size are the probe's; the frame rate is taken over from the footage asked for.
    return VideoChannel{path.toStdString(), measured.duration_s, measured.width_px,
                        measured.height_px, static_cast<double>(footage.fps)};
}
