// The sanitizer runtime's start-up options, built into every program of the checked and fuzz builds.
#if defined(__SANITIZE_ADDRESS__)
#define QUARRO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARRO_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef QUARRO_ADDRESS_SANITIZER
// A module loaded at run time (the GL driver's LLVM) gets each thread's copy of its
// thread-local variables from glibc, as an ordinary heap block. The runtime of gcc 12 and clang 14
// watches __tls_get_addr to learn where that block lies, but this glibc does not tell it, so it
// guesses: a block that starts 16 bytes into a page is taken to carry its size and address in the
// 16 bytes before it. Those bytes are the allocator's own header, the "range" read from them is
// garbage, and the leak check at exit scans it and crashes ("Tracer caught signal 11"). Where the
// block lands follows from every small allocation made before the driver first uses its thread
// storage, path lengths included, so a build folder either crashes on every run or never does.
// The watch adds nothing else to what the leak check scans: for every other such block it records
// an empty range (ASAN_OPTIONS=verbosity=2 logs "Can't guess glibc version"), so without it the
// check looks at the same memory, less the made-up range.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
