/*
 * On Linux, cuts the name to fit, since pthread_setname_np refuses a longer one outright;
 * elsewhere does nothing.
 */
#include "ThreadName.h"

#include <cstring>
#include <string>

#if defined(__linux__)
#include <pthread.h>
#endif

void ThreadName::setCurrent(const char* name) {
#if defined(__linux__)
    const std::string kept(name, strnlen(name, 15));
    pthread_setname_np(pthread_self(), kept.c_str());
#else
    (void)name;
#endif
}
