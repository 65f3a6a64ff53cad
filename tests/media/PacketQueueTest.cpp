// What a decoding thread can tell of the packet it takes next without taking it.
#include "PacketQueue.h"

#include <gtest/gtest.h>
#include <optional>

extern "C" {
#include <libavutil/avutil.h>
}

namespace {

// A packet with time stamps and no payload, which is all that nextTimestamp is asked about here.
ffmpeg::PacketPtr packetAt(std::int64_t pts, std::int64_t dts) {
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    packet->pts = pts;
    packet->dts = dts;
    return packet;
}

} // namespace

TEST(PacketQueue, NextTimestampIsTheHeadsOnlyForItsOwnSerial) {
    struct Case {
        const char* what;
        std::int64_t pts;
        std::int64_t dts;
        bool end_of_stream;
        int serial_asked;
        std::optional<std::int64_t> expected;
    };
    // Everything is put under serial 1, so asking for 2 stands for a reader already past a newer
    // seek.
    const Case cases[] = {
        {"the head's time stamp", 40, 30, false, 1, 40},
        {"no presentation time: the decoding time", AV_NOPTS_VALUE, 30, false, 1, 30},
        {"no time stamp at all", AV_NOPTS_VALUE, AV_NOPTS_VALUE, false, 1, std::nullopt},
        {"read before a newer seek", 40, 40, false, 2, std::nullopt},
        {"the end of the stream", 0, 0, true, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        PacketQueue queue([](int) {});
        EXPECT_EQ(queue.nextTimestamp(1), std::nullopt) << "empty";
        // A null packet marks the end of the stream; the zeros in that case are never used.
        queue.put(c.end_of_stream ? nullptr : packetAt(c.pts, c.dts), 1);
        // A second packet with a valid time: if the queue looked past a head without one, 80 would
        // come back instead of nothing.
        queue.put(packetAt(80, 80), 1);
        EXPECT_EQ(queue.nextTimestamp(c.serial_asked), c.expected) << c.what;
        // The end marker counts as an entry too.
        EXPECT_EQ(queue.count(), 2) << c.what << ": nothing is taken";
    }
}
