// Fuzzes what a set does with an archive before it writes anything: the zip directory, the check
// that entries lie apart, the entry plan, the naming of channels and the escaping of names for
// the log; and the streaming of an entry's data, bounded. An input starting with 'N' is a list of
// bare names, one a line, given straight to the naming, to the choice of channel formats and to
// the order of a folder's files.
#include "ChannelFormats.h"
#include "ChannelNames.h"
#include "EntryPlan.h"
#include "LogSafeText.h"
#include "LoosePlan.h"
#include "VideoSet.h"
#include "ZipArchive.h"
#include "ZipLayout.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Every bare name the naming hands out must be as safe as the one it started from.
void Name(ChannelNames& names, const std::string& bare) {
    const bool safe = EntryPlan::UnsafeNameReason(bare).empty();
    const std::string name = names.Take(bare);
    if (safe && !EntryPlan::UnsafeNameReason(name).empty())
        std::abort();
    const std::string shown = LogSafeText(name);
    if (shown.find('\n') != std::string::npos || shown.find('\r') != std::string::npos)
        std::abort();
}

// A channel's label is what is left of its name, and the order of names is a strict one.
void Format(const std::string& name, const std::string& previous) {
    const std::string label = ChannelName(name);
    if (label.size() > name.size() || name.find(label) == std::string::npos)
        std::abort();
    if (ChannelFormats::IsChannelName(name) &&
        label.size() + ChannelFormats::ExtensionOf(name).size() > name.size())
        std::abort();
    if (LoosePlan::NameBefore(name, name))
        std::abort();
    if (LoosePlan::NameBefore(name, previous) && LoosePlan::NameBefore(previous, name))
        std::abort();
    if (name != previous && !LoosePlan::NameBefore(name, previous) &&
        !LoosePlan::NameBefore(previous, name))
        std::abort();
}

void NameList(const std::string& text) {
    ChannelNames names;
    std::string previous;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string name = text.substr(start, end - start);
        Name(names, name);
        Format(name, previous);
        previous = name;
        start = end + 1;
    }
}

void Archive(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("archive", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    const ZipLayout::Report layout = ZipLayout::Check(path);
    ZipArchive archive;
    if (!archive.Open(path, layout.false_utf8_flags).empty())
        return;
    const bool apart = layout.error.empty() && layout.entry_count == archive.EntryCount();
    std::uint64_t total_bytes = 0;
    const std::vector<EntryPlan::Step> steps =
        EntryPlan::Make(archive, layout.refused, total_bytes);
    ChannelNames names;
    for (const EntryPlan::Step& step : steps) {
        LogSafeText(step.entry.name);
        if (!step.video || !step.skip_reason.empty())
            continue;
        Name(names, step.bare_name);
        if (!apart)
            continue;
        // What a set would write, up to a bound that keeps each run short.
        std::uint64_t delivered = 0;
        archive.Extract(step.index, [&](const char*, std::size_t bytes) {
            delivered += bytes;
            if (delivered > step.entry.size_bytes)
                std::abort();
            return delivered < (1u << 20);
        });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0 && data[0] == 'N')
        NameList(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    else
        Archive(data, size);
    return 0;
}
