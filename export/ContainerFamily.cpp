/*
 * Chooses the output container by the demuxer's name; the file's extension only picks a variant
 * within that family, so a Matroska recording named .mp4 still gets .mkv.
 */
#include "ContainerFamily.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

std::string LowerExtension(const std::string& file_name) {
    std::string extension = std::filesystem::path(file_name).extension().string();
    // Taken as unsigned char because std::tolower is undefined for negative values, which bytes
    // beyond ASCII can be.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

} // namespace

ContainerFamily ContainerFamily::Of(const std::string& demuxer, const std::string& file_name) {
    const std::string extension = LowerExtension(file_name);
    if (demuxer == "asf")
        return {"asf", extension == ".asf" ? ".asf" : ".wmv", false};
    // The demuxer's short name is a list, so only its start is compared; rfind from position 0 can
    // match nowhere else.
    if (demuxer.rfind("mov,", 0) == 0) {
        // The QuickTime muxer for QuickTime files, ISO MP4 for the rest of the family.
        if (extension == ".mov")
            return {"mov", ".mov", true};
        return {"mp4", extension == ".m4v" ? ".m4v" : ".mp4", true};
    }
    if (demuxer.rfind("matroska", 0) == 0) {
        if (extension == ".webm")
            return {"webm", ".webm", false};
        return {"matroska", ".mkv", false};
    }
    // Keeps .m2ts or .mts, in lower case; any other extension becomes .ts.
    if (demuxer == "mpegts")
        return {"mpegts", extension == ".m2ts" || extension == ".mts" ? extension : ".ts", false};
    if (demuxer == "avi")
        return {"avi", ".avi", false};
    if (demuxer == "mpeg")
        return {"mpeg", ".mpg", false};
    if (demuxer == "flv")
        return {"flv", ".flv", false};
    return {};
}
