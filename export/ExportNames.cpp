/*
 * Builds an export's folder and file names from name parts and time tags; the caller keeps taken
 * across the channels of one export, so that no stem comes twice.
 */
#include "ExportNames.h"

#include "MediaTimeText.h"
#include "SnapshotNames.h"

#include <QDir>
#include <QStandardPaths>

QString ExportNames::Range(double in_s, double out_s) {
    return MediaTimeText::FileTag(in_s) + '-' + MediaTimeText::FileTag(out_s);
}

QString ExportNames::DefaultFolder(const QString& set_name, double in_s, double out_s) {
    const QDir videos(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    return videos.filePath("Tessarline/" + SnapshotNames::Part(set_name, "set") + '/' +
                           Range(in_s, out_s));
}

QString ExportNames::ChannelStem(const QString& channel, double in_s, double out_s,
                                 QStringList& taken) {
    const QString stem = SnapshotNames::Part(channel, "channel") + '_' + Range(in_s, out_s);
    QString name = stem;
    // Counts from 2 on the bare stem, so a third "Cam" ends in "_3", not "_2_3".
    for (int number = 2; taken.contains(name, Qt::CaseInsensitive); ++number)
        name = stem + '_' + QString::number(number);
    taken.append(name);
    return name;
}

QString ExportNames::Processed(const QString& stem) {
    return stem + "_processed";
}
