// The manifest of an export, as JSON and as the same facts in text for people: which viewer wrote
// it and when, the set and its hash, each channel's source with its hash, offset and range, what
// each output file holds (its first and last pictures, the lead-in, how it was written) with its
// hash, and the marks inside the range. The text ends in lines that `sha256sum -c` checks.
// A plain value; not thread-safe.
#pragma once

#include "CopyFacts.h"
#include "ExportRequest.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

class ExportManifest {
public:
    static constexpr const char* kViewer = "Tessarline";

    struct Channel {
        ExportChannel channel;
        QString source_sha256;
        qint64 source_bytes = 0;
        bool no_picture = false; // the range holds none of its pictures: no file
        std::vector<CopyFacts> files;
    };

    ExportManifest(const ExportRequest& request, const QString& set_sha256,
                   const QDateTime& exported_at_utc);
    void add(Channel channel) { channels_.push_back(std::move(channel)); }

    QByteArray json() const;
    QByteArray text() const;
    // The viewer's version, as its build names it.
    static QString Version();

private:
    std::vector<Mark> marksInRange() const;

    ExportRequest request_;
    QString set_sha256_;
    QDateTime exported_at_;
    std::vector<Channel> channels_;
};
