/*
 * Writes a whole string to a descriptor: interrupted writes are retried, short ones continued, and
 * any other error or a zero-byte write ends it.
 */
#include "Files.h"

#include <cerrno>
#include <unistd.h>

void WriteTextToHandle(int handle, const std::string& text) {
    if (handle == INVALID_HANDLE_VALUE)
        return;
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(handle, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        left -= static_cast<size_t>(written);
    }
}
