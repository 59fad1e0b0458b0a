// Memory given back: the heap's free pages and a thread's stack pages below
// the caller, with the caller's frame and the stack's later use unharmed.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const std::uintptr_t kPage = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));

// How many pages of [from, to) are in memory.
size_t residentPages(std::uintptr_t from, std::uintptr_t to) {
    from &= ~(kPage - 1);
    to &= ~(kPage - 1);
    if (to <= from)
        return 0;
    std::vector<unsigned char> in((to - from) / kPage);
    if (mincore(reinterpret_cast<void *>(from), to - from, in.data()) != 0)
        return SIZE_MAX;
    size_t n = 0;
    for (unsigned char c : in)
        n += c & 1;
    return n;
}

// Writes levels blocks of 16 kB down the stack, checks each still holds what
// was written on the way back, and gives the lowest address written (0 when a
// block lost its content).
__attribute__((noinline)) std::uintptr_t touchStack(int levels) {
    volatile char block[16 * 1024];
    for (size_t i = 0; i < sizeof block; ++i)
        block[i] = static_cast<char>(i + levels);
    std::uintptr_t lowest = reinterpret_cast<std::uintptr_t>(&block[0]);
    if (levels > 1)
        lowest = touchStack(levels - 1);
    for (size_t i = 0; i < sizeof block; ++i)
        if (block[i] != static_cast<char>(i + levels))
            return 0;
    return lowest;
}

// On the calling thread: a deep call's pages are given back, the caller's
// own data stays, and the stack serves as deep a call again.
void stackPagesGoAndComeBack() {
    char canary[4096];
    std::memset(canary, 0x5a, sizeof canary);
    const std::uintptr_t here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const std::uintptr_t deepest = touchStack(32);   // 512 kB below
    ASSERT_NE(deepest, 0u);
    // Well below this frame and the calls that give the pages back.
    const std::uintptr_t below = here - 64 * 1024;
    ASSERT_GT(residentPages(deepest, below), 100u);

    platform::ReturnFreedMemory();

    EXPECT_EQ(residentPages(deepest, below), 0u);
    for (char c : canary)
        ASSERT_EQ(c, 0x5a);
    EXPECT_NE(touchStack(32), 0u);
    EXPECT_GT(residentPages(deepest, below), 100u);
}

} // namespace

TEST(ReturnFreedMemory, GivesBackTheStackBelowTheCallerAndKeepsItUsable) {
    const struct {
        const char *thread;
        std::function<void(const std::function<void()> &)> run;
    } cases[] = {
        {"the main thread", [](const std::function<void()> &f) { f(); }},
        {"a thread of its own", [](const std::function<void()> &f) { std::thread(f).join(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.thread);
        c.run(stackPagesGoAndComeBack);
    }
}

// A thread about to end gives back its stack below the caller but for the few
// pages its end uses: nothing stays from 12 kB below the caller down (the C
// library keeps an ended thread's stack for the next thread with the 16 kB
// below its last frame still in memory, which would leave pages there).
TEST(ReturnFreedMemory, AnEndingThreadKeepsOnlyAFewPagesOfItsStack) {
    std::thread([] {
        const std::uintptr_t here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        const std::uintptr_t deepest = touchStack(32);
        ASSERT_NE(deepest, 0u);
        ASSERT_GT(residentPages(deepest, here - 16 * 1024), 100u);

        platform::ReturnStackOfEndingThread();

        EXPECT_EQ(residentPages(deepest, here - 12 * 1024), 0u);
        // Still usable: an ending thread may yet call deep.
        EXPECT_NE(touchStack(2), 0u);
    }).join();
}
