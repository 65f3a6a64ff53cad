// Which files the viewer takes as channels, by extension in any case, and what follows from that
// one list: the file chooser's filters and the MIME types of the desktop entry. Thread-safe:
// constant data and pure functions.
#pragma once

#include <string>
#include <vector>

class ChannelFormats {
public:
    struct Format {
        const char* extension; // lower case, with its dot
        const char* mime_type; // as the desktop's shared MIME database names files so ending
    };

    // Every channel format, the recorders' own ASF/WMV first.
    static const std::vector<Format>& All();

    // The extension of a set's archive.
    static constexpr const char* kArchiveExtension = ".zip";
    static constexpr const char* kArchiveMimeType = "application/zip";

    // The name from its last dot on, lower-cased, when that dot lies in its last path component
    // (either separator); empty when there is none.
    static std::string ExtensionOf(const std::string& name);
    // True when the name ends in a channel format's extension, in any case.
    static bool IsChannelName(const std::string& name);

    // The file chooser's filters, the first preselected: a set's archive, one recording as
    // before, any recording, anything.
    static std::vector<std::string> ChooserFilters();
    // The desktop entry's MimeType value: each type once, each followed by ';'.
    static std::string DesktopMimeTypes();
};
