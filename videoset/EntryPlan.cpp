/*
 * Turns an archive's directory into a list of steps, one per entry, each saying whether the entry
 * is a video and, if it is not to be extracted, why. Make reads each entry, derives its bare name
 * and takes a reason from the caller's refusals or else from the name, type and size checks. Only
 * steps without a reason add to the total.
 */
#include "EntryPlan.h"

#include "ChannelNames.h"
#include "LogSafeText.h"
#include "VideoSet.h"

namespace {

bool IsDelimiter(char c) {
    return c == '/' || c == '\\';
}

// Why an entry is left alone before any of it is extracted; empty when it is extracted.
std::string SkipReason(const ZipArchive::Entry& entry, const std::string& bare_name) {
    if (std::string reason = EntryPlan::UnsafeNameReason(bare_name); !reason.empty())
        return reason;
    if (entry.symlink)
        return "symbolic link";
    if (entry.encrypted)
        return "encrypted";
    if (!entry.method_supported)
        return "unsupported compression method " + std::to_string(entry.method);
    const std::uint64_t ratio = EntryPlan::kMaxInflateRatio;
    // Dividing avoids the overflow that multiplying compressed_bytes by the ratio could cause, and
    // the first test keeps the subtraction from wrapping. For 10 compressed bytes the limit is
    // 65536 + 2000 = 67536: that size gives 1999 / 200 = 9 and passes, while 67537 gives 10 and is
    // refused.
    if (entry.size_bytes > EntryPlan::kInflateSlackBytes &&
        (entry.size_bytes - EntryPlan::kInflateSlackBytes - 1) / ratio >= entry.compressed_bytes)
        return "declares " + std::to_string(entry.size_bytes) + " bytes for " +
               std::to_string(entry.compressed_bytes) + " compressed bytes";
    return {};
}

} // namespace

std::string EntryPlan::BareName(const std::string& stored_name) {
    std::size_t start = stored_name.size();
    // Both "a/b\c.mp4" and "c.mp4" give "c.mp4"; a name ending in a delimiter gives an empty
    // string.
    while (start > 0 && !IsDelimiter(stored_name[start - 1]))
        --start;
    return stored_name.substr(start);
}

std::string EntryPlan::UnsafeNameReason(const std::string& bare_name) {
    if (bare_name.empty() || bare_name == "." || bare_name == "..")
        return "unsafe file name";
    if (bare_name.size() > ChannelNames::kMaxNameBytes)
        return "file name too long";
    std::string reason;
    for (std::size_t at = 0; at < bare_name.size();) {
        char32_t code_point = 0;
        const std::size_t length = DecodeUtf8(bare_name, at, code_point);
        if (length == 0)
            return "file name is not valid UTF-8";
        // The scan goes on after a hit, so invalid UTF-8 further along still takes precedence as
        // the reason.
        if (IsUnsafeCodePoint(code_point))
            reason = "control character in file name";
        at += length;
    }
    return reason;
}

std::vector<EntryPlan::Step> EntryPlan::Make(const ZipArchive& archive,
                                             const std::map<std::uint64_t, std::string>& refused,
                                             std::uint64_t& total_bytes) {
    std::vector<Step> steps(archive.EntryCount());
    total_bytes = 0;
    for (std::uint64_t i = 0; i < steps.size(); ++i) {
        Step& step = steps[i];
        step.index = i;
        if (const std::string error = archive.ReadEntry(i, step.entry); !error.empty()) {
            // Without a readable entry its type is unknown; marking it as a video keeps the
            // failure among the skipped videos instead of passing over it.
            step.entry.name = "entry " + std::to_string(i + 1);
            step.video = true;
            step.skip_reason = "unreadable directory entry: " + error;
            continue;
        }
        step.bare_name = BareName(step.entry.name);
        step.video = IsSupportedVideoName(step.entry.name);
        if (!step.video)
            continue;
        const auto found = refused.find(i);
        step.skip_reason =
            found != refused.end() ? found->second : SkipReason(step.entry, step.bare_name);
        if (step.skip_reason.empty())
            total_bytes += step.entry.size_bytes;
    }
    return steps;
}
