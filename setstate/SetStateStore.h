// Keeps each video set's remembered state in the viewer's own data folder, one file per set named
// by the set's identity (SetIdentity): "<data folder>/sets/<identity>.json". Nothing is ever
// written beside a set's own file, and a set's file is never opened here at all.
// Not thread-safe: one store per thread (separate stores on separate sets are independent);
// nothing it does lets an exception out.
#pragma once

#include "SetState.h"

#include <QString>
#include <optional>

class SetStateStore {
public:
    explicit SetStateStore(QString data_folder);

    // The folder the state files go in.
    QString Folder() const;
    // The state file of the set with identity (which must have the form of one).
    QString PathFor(const QString& identity) const;

    // What is remembered of the set; nothing when nothing is, or when it could not be trusted
    // (see SetStateFile::Read).
    std::optional<SetState> Load(const QString& identity) const;
    // Remembers state for the set, replacing what was remembered whole or not at all (the folder
    // is made when missing); returns an error
    // text, empty on success.
    QString Save(const QString& identity, const SetState& state) const;
    // Forgets the set; returns an error text, empty on success or when nothing was remembered.
    QString Forget(const QString& identity) const;

private:
    QString data_folder_;
};
