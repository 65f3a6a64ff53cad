/*
 * Parse takes a trimmed text as a frame number or a colon-separated time, turns either into
 * seconds, and holds both to the same check against the end. A refusal carries only its error; a
 * success carries the seconds and, for a frame, its number. Format also serves that check, since
 * two times that read the same count as equal there.
 */
#include "TimeEntry.h"

#include "MediaTimeText.h"

#include <QRegularExpression>

namespace {

const QString kHowToType =
    "Type a time such as 1:02:03.040, 12:30 or 95.5, or a frame number such as #2375";

TimeEntry::Result Refused(const QString& error) {
    return {std::nullopt, error, std::nullopt};
}

} // namespace

TimeEntry::Result TimeEntry::Parse(const QString& text, double duration_s, double frame_rate_hz,
                                   double frame_origin_s, std::optional<long> last_frame) {
    const QString entry = text.trimmed();
    if (entry.isEmpty())
        return Refused(kHowToType);
    // Caught here for a message of its own; the digit patterns below would refuse it with the
    // general one.
    if (entry.startsWith('-'))
        return Refused("A time cannot be negative");

    double seconds = 0.0;
    std::optional<long> frame_number;
    static const QRegularExpression frame_form("^#(\\d+)$");
    if (entry.startsWith('#')) {
        const QRegularExpressionMatch frame = frame_form.match(entry);
        if (!frame.hasMatch())
            return Refused("A frame number is # followed by digits, such as #2375");
        // Negated so that a rate that is not a number is refused along with 0, before the division
        // below.
        if (!(frame_rate_hz > 0.0))
            return Refused("The frame rate of the counted cell is not known");
        // Compared as a double because toLong gives 0 for digits a long cannot hold, which would
        // pass for the first picture.
        const double number = frame.captured(1).toDouble();
        if (last_frame && number > static_cast<double>(*last_frame))
            return Refused(
                QString("Past the end: the counted cell's last picture is #%1").arg(*last_frame));
        // With the first picture at 0.5 s and 25 frames a second, #50 lies at 0.5 + 2 = 2.5 s.
        seconds = frame_origin_s + number / frame_rate_hz;
        frame_number = frame.captured(1).toLong();
    } else {
        const QStringList parts = entry.split(':');
        if (parts.size() > 3)
            return Refused("Too many colons: a time is at most hours:minutes:seconds");
        static const QRegularExpression whole("^\\d+$");
        static const QRegularExpression decimal("^\\d+(\\.\\d+)?$");
        // Every part but the last must be whole digits, so an empty one, as in "1::30", is
        // refused; a lone number skips this loop.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            if (!whole.match(parts[i]).hasMatch())
                return Refused(kHowToType);
        if (!decimal.match(parts.last()).hasMatch())
            return Refused(kHowToType);
        const double last_s = parts.last().toDouble();
        if (parts.size() > 1 && last_s >= 60.0)
            return Refused("Seconds after a colon must be below 60");
        // With two parts the minutes have no upper limit here: 90:00 is read as 5400 s.
        if (parts.size() == 3 && parts[1].toDouble() >= 60.0)
            return Refused("Minutes must be below 60 in hours:minutes:seconds");
        double whole_s = 0.0;
        // For 1:02:03.040 this gives 60, then 60 * 60 + 2 * 60 = 3720; the last part makes it
        // 3723.04.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            whole_s = whole_s * 60.0 + parts[i].toDouble() * 60.0;
        seconds = whole_s + last_s;
    }
    if (!(seconds <= duration_s)) {
        // The end as the box says it, to the millisecond, is the end: a set's length is rarely a
        // whole millisecond, and the box offered to go "up to" it.
        if (Format(seconds) != Format(duration_s))
            return Refused("Past the end: the set is " + Format(duration_s) + " long");
        seconds = duration_s;
    }
    return {seconds, {}, frame_number};
}

QString TimeEntry::Format(double seconds, bool with_ms) {
    return MediaTimeText::Clock(seconds, with_ms);
}
