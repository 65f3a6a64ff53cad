#include "SinkRecorder.h"

#include <algorithm>
#include <pulse/error.h>

namespace {

// Blocks of 10 ms: the monitor hands sound over soon after the sink takes it, and a small fragment
// also makes the null sink take its sound in small steps, close to when it plays it.
constexpr std::size_t kBlockSamples = SinkRecorder::kRateHz / 100;

} // namespace

SinkRecorder::Clock::time_point SinkRecorder::Recording::timeOf(std::size_t sample) const {
    return first + std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double>(static_cast<double>(sample) / kRateHz));
}

SinkRecorder::SinkRecorder(const std::string& address, const std::string& source) {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRateHz, 1};
    pa_buffer_attr attributes;
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(-1);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = kBlockSamples * sizeof(std::int16_t);
    int rc = 0;
    stream_.reset(pa_simple_new(address.c_str(), "tessarline tests", PA_STREAM_RECORD,
                                source.c_str(), "what the sink plays", &spec, nullptr, &attributes,
                                &rc));
    if (!stream_)
        error_ = std::string("cannot record ") + source + ": " + pa_strerror(rc);
}

SinkRecorder::~SinkRecorder() {
    if (thread_.joinable())
        stop();
}

std::string SinkRecorder::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

bool SinkRecorder::start() {
    if (!stream_ || thread_.joinable())
        return false;
    stopping_ = false;
    {
        std::lock_guard lock(mutex_);
        samples_.clear();
        block_ends_.clear();
    }
    int rc = 0;
    pa_simple_flush(stream_.get(), &rc);
    thread_ = std::thread([this] { run(); });
    // A few blocks in, the recording runs steadily.
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(10), [this] {
        return block_ends_.size() >= 5 || !error_.empty();
    }) && error_.empty();
}

void SinkRecorder::run() {
    std::vector<std::int16_t> block(kBlockSamples);
    while (!stopping_) {
        int rc = 0;
        if (pa_simple_read(stream_.get(), block.data(), block.size() * sizeof(std::int16_t), &rc) <
            0) {
            std::lock_guard lock(mutex_);
            error_ = std::string("recording failed: ") + pa_strerror(rc);
            arrived_.notify_all();
            return;
        }
        const auto now = Clock::now();
        std::lock_guard lock(mutex_);
        for (std::int16_t sample : block)
            samples_.push_back(static_cast<float>(sample) / 32768.0f);
        block_ends_.emplace_back(samples_.size(), now);
        arrived_.notify_all();
    }
}

SinkRecorder::Recording SinkRecorder::stop() {
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    std::lock_guard lock(mutex_);
    Recording recording;
    recording.samples = std::move(samples_);
    samples_.clear();
    if (block_ends_.empty())
        return recording;
    // Each block is read as soon as the sink has taken its last sample, give or take how late
    // the thread ran: the median over all blocks rides over the late ones. (The latency the
    // server reports for a monitor is no help: it may read hundreds of milliseconds off at the
    // start of a recording.)
    std::vector<Clock::duration> firsts;
    const Clock::time_point base = block_ends_.front().second;
    for (const auto& [end, at] : block_ends_)
        firsts.push_back(at -
                         std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(static_cast<double>(end) / kRateHz)) -
                         base);
    std::nth_element(firsts.begin(), firsts.begin() + firsts.size() / 2, firsts.end());
    recording.first = base + firsts[firsts.size() / 2];
    block_ends_.clear();
    return recording;
}
