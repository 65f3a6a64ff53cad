// Pictures a MediaPlayer takes for a snapshot: the frame at its position, converted from the
// decoded frame at the recording's own size whatever size its sink shows it at, on generated
// fixtures whose every frame shows its number.
#include "PlayerTestSupport.h"

#include <QImage>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace playertest;

namespace {

constexpr int kFps = 25;

QString twoSeconds() {
    fixture::WmvSpec spec;
    spec.width = 176;
    spec.height = 144;
    spec.fps = kFps;
    spec.duration_s = 2.0;
    spec.audio = false;
    return fixturePath("picture_two_seconds", spec);
}

int FrameNumberOf(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    return fixture::frameIndexAt(image.constBits(), static_cast<int>(image.bytesPerLine()), 4,
                                 image.width(), image.height());
}

struct Taken {
    QImage picture;
    double position_s = -1.0;
};

std::optional<Taken> TakePicture(MediaPlayer& player) {
    std::optional<Taken> taken;
    player.takePicture([&](QImage picture, double position_s) {
        taken = Taken{std::move(picture), position_s};
    });
    if (!waitFor([&] { return taken.has_value(); }))
        return std::nullopt;
    return taken;
}

} // namespace

TEST(MediaPlayerPicture, TheFrameAtThePositionAtItsOwnSize) {
    struct Case {
        const char* name;
        std::function<void(TestPlayer&)> hold;
    };
    const Case cases[] = {
        {"stopped at the start", [](TestPlayer&) {}},
        {"paused on a seek",
         [](TestPlayer& t) {
             t.player.setCurrentPosition(1.0);
             waitFor([&] { return t.player.isPositionShown(); });
         }},
        // A stepped picture may come from the pictures kept for stepping, which keep no frame.
        {"after steps",
         [](TestPlayer& t) {
             t.player.setCurrentPosition(1.0);
             waitFor([&] { return t.player.isPositionShown(); });
             for (const double position_s : {1.04, 1.08, 1.04}) {
                 t.player.stepTo(position_s);
                 waitFor([&] { return t.player.isPositionShown(); });
             }
         }},
        // The last picture, stepped to or past, and sought to, and one step on from a seek there.
        {"stepped to the last picture",
         [](TestPlayer& t) {
             t.player.setCurrentPosition(1.5);
             waitFor([&] { return t.player.isPositionShown(); });
             t.player.stepTo(1.96);
             waitFor([&] { return t.player.isPositionShown(); });
         }},
        {"stepped past the last picture",
         [](TestPlayer& t) {
             t.player.stepTo(1.92);
             waitFor([&] { return t.player.isPositionShown(); });
             t.player.stepTo(2.0);
             waitFor([&] { return t.player.isPositionShown(); });
         }},
        {"sought to the end and stepped back",
         [](TestPlayer& t) {
             t.player.setCurrentPosition(2.0);
             waitFor([&] { return t.player.isPositionShown(); });
             t.player.stepTo(1.92);
             waitFor([&] { return t.player.isPositionShown(); });
         }},
        {"stepped, the decoder left waiting for the next step",
         [](TestPlayer& t) {
             t.player.stepTo(1.0);
             waitFor([&] { return t.player.isPositionShown(); });
             spin(500);
         }},
        {"playing",
         [](TestPlayer& t) {
             t.player.play();
             spin(500);
         }},
        {"paused while playing",
         [](TestPlayer& t) {
             t.player.play();
             spin(500);
             t.player.pause();
             spin(100);
         }},
    };
    for (const Case& c : cases) {
        // The sink shows the pictures at half their size.
        TestPlayer t(QSize(88, 72));
        ASSERT_TRUE(t.open(twoSeconds())) << c.name;
        c.hold(t);
        const std::optional<Taken> taken = TakePicture(t.player);
        ASSERT_TRUE(taken) << c.name;
        ASSERT_FALSE(taken->picture.isNull()) << c.name;
        EXPECT_EQ(taken->picture.size(), QSize(176, 144)) << c.name;
        EXPECT_EQ(t.player.playState(), PlayState::Paused) << c.name;
        // The picture is the frame at the player's position, which the time given names.
        const int frame = FrameNumberOf(taken->picture);
        EXPECT_EQ(frame, static_cast<int>(std::floor(t.player.currentPosition() * kFps + 1e-6)))
            << c.name;
        EXPECT_EQ(frame, static_cast<int>(std::floor(taken->position_s * kFps + 1e-6))) << c.name;
        EXPECT_TRUE(waitFor([&] { return t.sink.frameIndex() == frame; })) << c.name;
        EXPECT_EQ(t.sink.picture().size(), QSize(88, 72)) << c.name;
    }
}

TEST(MediaPlayerPicture, NoPictureWhenClosedFirstOrNothingIsOpen) {
    TestPlayer t;
    std::optional<Taken> taken = TakePicture(t.player);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->picture.isNull());

    ASSERT_TRUE(t.open(twoSeconds()));
    taken.reset();
    t.player.setCurrentPosition(1.5);
    t.player.takePicture([&](QImage picture, double position_s) {
        taken = Taken{std::move(picture), position_s};
    });
    t.player.close();
    ASSERT_TRUE(waitFor([&] { return taken.has_value(); }));
    EXPECT_TRUE(taken->picture.isNull());
}
