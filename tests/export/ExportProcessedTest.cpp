// The processed copy: exactly the pictures of the range, at their own times, named as processed,
// with the channel's name and time burnt in when asked, and the same bytes on a second export.
#include "ExportFootage.h"
#include "ExportJob.h"
#include "ExportTestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace exporttest;

namespace {

// in_s and out_s lie on the grid's clock, and start_s is where the channel's time 0 lies on it.
// With start_s 0.5 and in_s 1.78 the range begins at 1.28 s of the channel's own time.
struct Case {
    Kind kind;
    double start_s;
    double in_s;
    double out_s;
    bool burn_in;
};

// GoogleTest prints the parameter of a failing case through this operator; without it the report
// would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << NameOf(c.kind) << " at +" << c.start_s << " s, " << c.in_s << " to " << c.out_s
               << (c.burn_in ? ", burnt in" : "");
}

class ProcessedExport : public ::testing::TestWithParam<Case> {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so the body can count on a
    // recording. Its 5 s reach past the end of each range listed below.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        source_ = MakeRecording(dir_.path(), GetParam().kind, 5.0);
        ASSERT_FALSE(source_.empty());
        first_picture_s_ = ChannelOf(source_, "door", 0.0).first_picture_s;
    }

    ExportRequest Request(const QString& folder) const {
        const Case& c = GetParam();
        ExportRequest request = RequestOf({ChannelOf(source_, "door", c.start_s)},
                                          QString::fromStdString(source_), c.in_s, c.out_s, folder);
        // With the native copy off, the processed file is the only one of its channel, which is
        // why the test may take the first entry of "files".
        request.native = false;
        request.processed = true;
        request.burn_in = c.burn_in;
        return request;
    }

    int FrameAt(double t) const {
        // Gives the last picture starting at or before t. The small addition makes up for
        // rounding: a product that should be 45 may come out as 44.9999999, and floor alone would
        // then give 44.
        return static_cast<int>(
            std::floor((t - GetParam().start_s - first_picture_s_) * kFps + 1e-6));
    }

    QTemporaryDir dir_;
    std::string source_;
    double first_picture_s_ = 0.0;
};

TEST_P(ProcessedExport, HoldsExactlyTheRange) {
    const Case& c = GetParam();
    ExportJob job(Request(dir_.filePath("out")));
    const ExportResult result = job.run();
    ASSERT_EQ(result.outcome, ExportOutcome::Written) << result.message.toStdString();
    const QJsonObject file = ReadManifest(result.folder)["channels"]
                                 .toArray()[0]
                                 .toObject()["files"]
                                 .toArray()[0]
                                 .toObject();
    EXPECT_EQ(file["kind"].toString(), "processed");
    EXPECT_TRUE(file["file"].toString().endsWith("_processed.mp4"))
        << file["file"].toString().toStdString();
    const QString path = result.folder + '/' + file["file"].toString();
    EXPECT_EQ(file["sha256"].toString(), Sha256Of(path));

    // Both ends belong to the range, so pictures 10 to 12 would count as 12 - 10 + 1 = 3.
    const int first = FrameAt(c.in_s);
    const int last = FrameAt(c.out_s);
    EXPECT_EQ(file["pictures"].toInteger(), last - first + 1);
    EXPECT_EQ(file["first_picture"].toObject()["frame"].toInteger(), first);
    EXPECT_EQ(file["last_picture"].toObject()["frame"].toInteger(), last);
    // The file begins with the range's first picture itself, wherever the source's key frames lie.
    EXPECT_EQ(file["lead_in_pictures"].toInteger(), 0);

    const std::vector<fixture::Picture> pictures =
        fixture::readPictures(QFile::encodeName(path).toStdString());
    std::vector<int> indices;
    for (const fixture::Picture& picture : pictures)
        indices.push_back(picture.index);
    // Stops before the loop when the count is wrong and prints the picture numbers found, which
    // shows whether the start or the end is off.
    ASSERT_EQ(static_cast<int>(pictures.size()), last - first + 1)
        << ::testing::PrintToString(indices);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // The numbers read from the pictures go on counting as in the source, while their times
        // start again at 0.
        EXPECT_EQ(pictures[i].index, first + static_cast<int>(i));
        // At their own times, the first at 0.
        EXPECT_NEAR(pictures[i].time_s, static_cast<double>(i) / kFps, 1e-3);
        // The burnt-in band is dark below its text; the numbered pattern is never that dark.
        if (c.burn_in)
            EXPECT_LT(pictures[i].corner_luma, 30);
        else
            EXPECT_GT(pictures[i].corner_luma, 35);
    }

    ExportJob again(Request(dir_.filePath("again")));
    const ExportResult second = again.run();
    ASSERT_EQ(second.outcome, ExportOutcome::Written) << second.message.toStdString();
    // The second file is looked up under the first one's name, so the name has to repeat as well
    // as the bytes.
    EXPECT_EQ(ReadAll(second.folder + '/' + file["file"].toString()), ReadAll(path));
}

INSTANTIATE_TEST_SUITE_P(Containers, ProcessedExport,
                         ::testing::Values(Case{Kind::Wmv, 0.5, 1.78, 3.02, false},
                                           Case{Kind::Wmv, 0.0, 0.5, 1.5, true},
                                           Case{Kind::Mp4BFrames, 0.0, 2.2, 3.3, false},
                                           Case{Kind::Ts, 0.2, 2.0, 3.0, true}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // The kind alone would not do as a name: Wmv occurs twice, and test
                             // names must be unique, so the index is added.
                             return std::string(NameOf(info.param.kind)) + "_" +
                                    std::to_string(info.index);
                         });

} // namespace
