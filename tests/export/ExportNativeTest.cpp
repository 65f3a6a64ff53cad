// The native copy of every container family: exactly the pictures of the range from the key
// frame before it, the lead-in the manifest states (hidden where an edit list can hide it), the
// hashes the manifest gives, the same bytes on a second export, the sources untouched.
#include "ExportFootage.h"
#include "ExportJob.h"
#include "ExportTestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>

using namespace exporttest;

namespace {

struct Case {
    Kind kind;
    double start_s; // where the channel's time 0 lies on the grid's clock
    double in_s;    // the range, on the grid's clock
    double out_s;
    bool hidden; // the container hides the lead-in
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << NameOf(c.kind) << " at +" << c.start_s << " s, " << c.in_s << " to " << c.out_s;
}

// The frame a channel whose first picture lies at first_s of its own time shows at grid time t:
// the last one starting at or before it.
int FrameAt(const Case& c, double first_s, double t) {
    return static_cast<int>(std::floor((t - c.start_s - first_s) * kFps + 1e-6));
}

std::vector<int> IndicesOf(const std::vector<fixture::Picture>& pictures) {
    std::vector<int> indices;
    for (const fixture::Picture& picture : pictures)
        indices.push_back(picture.index);
    return indices;
}

std::vector<int> Frames(int first, int last) {
    std::vector<int> run(static_cast<std::size_t>(std::max(0, last - first + 1)));
    std::iota(run.begin(), run.end(), first);
    return run;
}

class NativeExport : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(dir_.filePath("set")));
        source_ = MakeRecording(dir_.filePath("set"), GetParam().kind, 6.0);
        ASSERT_FALSE(source_.empty());
        first_picture_s_ = ChannelOf(source_, "cam 1", 0.0).first_picture_s;
    }

    ExportRequest Request(const QString& folder) const {
        const Case& c = GetParam();
        ExportRequest request = RequestOf({ChannelOf(source_, "cam 1", c.start_s)},
                                          QString::fromStdString(source_), c.in_s, c.out_s, folder);
        request.marks = {{GetParam().in_s - 0.5, "before"},
                         {GetParam().in_s + 0.1, "inside"},
                         {GetParam().out_s + 0.5, "after"}};
        return request;
    }

    QTemporaryDir dir_;
    std::string source_;
    double first_picture_s_ = 0.0;
};

TEST_P(NativeExport, HoldsTheRangeFromItsKeyFrameAndSaysSo) {
    const Case& c = GetParam();
    const QString source = QString::fromStdString(source_);
    const QString source_hash = Sha256Of(source);
    const QDateTime source_modified = QFileInfo(source).lastModified();

    ExportJob job(Request(dir_.filePath("out/range")));
    const ExportResult result = job.run();
    ASSERT_EQ(result.outcome, ExportOutcome::Written) << result.message.toStdString();
    EXPECT_EQ(result.folder, dir_.filePath("out/range"));
    const QJsonObject manifest = ReadManifest(result.folder);
    EXPECT_EQ(manifest["viewer"].toString(), "Tessarline");
    EXPECT_FALSE(manifest["version"].toString().isEmpty());
    EXPECT_EQ(manifest["set_sha256"].toString(), source_hash);
    const QJsonArray marks = manifest["marks"].toArray();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].toObject()["note"].toString(), "inside");

    const QJsonObject channel = manifest["channels"].toArray()[0].toObject();
    EXPECT_EQ(channel["source_sha256"].toString(), source_hash);
    EXPECT_DOUBLE_EQ(channel["requested_in_s"].toDouble(), c.in_s - c.start_s);
    const QJsonArray files = channel["files"].toArray();
    ASSERT_EQ(files.size(), 1);
    const QJsonObject file = files[0].toObject();
    const QString path = result.folder + '/' + file["file"].toString();
    EXPECT_EQ(file["sha256"].toString(), Sha256Of(path));
    EXPECT_EQ(file["bytes"].toInteger(), QFileInfo(path).size());
    EXPECT_EQ(file["kind"].toString(), "native");

    const int first = FrameAt(c, first_picture_s_, c.in_s);
    const int last = FrameAt(c, first_picture_s_, c.out_s);
    const int key = first / kKeyInterval * kKeyInterval;
    EXPECT_EQ(file["range_first_picture"].toObject()["frame"].toInteger(), first);
    EXPECT_EQ(file["range_last_picture"].toObject()["frame"].toInteger(), last);
    EXPECT_EQ(file["first_picture"].toObject()["frame"].toInteger(), key);
    EXPECT_EQ(file["lead_in_pictures"].toInteger(), first - key);
    EXPECT_NEAR(file["lead_in_s"].toDouble(), (first - key) / double(kFps), 1e-3);
    EXPECT_EQ(file["lead_in_hidden"].toBool(), c.hidden && first != key);
    const int lead_out = static_cast<int>(file["lead_out_pictures"].toInteger());
    EXPECT_EQ(file["pictures"].toInteger(), last + lead_out - key + 1);

    // What a player shows: from the range's first picture where the lead-in is hidden, else
    // from the key frame; and every picture stored, edit list or not, from the key frame.
    const std::string output = QFile::encodeName(path).toStdString();
    std::string error;
    EXPECT_EQ(IndicesOf(fixture::readPictures(output, false, &error)),
              Frames(c.hidden ? first : key, last + lead_out));
    EXPECT_EQ(error, "");
    EXPECT_EQ(IndicesOf(fixture::readPictures(output, true)), Frames(key, last + lead_out));

    // The same range again: the same bytes.
    ExportJob again(Request(dir_.filePath("again/range")));
    const ExportResult second = again.run();
    ASSERT_EQ(second.outcome, ExportOutcome::Written) << second.message.toStdString();
    EXPECT_EQ(ReadAll(second.folder + '/' + file["file"].toString()), ReadAll(path));

    EXPECT_EQ(Sha256Of(source), source_hash);
    EXPECT_EQ(QFileInfo(source).lastModified(), source_modified);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, NativeExport,
    ::testing::Values(Case{Kind::Wmv, 0.5, 1.78, 3.02, false},
                      Case{Kind::Wmv, 0.0, 1.2, 2.0, false}, // on a key frame: no lead-in
                      Case{Kind::Mp4, 0.3, 1.0, 2.0, true},
                      Case{Kind::Mp4BFrames, 0.0, 2.2, 3.3, true},
                      Case{Kind::Mkv, 1.0, 1.5, 2.9, false}, Case{Kind::Ts, 0.2, 2.0, 3.0, false}),
    [](const ::testing::TestParamInfo<Case>& info) {
        return std::string(NameOf(info.param.kind)) + "_" + std::to_string(info.index);
    });

} // namespace
