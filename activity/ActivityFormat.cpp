/*
 * Packs a set's series into one block of bytes and unpacks it again. Encoding writes a header and
 * then the payload, and decoding reads the same fields in the same order, giving up at the first
 * one that does not fit. The two functions mirror each other, so a change to the layout has to be
 * made in both, together with kVersion.
 */
#include "ActivityFormat.h"

#include <algorithm>
#include <array>
#include <cmath>

extern "C" {
#include <libavutil/crc.h>
}

namespace {

constexpr std::array<std::uint8_t, 8> kMagic = {'T', 'S', 'L', 'A', 'C', 'T', 'V', '\n'};
// What the series mean: a cache of another bin or grid is of another measure.
constexpr std::uint32_t kBin_ms = 250;
// The header stores the bin as whole milliseconds, so this ties it to the series' own bin:
// changing kBin_s alone stops the build. The small tolerance is for floating point.
static_assert(std::abs(ChannelActivity::kBin_s * 1000 - kBin_ms) < 1e-9);
// More channels than a grid can show are not a set's.
constexpr std::uint32_t kMaxChannels = 64;

// Starts from 0 and inverts nothing, so the value differs from the usual CRC-32 of the same bytes.
// Encoding and decoding both go through here and so agree.
std::uint32_t checksumOf(const std::uint8_t* data, std::size_t size) {
    return av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), 0, data, size);
}

} // namespace

std::vector<std::uint8_t> ActivityFormat::encode(const std::vector<ChannelActivity>& channels,
                                                 const std::vector<std::uint64_t>& file_sizes) {
    // The payload is built first because the header before it carries its length and checksum.
    std::vector<std::uint8_t> payload;
    for (const ChannelActivity& channel : channels)
        channel.append(payload);
    std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
    ByteCoding::putU32(out, kVersion);
    ByteCoding::putU32(out, kBin_ms);
    ByteCoding::putU32(out, MotionMeasure::kRegionColumns);
    ByteCoding::putU32(out, MotionMeasure::kRegionRows);
    ByteCoding::putU32(out, static_cast<std::uint32_t>(channels.size()));
    // One size is written per channel, 0 where none was given, so decode can rely on the count for
    // how many to read.
    for (std::size_t i = 0; i < channels.size(); ++i)
        ByteCoding::putU64(out, i < file_sizes.size() ? file_sizes[i] : 0);
    ByteCoding::putU64(out, payload.size());
    ByteCoding::putU32(out, checksumOf(payload.data(), payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::optional<std::vector<ChannelActivity>>
ActivityFormat::decode(const std::vector<std::uint8_t>& bytes,
                       const std::vector<std::uint64_t>& file_sizes, std::string& problem) {
    ByteCoding::Reader in(bytes.data(), bytes.size());
    // Sets problem and gives the empty result in one step. On success problem is left as the
    // caller passed it.
    const auto refuse = [&](const char* why) {
        problem = why;
        return std::nullopt;
    };
    const std::uint8_t* magic = in.take(kMagic.size());
    if (!magic || !std::equal(kMagic.begin(), kMagic.end(), magic))
        return refuse("not an activity cache");
    std::uint32_t version = 0;
    std::uint32_t bin_ms = 0;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::uint32_t count = 0;
    // Checked before the other fields, since another version may lay them out differently.
    if (!in.u32(version) || version != kVersion)
        return refuse("an activity cache of another version");
    if (!in.u32(bin_ms) || !in.u32(columns) || !in.u32(rows) || !in.u32(count))
        return refuse("cut short");
    if (bin_ms != kBin_ms || columns != MotionMeasure::kRegionColumns ||
        rows != MotionMeasure::kRegionRows)
        return refuse("made with another measure");
    // Has to come before the loop below, which indexes file_sizes up to count.
    if (count > kMaxChannels || count != file_sizes.size())
        return refuse("of another number of channels");
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t size = 0;
        if (!in.u64(size))
            return refuse("cut short");
        // Sizes are compared by position, so the same files in another order are refused as soon
        // as two sizes differ.
        if (size != file_sizes[i])
            return refuse("of other files");
    }
    std::uint64_t length = 0;
    std::uint32_t checksum = 0;
    if (!in.u64(length) || !in.u32(checksum))
        return refuse("cut short");
    // An exact match catches trailing bytes as well as missing ones, and guarantees that the take
    // below asks for no more than is there.
    if (length != in.left())
        return refuse("cut short or grown");
    const std::uint8_t* payload = in.take(static_cast<std::size_t>(length));
    if (checksumOf(payload, static_cast<std::size_t>(length)) != checksum)
        return refuse("damaged");
    ByteCoding::Reader series(payload, static_cast<std::size_t>(length));
    std::vector<ChannelActivity> channels;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::optional<ChannelActivity> channel = ChannelActivity::read(series);
        if (!channel)
            return refuse("of series that do not hold together");
        channels.push_back(std::move(*channel));
    }
    // Bytes left after the last channel mean the series do not match the count, even though the
    // checksum was right.
    if (series.left() != 0)
        return refuse("of series that do not hold together");
    return channels;
}
