// A block of memory on pages of its own, mapped from the system for it and unmapped when it goes:
// freed, it is back with the system at once, and leaves no hole in the allocator's heap that
// later allocations would fill page by page (pictures by the hundred for stepping left the heap
// hundreds of megabytes large, and the pages touched again as it was reused). Zeroed. Not
// thread-safe (one owner); the memory itself may be used on any thread.
#pragma once

#include <cstddef>

class PageMemory {
public:
    // Throws std::bad_alloc when the system has no memory to map.
    explicit PageMemory(std::size_t bytes);
    ~PageMemory();
    PageMemory(const PageMemory&) = delete;
    PageMemory& operator=(const PageMemory&) = delete;

    unsigned char* get() const { return data_; }
    std::size_t bytes() const { return bytes_; }

private:
    std::size_t bytes_;
    unsigned char* data_;
};
