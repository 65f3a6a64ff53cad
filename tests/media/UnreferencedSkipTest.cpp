/*
 * Checks which codecs, given their extradata, count as leaving out only frames that nothing
 * references. H.264, MPEG-2 and MPEG-1 pass without extradata, while HEVC passes only with a
 * complete hvcC record whose sequence parameter sets all state one temporal sub-layer. hvcc()
 * builds such records byte by byte, and the table feeds them in, whole or cut.
 */
#include "UnreferencedSkip.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

// An hvcC record holding a video parameter set and one sequence parameter set per entry of
// sub_layers, each with that many temporal sub-layers.
std::vector<std::uint8_t> hvcc(const std::vector<int>& sub_layers) {
    std::vector<std::uint8_t> record(22, 0);
    record[0] = 1;
    // Stays the same whatever sub_layers holds, so the header says one layer even for hvcc({2})
    // and only the units tell the cases apart.
    record[21] = 0x0f; // one temporal layer said, nested, 4-byte lengths
    record.push_back(2);
    // The video parameter set: type 32, one unit of four bytes.
    for (const std::uint8_t byte : {0x20, 0x00, 0x01, 0x00, 0x04, 0x40, 0x01, 0x0c, 0x01})
        record.push_back(byte);
    record.push_back(0x21);
    record.push_back(0x00);
    record.push_back(static_cast<std::uint8_t>(sub_layers.size()));
    for (const int layers : sub_layers) {
        record.push_back(0x00);
        record.push_back(0x04);
        record.push_back(0x42);
        record.push_back(0x01);
        // Bits 1 to 3 hold the number of sub-layers less one: 1 gives 0x01, 2 gives 0x03.
        record.push_back(static_cast<std::uint8_t>(0x01 | (layers - 1) << 1));
        record.push_back(0x01);
    }
    return record;
}

} // namespace

TEST(UnreferencedSkip, OnlyDecodersThatLeaveOutNothingReferencedAreTrusted) {
    struct Case {
        const char* what;
        AVCodecID codec;
        std::vector<std::uint8_t> extradata;
        bool trusted;
    };
    const std::vector<std::uint8_t> annex_b = {0x00, 0x00, 0x00, 0x01, 0x42, 0x01, 0x01};
    std::vector<std::uint8_t> cut = hvcc({1});
    // The last unit still claims four bytes but has three; its sub-layer byte is intact, so the
    // length alone must rule it out.
    cut.pop_back();
    const Case cases[] = {
        {"H.264", AV_CODEC_ID_H264, {}, true},
        {"MPEG-2", AV_CODEC_ID_MPEG2VIDEO, {}, true},
        {"MPEG-1", AV_CODEC_ID_MPEG1VIDEO, {}, true},
        {"HEVC of one sub-layer", AV_CODEC_ID_HEVC, hvcc({1}), true},
        {"HEVC of two sub-layers", AV_CODEC_ID_HEVC, hvcc({2}), false},
        {"HEVC whose second sequence has two", AV_CODEC_ID_HEVC, hvcc({1, 2}), false},
        {"HEVC without a sequence parameter set", AV_CODEC_ID_HEVC, hvcc({}), false},
        {"HEVC with a record cut short", AV_CODEC_ID_HEVC, cut, false},
        {"HEVC with its parameter sets in the stream", AV_CODEC_ID_HEVC, annex_b, false},
        {"HEVC without extradata", AV_CODEC_ID_HEVC, {}, false},
        {"MPEG-4 Part 2", AV_CODEC_ID_MPEG4, {}, false},
        {"VP9", AV_CODEC_ID_VP9, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ffmpeg::leavesOutOnlyUnreferenced(
                      c.codec, c.extradata.empty() ? nullptr : c.extradata.data(),
                      static_cast<int>(c.extradata.size())),
                  c.trusted)
            << c.what;
}
