// Keeps each video set's remembered state in the viewer's own data folder, one file per set named
// by the set's identity (SetIdentity): "<data folder>/sets/<identity>.json". Nothing is ever
// written beside a set's own file, and a set's file is never opened here at all.
//
// Two viewers may show one set at once: a save lays this store's changes since it last loaded or
// saved the set over what the file holds by then (SetStateMerge), under a lock on the folder that
// other stores and viewers take too, so neither viewer's marks or offsets are lost.
// Thread-safe: what the store knows of each set is kept under a lock, so one thread may load
// while another saves (SetStateWriter); nothing it does lets an exception out.
#pragma once

#include "SetState.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <mutex>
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
    // is made when missing), with what another viewer changed meanwhile kept; returns an error
    // text, empty on success.
    QString Save(const QString& identity, const SetState& state) const;
    // Forgets the set; returns an error text, empty on success or when nothing was remembered.
    QString Forget(const QString& identity) const;

private:
    // What this store last loaded or saved of a set, and what the file then held.
    struct Known {
        SetState seen;    // as loaded, or as last handed to Save
        SetState on_disk; // what that save wrote, with the other viewers' changes
        QByteArray bytes; // the file's bytes then; empty when not known
    };

    QString data_folder_;
    // A cache of what was read and written, not the store's value: loads and saves change it.
    mutable std::mutex mutex_;
    mutable std::map<QString, Known> known_; // by identity, under mutex_
};
