// Fuzzes measuring a recording without playing it, in every container FFmpeg recognises: the
// probe reads the header, the first pictures' stamps, the display matrix and where the data ends.
#include "MediaProbe.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("recording", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    MediaProbe::Limits limits;
    limits.deadline_ms = std::chrono::milliseconds(2000);
    MediaProbe(limits).Probe("/proc/self/fd/" + std::to_string(fd));
    return 0;
}
