// What the sanitizers report of libraries we do not build, compiled into every program the tests
// run. ThreadSanitizer cannot see the locking inside libraries not built with it: memory that Qt
// allocates on an engine thread and frees on the UI thread, when it queues a call across threads,
// or hands between its own helper threads (as it does when a dialog is shown),
// or that PulseAudio's client threads or GLib's (under Qt's own threads) share, or that the
// encoders the tests' fixtures are written with (x264, x265) share between their own threads, or
// that Qt Multimedia's sound engine makes on its PulseAudio thread and frees at exit, looks like a
// race. So does a player's sound ring, which Qt's PulseAudio thread asks how much it holds (its
// constant frame size) under Qt's own lock, freed once the sink that read it has been stopped and
// deleted under that lock. Our code's own sharing stays fully checked.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Multimedia.so.6\n"
           "called_from_lib:libpulse.so\n"
           "called_from_lib:libpulsecommon\n"
           "called_from_lib:libglib-2.0.so\n"
           "called_from_lib:libx264.so\n"
           "called_from_lib:libx265.so\n"
           "race:AudioRing::bytesAvailable\n";
}
#endif

// x265, the encoder the tests' fixtures write HEVC with, keeps a buffer of its own until the
// program ends; LeakSanitizer reports it in every program that wrote one.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265.so\n";
}
#endif
