/*
 * Turns the arguments into one decision in a single pass from left to right: the first argument
 * that settles the outcome ends the pass and drops the names gathered before it. Only when none
 * does is the last non-empty name taken, through StartupFileFrom. The usage text takes its list of
 * extensions from ChannelFormats.
 */
#include "CommandLine.h"

#include "ChannelFormats.h"
#include "StartUp.h"

#include <filesystem>

namespace {

// With an error code the check does not throw: a path that cannot be looked up counts as not
// existing, so an argument beginning with -- is then refused.
bool Names(const std::string& argument) {
    std::error_code error;
    return std::filesystem::exists(argument, error);
}

bool LooksLikeOption(const std::string& argument) {
    // A lone -- is too short to match, and one dash is not enough: -x is a name.
    return argument.size() > 2 && argument.compare(0, 2, "--") == 0;
}

} // namespace

CommandLine::Parsed CommandLine::Parse(const std::vector<std::string>& arguments) {
    Parsed parsed;
    std::vector<std::string> named;
    bool options = true;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // After -- even an option's text is a name: "-- --set" opens a file called --set.
        if (!options) {
            named.push_back(argument);
        } else if (argument == "--") {
            options = false;
        } else if (argument == "--help" || argument == "-h") {
            parsed.action = Action::Help;
            return parsed;
        } else if (argument == "--version") {
            parsed.action = Action::Version;
            return parsed;
        } else if (argument == "--set") {
            // Takes everything left without looking for options: "a.zip --set b.wmv --help" gives
            // the files b.wmv and --help, and a.zip is dropped.
            for (std::size_t j = i + 1; j < arguments.size(); ++j)
                if (!arguments[j].empty())
                    parsed.files.push_back(arguments[j]);
            // A set of no files is nothing to open: the desktop launches the viewer so when
            // its entry is started without files.
            parsed.as_set = true;
            return parsed;
        } else if (LooksLikeOption(argument) && !Names(argument)) {
            parsed.action = Action::Refuse;
            parsed.error = "unknown option " + argument;
            return parsed;
        } else {
            named.push_back(argument);
        }
    }
    // With no name but empty ones, files stays empty and the action stays Open, which opens
    // nothing.
    if (const std::string file = StartupFileFrom(named); !file.empty())
        parsed.files.push_back(file);
    return parsed;
}

std::string CommandLine::Usage() {
    std::string extensions;
    for (const ChannelFormats::Format& format : ChannelFormats::All()) {
        if (!extensions.empty())
            extensions += ' ';
        extensions += format.extension;
    }
    return "Usage: tessarline [FILE | FOLDER]\n"
           "       tessarline --set FILE...\n"
           "Plays the channels of a recorded video set side by side and in step.\n"
           "\n"
           "  FILE           a video file set (.zip) or one video file:\n"
           "                 " +
           extensions +
           "\n"
           "  FOLDER         the video files in the folder, in name order, as one set\n"
           "  --set FILE...  the files named, in this order, as one set\n"
           "  --help, -h     show this and end\n"
           "  --version      show the version and end\n"
           "\n"
           "When several are named without --set, the last one is opened. Any other argument\n"
           "beginning with -- must name an existing file or folder; after --, every argument\n"
           "is a name.\n";
}

std::string CommandLine::VersionText() {
    return std::string("Tessarline ") + TESSARLINE_VERSION + "\n";
}
