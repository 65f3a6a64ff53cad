// Reads the time a person types to go to, and writes times the way it reads them. Pure functions,
// thread-safe.
#pragma once

#include <QString>
#include <optional>

class TimeEntry {
public:
    struct Result {
        std::optional<double> seconds; // where to go; empty when the text was refused
        QString error;                 // why it was refused, for the person who typed it
        std::optional<long> frame;     // the frame number typed, when it was one
    };

    // Reads "1:02:03.040" (hours:minutes:seconds), "12:30" (minutes:seconds), "95.5" (seconds)
    // or "#2375", a frame number counted from 0 at frame_rate_hz (0 when the rate is not known)
    // from frame_origin_s, where the frames' first picture lies on the grid's clock. After a colon,
    // seconds and (in hours:minutes:seconds) minutes stay below 60. A time past duration_s, or a
    // frame past last_frame (the counted cell's last picture, when known), is refused rather than
    // clamped: going somewhere else than typed would mislead.
    static Result Parse(const QString& text, double duration_s, double frame_rate_hz,
                        double frame_origin_s = 0.0, std::optional<long> last_frame = {});

    // "0:01:02.040", or "0:01:02" without the milliseconds, as MediaTimeText::Clock writes it.
    static QString Format(double seconds, bool with_ms = true);
};
