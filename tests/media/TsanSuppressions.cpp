// ThreadSanitizer cannot see Qt's own locking (Qt is not built with it), so memory that Qt
// allocates on an engine thread and frees on the UI thread, when it queues a call across threads,
// looks like a race. Our code's own sharing stays fully checked.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n";
}
#endif
