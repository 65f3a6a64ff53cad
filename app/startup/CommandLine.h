// The viewer's command line: what to open at start — the last file or folder named, or the files
// after --set as one set — or a request for the usage or the version, or an option the viewer does
// not know. Thread-safe: pure functions, but for asking the file system whether an argument that
// looks like an option names a file.
#pragma once

#include <string>
#include <vector>

class CommandLine {
public:
    enum class Action {
        Open,    // files names what to open; none: nothing
        Help,    // print Usage and end
        Version, // print VersionText and end
        Refuse,  // print error and a pointer to --help, end with kUsageExit
    };

    struct Parsed {
        Action action = Action::Open;
        // One file or folder; with as_set, the files of one set in their order.
        std::vector<std::string> files;
        bool as_set = false;
        std::string error;
    };

    // The exit code after a command line that is refused.
    static constexpr int kUsageExit = 2;

    // arguments: those after the program's name. Empty arguments are skipped, and the last file
    // or folder named is opened. "--help", "-h", "--version", "--set" and "--" are always options:
    // "--set" makes every argument after it a file of one set (none: nothing opens), "--" every
    // one after it a name.
    // Any other argument that begins with "--" is a name when it names an existing file or
    // folder, and refused when it does not.
    static Parsed Parse(const std::vector<std::string>& arguments);
    static std::string Usage();
    static std::string VersionText();
};
