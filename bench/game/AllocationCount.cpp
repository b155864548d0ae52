/*
 * Replaces the program's global new and delete, so that an allocation made through them passes
 * through one of two helpers, which add to a running count and then take memory from the C
 * library. While recording is on, the helpers also file the caller's stack in a fixed table, one
 * entry for each distinct stack. Starting a recording empties that table; stopping it sorts the
 * entries and appends them to the file named by the environment variable. Direct calls to malloc
 * bypass the count.
 */
#include "AllocationCount.h"

#include <execinfo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<uint64_t> s_Allocations{0};

// Call stacks of recorded allocations with their counts, in fixed storage: recording must not
// allocate itself.
constexpr int k_StackDepth = 16;
constexpr size_t k_MaxRecorded = 4096;
struct Site {
    std::array<void*, k_StackDepth> frames{};
    int depth = 0;
    size_t count = 0;
};
// Only the first s_Recorded entries mean anything; those beyond may be left from an earlier
// recording.
std::array<Site, k_MaxRecorded> s_Sites;
size_t s_Recorded = 0;
// Allocations whose stack was new when the table was already full; stacks already in it go on
// being counted.
size_t s_Missed = 0;
bool s_Recording = false;
// Set while this thread is inside the recorder, so that an allocation made there does not enter
// Record again. Such an allocation still adds to s_Allocations, which is raised first.
thread_local bool t_InRecorder = false;

bool SameStack(const Site& a, const Site& b) {
    return a.depth == b.depth && std::equal(a.frames.begin(), a.frames.begin() + a.depth, b.frames.begin());
}

// Counts the allocation under its call stack, grouping equal stacks as they come.
void Record() {
    if (!s_Recording || t_InRecorder) return;
    t_InRecorder = true;
    Site site;
    site.depth = backtrace(site.frames.data(), k_StackDepth);
    site.count = 1;
    // A linear search, so recording slows each allocation more as distinct stacks gather, and
    // frame times measured meanwhile include that.
    size_t g = 0;
    while (g < s_Recorded && !SameStack(s_Sites[g], site)) ++g;
    if (g < s_Recorded)
        ++s_Sites[g].count;
    else if (s_Recorded < k_MaxRecorded)
        s_Sites[s_Recorded++] = site;
    else
        ++s_Missed;
    t_InRecorder = false;
}

void* Allocate(std::size_t size) {
    s_Allocations.fetch_add(1, std::memory_order_relaxed);
    Record();
    // malloc(0) may return null, which would pass for a failure here, so an empty request takes
    // one byte.
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    s_Allocations.fetch_add(1, std::memory_order_relaxed);
    Record();
    const auto align = static_cast<std::size_t>(alignment);
    // Rounds up to a multiple of the alignment, as aligned_alloc expects: 100 bytes at 64 become
    // 163 / 64 * 64 = 128. Zero stays zero and takes one whole alignment below.
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* memory = std::aligned_alloc(align, rounded ? rounded : align)) return memory;
    throw std::bad_alloc();
}

}  // namespace

uint64_t AllocationCount::total() { return s_Allocations.load(std::memory_order_relaxed); }

void AllocationCount::StartRecording() {
    if (!std::getenv("TARNWICK_ALLOCATION_SITES")) return;
    s_Recorded = 0;
    s_Missed = 0;
    s_Recording = true;
}

void AllocationCount::StopRecording(const char* title) {
    if (!s_Recording) return;
    s_Recording = false;
    t_InRecorder = true;
    // The most frequent first.
    const size_t groups = s_Recorded;
    size_t recorded = 0;
    for (size_t g = 0; g < groups; ++g) recorded += s_Sites[g].count;
    std::sort(s_Sites.begin(), s_Sites.begin() + static_cast<std::ptrdiff_t>(groups),
              [](const Site& a, const Site& b) { return a.count > b.count; });
    if (FILE* out = std::fopen(std::getenv("TARNWICK_ALLOCATION_SITES"), "a")) {
        std::fprintf(out, "== %s: %zu allocations recorded (%zu more not), %zu call stacks\n", title, recorded,
                     s_Missed, groups);
        for (size_t g = 0; g < groups; ++g) {
            std::fprintf(out, "-- %zu x\n", s_Sites[g].count);
            // backtrace_symbols_fd writes straight to the descriptor, past the stream's buffer;
            // without the flush the stacks would land ahead of their headings.
            std::fflush(out);
            backtrace_symbols_fd(s_Sites[g].frames.data(), s_Sites[g].depth, fileno(out));
        }
        std::fclose(out);
    }
    t_InRecorder = false;
}

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // The function is noexcept, so a bad_alloc that got out would end the program; failure becomes
    // null instead.
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }

// Memory from malloc and from aligned_alloc alike goes back through free, so the delete forms
// ignore size and alignment.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
