#pragma once

#include <cstdint>

// Counts the heap allocations of this benchmark program: global operator new is replaced here
// (and only here), so a frame that allocates shows it as a counter.
//
// To find where they come from, set TARNWICK_ALLOCATION_SITES to a file name: the call stacks
// of the allocations made between StartRecording and StopRecording (a few thousand distinct ones)
// are written there, grouped and most frequent first, as raw addresses for addr2line.
class AllocationCount {
public:
    static uint64_t total();

    // Records the allocations' call stacks from now on, when the variable above is set.
    static void StartRecording();
    // Stops recording and writes what was recorded, under `title`.
    static void StopRecording(const char* title);
};
