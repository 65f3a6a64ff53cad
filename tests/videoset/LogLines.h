// Reads back what the application log holds, for the video set's tests. Thread-safe: reads only.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The lines of the log file at path, without their time stamps.
inline std::vector<std::string> LogLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at + 24, end - at - 24));
        at = end + 2;
    }
    return lines;
}
