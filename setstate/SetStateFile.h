// Reads and writes a set's remembered state as a small JSON file. What is read is not trusted: a
// file that cannot be understood (not JSON, empty, of a newer version, a value of the wrong type)
// is set aside beside itself and logged, and values out of range are dropped, so a bad file only
// ever costs what was remembered. Thread-safe: pure functions (the file is the caller's).
#pragma once

#include "SetState.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

class SetStateFile {
public:
    static constexpr int kVersion = 1;
    // Values beyond these are dropped when read.
    static constexpr std::int64_t kMaxOffset_ms = 3'600'000;
    static constexpr double kMinZoom = 1.0;
    static constexpr double kMaxZoom = 8.0;
    static constexpr double kMinSpeed = 1.0 / 16.0;
    static constexpr double kMaxSpeed = 16.0;
    // A remembered state is a few kilobytes; a file far larger is not one.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // The state as JSON, with "version": kVersion. Offsets of 0 are left out.
    static QByteArray Json(const SetState& state);

    struct Parsed {
        SetState state;  // what could be trusted of it, when problem is empty
        QString problem; // why the whole text cannot be trusted; empty when it can
    };
    static Parsed Parse(const QByteArray& json);

    // The state in the file at path; nothing when there is no file, or when it cannot be read or
    // understood. A file that cannot be understood is set aside (see SetAsideName) as of now.
    static std::optional<SetState> Read(const QString& path,
                                        const QDateTime& now = QDateTime::currentDateTimeUtc());
    // Replaces the file at path (whose folder exists) whole or not at all; returns an error text,
    // empty on success.
    static QString Write(const QString& path, const SetState& state);

    // "<name>.set-aside-20261218T133500Z.json" beside "<name>.json": a name valid on any file
    // system, sorted by when the file was set aside.
    static QString SetAsideName(const QString& path, const QDateTime& when);
};
