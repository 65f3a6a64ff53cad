// FFmpeg's text for one of its error codes. Thread-safe: a pure function.
#pragma once

#include <string>

extern "C" {
#include <libavutil/error.h>
}

namespace ffmpeg {

inline std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace ffmpeg
