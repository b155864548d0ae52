#pragma once

#include <cstdint>

// Counts the heap allocations of this benchmark program: global operator new is replaced here
// (and only here), so a frame that allocates shows it as a counter.
class AllocationCount {
public:
    static uint64_t total();
};
