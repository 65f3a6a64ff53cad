/*
 * Remuxes a range: RangeReader supplies the packets from the key frame on, and they go to a
 * MuxerOutput with their streams renumbered and their times moved so that the new file starts at
 * its own zero. The streams are set up before the header is written, since the header fixes them
 * and may change their time bases. PictureTally notes the pictures on the way, and its counts
 * reach the facts only when the file has been finished.
 */
#include "NativeCopy.h"

#include "ContainerFamily.h"
#include "FfmpegPtr.h"
#include "MediaTime.h"
#include "MuxerOutput.h"
#include "PictureTally.h"
#include "RangeReader.h"

#include <QStringList>
#include <vector>

namespace {

// The codec's tag where the muxer takes it as it is, else none, for the muxer to choose its own:
// a family's formats do not all name a codec alike.
unsigned int TagFor(const AVOutputFormat& format, const AVCodecParameters& codec) {
    // The source's tag is also kept where the muxer's table has no tag for this codec, as there is
    // then nothing better to choose. Zero is left for the one case where the table knows the codec
    // but under another tag.
    unsigned int ignored = 0;
    if (!format.codec_tag || av_codec_get_id(format.codec_tag, codec.codec_tag) == codec.codec_id ||
        !av_codec_get_tag2(format.codec_tag, codec.codec_id, &ignored))
        return codec.codec_tag;
    return 0;
}

PictureTally::Role RoleOf(RangeReader::Kind kind) {
    switch (kind) {
    case RangeReader::Kind::LeadIn:
        return PictureTally::Role::LeadIn;
    case RangeReader::Kind::LeadOut:
        return PictureTally::Role::LeadOut;
    default:
        return PictureTally::Role::Range;
    }
}

} // namespace

CopyOutcome NativeCopy::Write(const ExportChannel& channel, double in_s, double out_s,
                              const StagingFolder& folder, const QString& stem,
                              const std::atomic<bool>& cancel, const Progress& progress) {
    CopyOutcome outcome;
    RangeReader reader;
    if (!reader.openFor(channel, in_s, out_s, cancel, outcome))
        return outcome;
    AVFormatContext* input = reader.context();
    const ContainerFamily family = ContainerFamily::Of(input->iformat->name, channel.file);
    if (family.muxer.empty()) {
        outcome.error = std::string("no container to copy ") + input->iformat->name + " into";
        return outcome;
    }

    CopyFacts& facts = outcome.facts;
    facts.file = stem + QString::fromStdString(family.extension);
    facts.container = QString::fromStdString(family.muxer);
    MuxerOutput output;
    // Passes the file's errno along with the message, so that a full disk can be told from other
    // failures.
    const auto failed = [&](std::string error) { return outcome.fail(error, output.fileError()); };
    if (std::string error = output.open(folder, facts.file, family.muxer); !error.empty())
        return failed(error);
    AVFormatContext* out = output.context();

    std::vector<int> map(input->nb_streams, -1);
    // The picture stream goes in first and so becomes stream 0 of the output. Streams not listed
    // here keep -1 in map; the reader returns packets of the picture and sound streams alone, so
    // that -1 is not looked up.
    std::vector<int> copied{reader.videoStream()};
    copied.insert(copied.end(), reader.soundStreams().begin(), reader.soundStreams().end());
    QStringList codecs;
    for (const int index : copied) {
        const AVStream* in = input->streams[index];
        AVStream* stream = avformat_new_stream(out, nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, in->codecpar) < 0)
            return failed("out of memory");
        stream->codecpar->codec_tag = TagFor(*out->oformat, *in->codecpar);
        // This is a wish: the muxer may settle on another time base when it writes the header,
        // which is why the packets are rescaled to stream->time_base below.
        stream->time_base = in->time_base;
        stream->disposition = in->disposition;
        stream->sample_aspect_ratio = in->sample_aspect_ratio;
        av_dict_copy(&stream->metadata, in->metadata, 0);
        map[static_cast<std::size_t>(index)] = stream->index;
        codecs << avcodec_get_name(in->codecpar->codec_id);
    }
    av_dict_copy(&out->metadata, input->metadata, 0);
    facts.codecs = codecs.join(", ");

    // Where the container can hide the pictures before the range, the range's first picture is
    // its time 0 and the lead-in lies before it, for the edit list to cut; elsewhere the key frame
    // is time 0 and the lead-in plays.
    const std::string options = family.hides_lead_in ? "use_editlist=1" : "";
    facts.options = QString("stream copy, fflags=+bitexact%1")
                        .arg(options.empty() ? QString() : ", " + QString::fromStdString(options));
    if (std::string error = output.writeHeader(options); !error.empty())
        return failed(error);
    // With the first picture at 900000 in a 1/90000 base (10 s) and its key frame at 855000,
    // hiding makes the key frame -45000 and the picture 0; otherwise they become 0 and 45000.
    const std::int64_t zero = family.hides_lead_in ? reader.firstPts() : reader.keyPts();
    const AVRational video_base = reader.videoTimeBase();

    PictureTally tally(channel.first_picture_s, channel.frame_rate_hz);
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    RangeReader::Kind kind = RangeReader::Kind::Range;
    while (reader.next(packet.get(), kind)) {
        const AVStream* in = input->streams[packet->stream_index];
        // The tally needs the recording's own time and stream number, so it comes before both are
        // rewritten, and before the write, which empties the packet.
        if (kind != RangeReader::Kind::Sound)
            tally.add(reader.positionOf(ffmpeg::timestampOf(*packet), packet->stream_index),
                      RoleOf(kind));
        // One instant is subtracted from every stream, each in its own units, which keeps sound
        // and picture together: 900000 in 1/90000 is 480000 in 1/48000.
        const std::int64_t shift = av_rescale_q(zero, video_base, in->time_base);
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts -= shift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= shift;
        const AVStream* stream = out->streams[map[static_cast<std::size_t>(packet->stream_index)]];
        packet->stream_index = stream->index;
        // The byte position belonged to the source file and means nothing in the new one.
        packet->pos = -1;
        av_packet_rescale_ts(packet.get(), in->time_base, stream->time_base);
        if (std::string error = output.write(packet.get()); !error.empty())
            return failed(error);
        if (progress)
            progress(reader.progress());
    }
    // next returns false at the end of the range and on failure alike, so the error decides,
    // before a trailer would make a cut-off file look complete.
    if (!reader.error().empty())
        return failed(reader.error());
    if (std::string error = output.finish(); !error.empty())
        return failed(error);
    tally.fillIn(facts);
    facts.lead_in_hidden = family.hides_lead_in && facts.lead_in_pictures > 0;
    return outcome;
}
