// The leak checker's options for the test programs of the sanitizer build (each links this
// file there). The checker keeps its own record of the threads' dynamically allocated
// thread-local storage, which it scans at exit; the GL driver's libraries leave that record
// holding a stale block by the end of a long window test, and the checker then crashes
// reading it after every test passed. Without the record it scans the threads' static
// storage and stacks, where the driver's storage lives anyway (see the glibc tunable in
// tests/CMakeLists.txt). Settings in ASAN_OPTIONS still take precedence.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
