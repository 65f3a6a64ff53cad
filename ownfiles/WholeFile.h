// Writes the viewer's own files whole or not at all, and never through a link. The bytes go to a
// fresh temporary file in the target's folder (made with O_EXCL and O_NOFOLLOW, so nothing there
// is opened), every write is checked and the file synced; only then does it take the target's
// name by a rename, never by copying. A full disk, a failing write or a crash leave the previous
// file as it was and no temporary file behind, and the caller learns why.
//
// Replace puts the file in the place of what has the name: a link there is replaced itself, its
// target never opened nor written. WriteNew and MoveAside take only a name no entry has, a link
// that points nowhere included, and move on to the next name when one is taken.
// Thread-safe: pure functions (the folder is the caller's).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

class WholeFile {
public:
    enum class Outcome : std::uint8_t {
        Written,
        NoSpace,     // the file system is full (or the user's quota is)
        CannotWrite, // anything else: a read-only folder, no permission, an I/O error
    };

    struct Result {
        Outcome outcome = Outcome::CannotWrite;
        QString path;   // the file written, when written
        QString reason; // the system's words, when not

        bool Written() const { return outcome == Outcome::Written; }
    };

    // The name to try the number-th time, from 1.
    using NameFor = std::function<QString(int number)>;
    // How many names are tried before giving up: far more than are ever taken at once.
    static constexpr int kMaxNumber = 10000;

    // Replaces the entry at path (in a folder that exists) with a file of bytes; a file it
    // replaces lends its permissions.
    static Result Replace(const QString& path, const QByteArray& bytes);
    // Writes bytes into folder (which exists) under the first of name_for(1), name_for(2), ...
    // that no entry has.
    static Result WriteNew(const QString& folder, const NameFor& name_for, const QByteArray& bytes);
    // Renames the entry at path, whatever it is (a file, a link, a FIFO), within its folder to the
    // first of name_for(1), ... that no entry has.
    static Result MoveAside(const QString& path, const NameFor& name_for);
    // Removes the entry at path, a link itself rather than its target; empty when done or when
    // there was none, else why not.
    static QString Remove(const QString& path);
};
