/*
 * Inserts each cause into a set under the lock, and logs after releasing it.
 */
#include "FailureLog.h"

#include "LogSafeText.h"
#include "Logger.h"

bool FailureLog::note(const std::string& cause) {
    {
        std::lock_guard lock(mutex_);
        if (!logged_.insert(cause).second)
            return false;
    }
    LogMessage("%s: %s", LogSafeText(path_).c_str(), cause.c_str());
    return true;
}
