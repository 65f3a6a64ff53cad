// Keeps each set's activity in the viewer's data folder, one cache per set named by the set's
// identity (SetIdentity): "<data folder>/activity/<identity>.bin", so a set opened again shows its
// activity at once; forgotten with what else is remembered of the set. Thread-safe: stores share
// no state (writers of one set race only to which whole cache stays).
#pragma once

#include "ChannelActivity.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class ActivityStore {
public:
    // No cache is larger: a week of 32 busy channels would not fit, and is measured again.
    static constexpr std::size_t kMaxBytes = std::size_t(256) << 20;

    explicit ActivityStore(QString data_folder);

    QString folder() const;
    // The cache of the set with identity (which must have the form of one).
    QString pathFor(const QString& identity) const;

    // The activity kept for the set, when its cache is whole, of this viewer's measure and of
    // channel files of these sizes; otherwise none, with the reason in problem (empty when there
    // was no cache).
    std::optional<std::vector<ChannelActivity>> load(const QString& identity,
                                                     const std::vector<std::uint64_t>& file_sizes,
                                                     QString& problem) const;
    // Keeps the activity, replacing the set's cache whole or not at all (the folder is made when
    // missing); an error text, empty on success.
    QString save(const QString& identity, const std::vector<ChannelActivity>& channels,
                 const std::vector<std::uint64_t>& file_sizes) const;
    // Forgets the set's activity; an error text, empty on success or when none was kept.
    QString forget(const QString& identity) const;

private:
    QString data_folder_;
};
