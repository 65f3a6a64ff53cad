// A small tmpfs of its own mounted over a folder for the object's life, for tests of what a full
// disk does; mounted() tells whether it could be (it takes root, or the right to mount).
// Not thread-safe: one test at a time.
#pragma once

#include <QByteArray>
#include <QString>

class SmallDisk {
public:
    // options as mount(8) takes them for tmpfs, such as "size=64k".
    SmallDisk(const QString& path, const char* options);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }

private:
    QByteArray path_;
    bool mounted_ = false;
};
