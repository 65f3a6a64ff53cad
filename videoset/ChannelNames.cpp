#include "ChannelNames.h"

namespace {

// Room kept for " (" + the largest number + ")".
constexpr std::size_t kMaxSuffixBytes = 23;
// A longer "extension" is taken as part of the stem, so that a suffix always fits.
constexpr std::size_t kMaxExtensionBytes = 64;

} // namespace

void ChannelNames::TrimUtf8(std::string& text, std::size_t max_bytes) {
    if (text.size() <= max_bytes)
        return;
    std::size_t cut = max_bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
}

std::string ChannelNames::Take(const std::string& bare_name) {
    if (taken_.insert(bare_name).second)
        return bare_name;

    std::string extension;
    if (const std::size_t dot = bare_name.rfind('.');
        dot != std::string::npos && bare_name.size() - dot <= kMaxExtensionBytes)
        extension = bare_name.substr(dot);
    const std::string stem = bare_name.substr(0, bare_name.size() - extension.size());
    const std::size_t room = kMaxNameBytes - extension.size();

    // Names that only differ beyond what a numbered name keeps share one counter, so that no
    // number is ever tried twice for the same shortened stem.
    std::string family = stem;
    TrimUtf8(family, room - kMaxSuffixBytes);
    family += '/' + extension; // '/' never occurs in a bare name
    std::uint64_t& next = next_number_.try_emplace(family, 2).first->second;
    for (;;) {
        const std::string suffix = " (" + std::to_string(next++) + ")";
        std::string candidate = stem;
        TrimUtf8(candidate, room - suffix.size());
        candidate += suffix + extension;
        if (taken_.insert(candidate).second)
            return candidate;
    }
}

void ChannelNames::Reset() {
    taken_.clear();
    next_number_.clear();
}
