/*
 * Turns decoded pictures into activity samples: each picture is shrunk, compared with an earlier
 * one, and its change is assigned to bins. Both passes open their own source and hand samples to a
 * batch, which records them in the shared map and then tells the listener which span is new. Bins
 * are added in rising order, which the batch relies on to work out that span. The cancel flag is
 * polled per picture and also passed to the source.
 */
#include "ChannelScan.h"

#include "LumaShrinker.h"
#include "PictureSource.h"

#include <limits>
#include <optional>

namespace {

// How much channel time is measured before it is published.
constexpr std::size_t kBinsPerBatch = 20;
// How long before a fine stretch the pictures start, so its first bin has one to compare with.
constexpr double kLeadIn_s = 1.0;

// The measure needs only a picture 88 pixels wide, so the decoder may work at reduced size and
// drop pictures no other depends on.
PictureSource::Options scanOptions() {
    PictureSource::Options options;
    options.min_width_px = MotionMeasure::kWidth;
    options.skip_unreferenced = true;
    return options;
}

} // namespace

// Samples measured and not yet published.
class ChannelScan::Batch {
public:
    explicit Batch(ChannelScan& scan) : scan_(scan) {}
    void add(std::size_t bin, const MotionMeasure::Regions& regions,
             ChannelActivity::Detail detail) {
        samples_.push_back({bin, regions, detail});
        if (samples_.size() >= kBinsPerBatch)
            publish();
    }
    void publish() {
        if (samples_.empty())
            return;
        // The first and last samples bound the span: bins 40 to 59 give 10.0 to 15.0 s.
        const double from_s = double(samples_.front().bin) * ChannelActivity::kBin_s;
        const double to_s = double(samples_.back().bin + 1) * ChannelActivity::kBin_s;
        // Recorded before the listener is called, so the span it is told of is already in the map.
        scan_.map_.record(scan_.channel_, samples_);
        samples_.clear();
        if (scan_.published_)
            scan_.published_(from_s, to_s);
    }

private:
    ChannelScan& scan_;
    std::vector<ActivityMap::Sample> samples_;
};

// The map and the cancel flag are held by reference and must outlive the scan.
ChannelScan::ChannelScan(std::string path, std::size_t channel, ActivityMap& map,
                         const std::atomic<bool>& cancel, Progress progress, Published published)
    : path_(std::move(path)), channel_(channel), map_(map), cancel_(cancel),
      progress_(std::move(progress)), published_(std::move(published)) {}

ChannelScan::Outcome ChannelScan::coarse() {
    PictureSource source;
    // An open stopped by cancelling fails as well; the flag tells it from a file that cannot be
    // read.
    if (std::string problem = source.open(path_, &cancel_, scanOptions()); !problem.empty())
        return {cancel_.load(), problem};
    source.setKeyFramesOnly(true);
    LumaShrinker shrinker;
    Batch batch(*this);
    std::optional<MotionMeasure::Picture> previous;
    double previous_s = 0.0;
    double time_s = 0.0;
    while (const AVFrame* frame = source.next(time_s)) {
        // Returns without publishing, so samples still in the batch are dropped.
        if (cancel_.load(std::memory_order_relaxed))
            return {true, {}};
        MotionMeasure::Picture picture;
        if (!shrinker.shrink(*frame, picture) || time_s <= previous_s)
            continue;
        if (previous) {
            MotionMeasure::Regions regions;
            MotionMeasure::measure(*previous, picture, regions);
            // The change happened somewhere between the two key frames.
            for (std::size_t bin = ChannelActivity::binOf(previous_s) + 1;
                 bin <= ChannelActivity::binOf(time_s); ++bin)
                batch.add(bin, regions, ChannelActivity::Detail::Coarse);
        }
        previous = picture;
        previous_s = time_s;
        if (progress_)
            progress_(time_s);
    }
    batch.publish();
    // The source gives no picture both at the file's end and when a read was interrupted, so the
    // flag is read again.
    return {cancel_.load(), {}};
}

ChannelScan::Outcome ChannelScan::fine(double from_s, double to_s) {
    PictureSource source;
    if (std::string problem = source.open(path_, &cancel_, scanOptions()); !problem.empty())
        return {cancel_.load(), problem};
    if (from_s > 0.0)
        source.seek(from_s - kLeadIn_s);
    const std::size_t first_bin = ChannelActivity::binOf(from_s);
    // Compared first because converting a huge or infinite time to an integer is undefined. The
    // end bin is excluded: a to_s of 10 gives 40, and bin 39 is the last.
    const std::size_t end_bin = to_s < double(ChannelActivity::kMaxBins) * ChannelActivity::kBin_s
                                    ? ChannelActivity::binOf(to_s)
                                    : ChannelActivity::kMaxBins;
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    LumaShrinker shrinker;
    Batch batch(*this);
    MotionMeasure::Picture reference{};
    std::size_t reference_bin = kNone;
    double time_s = 0.0;
    while (const AVFrame* frame = source.next(time_s)) {
        if (cancel_.load(std::memory_order_relaxed))
            return {true, {}};
        const std::size_t bin = ChannelActivity::binOf(time_s);
        if (bin >= end_bin)
            break;
        // Only the first picture of each bin is measured.
        if (reference_bin != kNone && bin <= reference_bin)
            continue;
        MotionMeasure::Picture picture;
        if (!shrinker.shrink(*frame, picture))
            continue;
        // Lead-in pictures are not recorded; they only become the reference.
        if (bin >= first_bin) {
            // Stays all zero when there is no earlier picture to compare with.
            MotionMeasure::Regions regions{};
            if (reference_bin != kNone)
                MotionMeasure::measure(reference, picture, regions);
            // Bins without a picture of their own show no change; theirs is in the next one's.
            const MotionMeasure::Regions still{};
            // With first bin 40 and a reference in bin 38, filling starts at 40; with a reference
            // in 41 and a picture in 45, bins 42 to 44 are still and 45 gets the change since 41.
            const std::size_t gap_from =
                reference_bin == kNone || reference_bin < first_bin ? first_bin : reference_bin + 1;
            for (std::size_t gap = gap_from; gap < bin; ++gap)
                batch.add(gap, still, ChannelActivity::Detail::Fine);
            batch.add(bin, regions, ChannelActivity::Detail::Fine);
            if (progress_)
                progress_(time_s);
        }
        reference = picture;
        reference_bin = bin;
    }
    batch.publish();
    return {cancel_.load(), {}};
}
