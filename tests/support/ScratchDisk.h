// A tmpfs of its own, mounted on a temporary folder for the object's life, that a test can fill to
// its last byte: a real full disk. mounted() tells whether it could be mounted (it takes root, or
// the right to mount); a test that cannot have one skips. Not thread-safe.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <string>

class ScratchDisk {
public:
    // options as mount(8) takes them for a tmpfs ("size=64k"); flags as mount(2) does.
    explicit ScratchDisk(const QString& options = "size=1m", unsigned long flags = 0);
    ~ScratchDisk();
    ScratchDisk(const ScratchDisk&) = delete;
    ScratchDisk& operator=(const ScratchDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Why it could not be mounted.
    const std::string& error() const { return error_; }
    QString path() const { return dir_.path(); }
    // Fills the room left with the file at name (inside the disk), up to its last byte: after it
    // not even one byte more can be written. False when the disk would not fill.
    bool Fill(const QString& name = ".filler") const;

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    std::string error_;
};
