// Recognising an export opened as a set: its manifest found in its folder or its .zip, and each
// channel's offset, the marks and the range worked out so that the export's clock shows what the
// original's did; anything that is not this viewer's manifest, or names none of the files shown,
// gives nothing.
#include "ExportedSet.h"

#include "WindowTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QJsonObject File(const char* name, const char* kind, double range_first_s, double lead_in_s,
                 bool hidden) {
    return {{"file", name},
            {"kind", kind},
            {"range_first_picture", QJsonObject{{"time_s", range_first_s}}},
            {"lead_in_s", lead_in_s},
            {"lead_in_hidden", hidden}};
}

// A range from 10 s to 20 s on the original's clock of three channels: a WMV whose lead-in of
// 0.28 s is kept, an MP4 whose lead-in the edit list hides, and a processed copy beside it.
QByteArray Manifest(const QString& viewer = "Tessarline") {
    const QJsonArray channels{
        QJsonObject{{"name", "cam1"},
                    {"requested_in_s", 9.7},
                    {"files", QJsonArray{File("cam1_r.wmv", "native", 9.68, 0.28, false)}}},
        QJsonObject{
            {"name", "cam2"},
            {"requested_in_s", 10.5},
            {"files", QJsonArray{File("cam2_r.mp4", "native", 10.48, 0.4, true),
                                 File("cam2_r_processed.mp4", "processed", 10.48, 0.0, false)}}}};
    const QJsonObject manifest{
        {"viewer", viewer},
        {"range", QJsonObject{{"in_s", 10.0}, {"out_s", 20.0}}},
        {"channels", channels},
        {"marks", QJsonArray{QJsonObject{{"time_s", 12.5}, {"note", "door"}}}}};
    return QJsonDocument(manifest).toJson();
}

ShownChannel Shown(unsigned cell, const QString& name, const std::string& source) {
    ShownChannel channel;
    channel.cell = cell;
    channel.name = name;
    channel.source = source;
    return channel;
}

TEST(ExportedSet, EachChannelIsOffsetSoThatTheExportsClockIsTheOriginals) {
    const std::vector<ShownChannel> shown{Shown(0, "cam1_r", "/media/export/cam1_r.wmv"),
                                          Shown(1, "cam2_r", "cam2_r.mp4"),
                                          Shown(2, "cam2_r_processed", "cam2_r_processed.mp4")};
    const std::optional<SetState> state = ExportedSet::StateOf(Manifest(), shown);
    ASSERT_TRUE(state);
    // The kept lead-in starts 0.3 s before the range (its key frame at 9.4 s of cam1's 9.7);
    // the MP4s start at the range's first picture, 0.02 s before the in point.
    EXPECT_EQ(state->OffsetMs("cam1_r"), -300);
    EXPECT_EQ(state->OffsetMs("cam2_r"), -20);
    EXPECT_EQ(state->OffsetMs("cam2_r_processed"), -20);
    // The grid's origin is the earliest start, 0.3 s before the range: the range starts there.
    ASSERT_TRUE(state->in_out.in_s && state->in_out.out_s);
    EXPECT_NEAR(*state->in_out.in_s, 0.3, 1e-9);
    EXPECT_NEAR(*state->in_out.out_s, 10.3, 1e-9);
    ASSERT_EQ(state->marks.Size(), 1u);
    EXPECT_NEAR(state->marks.Items()[0].time_s, 2.8, 1e-9);
    EXPECT_EQ(state->marks.Items()[0].note, "door");
}

TEST(ExportedSet, WhatIsNotAnExportOfItsFilesGivesNothing) {
    const std::vector<ShownChannel> shown{Shown(0, "cam1_r", "cam1_r.wmv")};
    EXPECT_FALSE(ExportedSet::StateOf(Manifest("another viewer"), shown));
    EXPECT_FALSE(ExportedSet::StateOf("not JSON", shown));
    EXPECT_FALSE(ExportedSet::StateOf(Manifest(), {Shown(0, "cam1", "cam1.wmv")}));
}

TEST(ExportedSet, TheManifestIsFoundInTheFolderOrTheZip) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("00h00m10s000-00h00m20s000");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile manifest(folder + "/manifest.json");
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write(Manifest());
    manifest.close();
    EXPECT_EQ(ExportedSet::ManifestOf(folder), Manifest());

    const std::string zip = windowtest::writeZip(
        dir.filePath("export.zip").toStdString(),
        {{"cam1_r.wmv", "video"}, {"manifest.json", Manifest().toStdString()}});
    EXPECT_EQ(ExportedSet::ManifestOf(QString::fromStdString(zip)), Manifest());

    // Anything else has none: a recording, a folder without one, a link at its name.
    EXPECT_FALSE(ExportedSet::ManifestOf(folder + "/manifest.json"));
    EXPECT_FALSE(ExportedSet::ManifestOf(dir.path()));
    const QString linked = dir.filePath("linked");
    ASSERT_TRUE(QDir().mkpath(linked));
    ASSERT_TRUE(QFile::link(folder + "/manifest.json", linked + "/manifest.json"));
    EXPECT_FALSE(ExportedSet::ManifestOf(linked));
}

} // namespace
