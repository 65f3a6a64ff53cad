#include "PageMemory.h"

#include <new>
#include <sys/mman.h>

namespace {

unsigned char* mapped(std::size_t bytes) {
    // Asked for nothing, a page still stands for it: every block has an address of its own.
    void* data = mmap(nullptr, bytes > 0 ? bytes : 1, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<unsigned char*>(data);
}

} // namespace

PageMemory::PageMemory(std::size_t bytes) : bytes_(bytes), data_(mapped(bytes)) {}

PageMemory::~PageMemory() {
    munmap(data_, bytes_ > 0 ? bytes_ : 1);
}
