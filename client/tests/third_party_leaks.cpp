// A connection torn down by the engine's restart can leave one OpenSSL object
// of gRPC's transport unfreed at exit; it is not this project's allocation.
extern "C" const char* __lsan_default_suppressions() { return "leak:libcrypto.so\n"; }
