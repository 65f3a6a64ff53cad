// Names the calling thread, so that profilers, debuggers and `top -H` tell the engine's threads
// apart. Thread-safe.
#pragma once

namespace ThreadName {
// At most 15 characters are kept (the platform's limit).
void setCurrent(const char* name);
} // namespace ThreadName
