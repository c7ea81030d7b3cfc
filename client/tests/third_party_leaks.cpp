// gRPC's threads may still run when the test program exits; one that clears
// OpenSSL's error queue after OpenSSL's exit-time cleanup leaves that thread's
// error state behind. Only that allocation is suppressed: the project's own
// OpenSSL objects (certificates, keys) are leak-checked. OpenSSL has no frame
// pointers, so the full unwinder is needed to see the frame the suppression names.
extern "C" const char* __lsan_default_suppressions() { return "leak:ERR_clear_error\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
