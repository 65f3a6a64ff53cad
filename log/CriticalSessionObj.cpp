/*
 * Blocks in the constructor until the mutex is free; not recursive.
 */
#include "CriticalSessionObj.h"

CriticalSessionObj::CriticalSessionObj(std::mutex* lock) : Lock(lock) {
    Lock->lock();
}

CriticalSessionObj::~CriticalSessionObj() {
    Lock->unlock();
}
