// An archive file as libzip reads it through a source of ours, with the UTF-8 flag cleared in the
// flag words given: libzip refuses a whole archive whose one name is falsely flagged UTF-8, and
// such an entry is to be skipped alone. Not thread-safe: owned and used by the one libzip source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <zip.h>

class MaskedZipFile {
public:
    MaskedZipFile();
    ~MaskedZipFile();
    MaskedZipFile(const MaskedZipFile&) = delete;
    MaskedZipFile& operator=(const MaskedZipFile&) = delete;

    // Opens the file at path; flag_offsets are the byte offsets of the flag words to clear. An
    // empty string on success, else why not.
    std::string Open(const std::string& path, const std::vector<std::uint64_t>& flag_offsets);

    // The libzip source callback; user is the MaskedZipFile, which the source owns from its
    // creation on and deletes when libzip frees it.
    static zip_int64_t Callback(void* user, void* data, zip_uint64_t length,
                                zip_source_cmd_t command);

private:
    zip_int64_t Read(unsigned char* data, zip_uint64_t length);

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::vector<std::uint64_t> high_bytes_;
    zip_error_t error_;
};
