// The checked build's leak check at exit, in a program that has loaded a module with thread-local
// variables (as the game loads its GL driver), wherever that module's per-thread block lies.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakChecked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLeakChecked = true;
#else
constexpr bool kLeakChecked = false;
#endif
#else
constexpr bool kLeakChecked = false;
#endif

constexpr std::uintptr_t kPage = 4096;
// Blocks of the size of the module's per-thread block (three pointers), kept to the end so that
// none of them is a leak.
void* padding[8192];
void* volatile lost = nullptr;

// A block nothing points at any more: the leak check must still see it.
[[gnu::noinline]] void loseABlock() {
    lost = std::malloc(77);
    lost = nullptr;
}

// Loads the module, lays small blocks until the next one the allocator hands out starts 16 bytes
// into a page (blocks of this size come 48 bytes apart in the checked build), has the module's
// per-thread block made there, and ends the program as the game ends, having lost a block if asked.
[[noreturn]] void endWithTheModuleBlockSixteenBytesIntoAPage(bool leak) {
    void* module = dlopen(QUARRO_THREAD_SLOTS_MODULE, RTLD_NOW);
    if (!module) {
        std::fprintf(stderr, "cannot load %s: %s\n", QUARRO_THREAD_SLOTS_MODULE, dlerror());
        std::_Exit(3);
    }
    auto slots = reinterpret_cast<void* (*)()>(dlsym(module, "quarroThreadSlots"));
    if (!slots) {
        std::fprintf(stderr, "%s has no quarroThreadSlots\n", QUARRO_THREAD_SLOTS_MODULE);
        std::_Exit(3);
    }
    for (void*& block : padding) {
        block = std::malloc(3 * sizeof(void*));
        if (reinterpret_cast<std::uintptr_t>(block) % kPage == kPage - 32) break;
    }
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(slots()) % kPage;
    if (at != 16) {
        std::fprintf(stderr, "the module's block starts %zu bytes into its page, not 16\n", static_cast<size_t>(at));
        std::_Exit(4);
    }
    if (leak) loseABlock();
    std::exit(0);
}

// A block 16 bytes into a page is where the sanitizer runtime's guess at its bounds reads the
// allocator's header as a range. The leak check at exit must neither scan that nor stop looking:
// a clean run ends with 0, a lost block is still reported.
TEST(ThreadStorage, TheLeakCheckAtExitWorksWithAModuleBlockSixteenBytesIntoAPage) {
    if (!kLeakChecked) GTEST_SKIP() << "only the checked build looks for leaks at exit";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(endWithTheModuleBlockSixteenBytesIntoAPage(false), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(endWithTheModuleBlockSixteenBytesIntoAPage(true), ::testing::ExitedWithCode(1),
                "LeakSanitizer: detected memory leaks(.|\n)*77 byte");
}

} // namespace
