// Scope lock: holds the given mutex from construction to destruction. Not shared between threads.
#pragma once

#include <mutex>

class CriticalSessionObj {
public:
    explicit CriticalSessionObj(std::mutex* lock);
    ~CriticalSessionObj();
    CriticalSessionObj(const CriticalSessionObj&) = delete;
    CriticalSessionObj& operator=(const CriticalSessionObj&) = delete;

private:
    std::mutex* Lock; // not owned
};
