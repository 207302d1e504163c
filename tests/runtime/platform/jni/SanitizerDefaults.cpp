// What the sanitizer runtime reads before the environment's options (those still apply
// on top). HotSpot takes SIGSEGV for its own null checks and safepoints, so the signal
// is left to it; and it keeps what it allocates for the life of the process, so leaks
// inside it are not reported. The bridge's own allocations are still checked.

extern "C" {

const char* __asan_default_options() { return "handle_segv=0:allow_user_segv_handler=1"; }

const char* __lsan_default_suppressions() { return "leak:libjvm.so\n"; }

}  // extern "C"
