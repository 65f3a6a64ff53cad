/*
 * Both entry points make one Step per name and hand it to Inspect, which asks the file system what
 * the file is and sets the video flag, the size and the skip reason. Each then adds a rule of its
 * own: hidden names for a folder, repeated files for a list. A folder's names are sorted first,
 * with NameBefore on top of CompareNatural. Entries that will not be used stay in the result, so
 * that the caller can log them.
 */
#include "LoosePlan.h"

#include "ChannelFormats.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// -1, 0 or 1 as a sorts before, with or after b, by value in digit runs and without case in
// letters.
int CompareNatural(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::size_t a_start = i;
            const std::size_t b_start = j;
            while (i < a.size() && IsDigit(a[i]))
                ++i;
            while (j < b.size() && IsDigit(b[j]))
                ++j;
            // Leading zeros carry no value; the longer remaining run is the larger number.
            std::size_t a_from = a_start;
            std::size_t b_from = b_start;
            // Stops before the run's last digit, so that "000" is compared as "0" and not as an
            // empty run.
            while (a_from + 1 < i && a[a_from] == '0')
                ++a_from;
            while (b_from + 1 < j && b[b_from] == '0')
                ++b_from;
            // Comparing lengths avoids converting to an integer, which a long run would overflow:
            // for "cam2" and "cam10" the runs are 1 and 2 digits long, so cam2 comes first.
            if (i - a_from != j - b_from)
                return i - a_from < j - b_from ? -1 : 1;
            if (const int c = a.compare(a_from, i - a_from, b, b_from, j - b_from); c != 0)
                return c < 0 ? -1 : 1;
            // The values are equal and i and j already stand behind both runs, so "cam02b" and
            // "cam2a" are decided by their last letters.
            continue;
        }
        const char x = Lower(a[i]);
        const char y = Lower(b[j]);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return 0;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Fills in what the file at step.path is, links followed, into step and info; a video file that
// is not a regular file (a device, a dangling link) is left out with the reason.
void Inspect(LoosePlan::Step& step, struct stat& info) {
    if (::stat(step.path.c_str(), &info) != 0) {
        // Nothing is known but the name, so a dangling link called "a.mp4" still counts as a
        // video, left out with the system's reason.
        step.video = ChannelFormats::IsChannelName(step.path);
        step.skip_reason = std::strerror(errno);
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        step.video = false;
        step.skip_reason = "folder";
        return;
    }
    step.video = ChannelFormats::IsChannelName(step.path);
    if (!S_ISREG(info.st_mode))
        step.skip_reason = "not a regular file";
    else
        step.size_bytes = static_cast<std::uint64_t>(info.st_size);
}

} // namespace

bool LoosePlan::NameBefore(const std::string& a, const std::string& b) {
    if (const int c = CompareNatural(a, b); c != 0)
        return c < 0;
    // "cam02" and "cam2" compare equal above; without this tie-break their order after sorting
    // would be unspecified.
    return a < b;
}

std::vector<LoosePlan::Step> LoosePlan::FromFolder(const std::string& folder, std::string& error) {
    error.clear();
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
        error = std::strerror(errno);
        return {};
    }
    std::vector<std::string> names;
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared before each call, since the work in between may set it.
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    if (errno != 0) {
        error = std::strerror(errno);
        return {};
    }
    std::sort(names.begin(), names.end(), NameBefore);

    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + '/';
    std::vector<Step> steps;
    steps.reserve(names.size());
    for (const std::string& name : names) {
        Step& step = steps.emplace_back();
        step.path = prefix + name;
        step.name = name;
        struct stat info {};
        Inspect(step, info);
        if (step.video && step.skip_reason.empty() && name.front() == '.')
            step.skip_reason = "hidden file";
    }
    return steps;
}

std::vector<LoosePlan::Step> LoosePlan::FromList(const std::vector<std::string>& paths) {
    std::vector<Step> steps;
    steps.reserve(paths.size());
    // Device and inode identify a file, so another spelling of its path, or a link to it, counts
    // as the same file. Only files that passed Inspect are entered, for which info is filled in.
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const std::string& path : paths) {
        Step& step = steps.emplace_back();
        step.path = path;
        step.name = path;
        struct stat info {};
        Inspect(step, info);
        if (step.video && step.skip_reason.empty() &&
            !seen.insert({info.st_dev, info.st_ino}).second)
            step.skip_reason = "named twice";
    }
    return steps;
}
