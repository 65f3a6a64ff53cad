// What an export is asked to write: the channels of a set, a range on the grid's clock, the marks
// and where the folder goes; and what it reports back. Plain values, copied freely.
#pragma once

#include "MarkList.h"

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

struct ExportChannel {
    std::string file; // the recording as it lies on disk (an archive's extracted copy); only read
    QString name;     // the channel's name, as its cell's label shows it
    QString source;   // its .wmv file, or its entry in the set's archive, as the manifest says
    double offset_s = 0; // its offset as the user set it, for the manifest
    // The grid time at which the channel shows its own time 0 (its offset less the grid's origin):
    // the channel shows grid time g at its own time g - start_s.
    double start_s = 0.0;
    double first_picture_s = 0.0; // where its first picture lies in its own time; frame 0
    double frame_rate_hz = 0.0;   // 0 when the file gives none: frames are then counted at 25
};

struct ExportRequest {
    QString set_file; // the set's own file, as opened; hashed, only read
    QString set_name; // names the folder and the manifest's title
    std::vector<ExportChannel> channels;
    double in_s = 0.0; // the range on the grid's clock, both ends included
    double out_s = 0.0;
    std::vector<Mark> marks; // every mark of the set; those inside the range go into the manifest
    // The folder to write, which the export creates (its parents too); when a folder of that name
    // exists, the first free "<name>_2", "<name>_3" … is taken instead.
    QString folder;
    bool native = true;     // each channel's packets copied without decoding
    bool processed = false; // each channel decoded and encoded again, exactly the range
    bool burn_in = false;   // the processed copy shows the channel's name and time
};

enum class ExportOutcome : std::uint8_t {
    Written,
    Cancelled,
    NoSpace,     // not enough space, found before writing or while writing
    CannotWrite, // the folder cannot be made or written
    Failed,      // a recording could not be read or copied
};

struct ExportResult {
    ExportOutcome outcome = ExportOutcome::Failed;
    QString folder;             // the folder written, when written
    QString message;            // for the user, when not written
    std::vector<QString> files; // every file written, the manifests last
};
