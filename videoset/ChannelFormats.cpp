/*
 * One table of extension and MIME type pairs drives the name test, the chooser's pattern for any
 * recording and the desktop value, so a format added to it reaches all three. Names are
 * lower-cased by ExtensionOf before they are compared with the table, which is why its extensions
 * must be in lower case.
 */
#include "ChannelFormats.h"

#include <algorithm>

const std::vector<ChannelFormats::Format>& ChannelFormats::All() {
    static const std::vector<Format> formats = {
        {".wmv", "video/x-ms-wmv"},  {".asf", "application/vnd.ms-asf"},
        {".mp4", "video/mp4"},       {".m4v", "video/mp4"},
        {".mov", "video/quicktime"}, {".mkv", "video/x-matroska"},
        {".webm", "video/webm"},     {".avi", "video/x-msvideo"},
        {".ts", "video/mp2t"},       {".mts", "video/mp2t"},
        {".m2ts", "video/mp2t"},
    };
    return formats;
}

std::string ChannelFormats::ExtensionOf(const std::string& name) {
    // Runs from the end, so the last dot wins: "Cam.1.MP4" gives ".mp4", while "a.b/clip" stops at
    // the slash and gives nothing. An empty name does not enter the loop.
    for (std::size_t i = name.size(); i-- > 0;) {
        if (name[i] == '/' || name[i] == '\\')
            break;
        if (name[i] != '.')
            continue;
        std::string extension = name.substr(i);
        for (char& c : extension)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return extension;
    }
    return {};
}

bool ChannelFormats::IsChannelName(const std::string& name) {
    const std::string extension = ExtensionOf(name);
    return std::any_of(All().begin(), All().end(),
                       [&](const Format& format) { return extension == format.extension; });
}

std::vector<std::string> ChannelFormats::ChooserFilters() {
    std::string patterns;
    for (const Format& format : All())
        patterns += (patterns.empty() ? "*" : " *") + std::string(format.extension);
    return {"Video file set (*.zip)", "Video file (*.wmv)", "Video files (" + patterns + ")",
            "All files (*.*)"};
}

std::string ChannelFormats::DesktopMimeTypes() {
    std::vector<std::string> types;
    // Several extensions share a type: .mp4 and .m4v both give video/mp4, which is added once, at
    // its first place.
    for (const Format& format : All())
        if (std::find(types.begin(), types.end(), format.mime_type) == types.end())
            types.emplace_back(format.mime_type);
    types.emplace_back(kArchiveMimeType);
    std::string value;
    for (const std::string& type : types)
        value += type + ';';
    return value;
}
