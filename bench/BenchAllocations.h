#pragma once
// Counts the allocations of the whole process and of each thread (malloc, calloc and realloc, which operator new and
// Qt's containers come to). Include it in one source file of a benchmark program: it replaces
// the C library's entry points, as a malloc hook would.

#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
}

inline std::atomic<uint64_t> BenchAllocationCount{0};
// Of the calling thread: a worker's allocations do not count against the step measured.
inline thread_local uint64_t BenchThreadAllocationCount = 0;

// Allocations so far in this process.
inline uint64_t BenchAllocations() {
    return BenchAllocationCount.load(std::memory_order_relaxed);
}

// Allocations so far on the calling thread.
inline uint64_t BenchThreadAllocations() {
    return BenchThreadAllocationCount;
}

extern "C" void* malloc(size_t size) noexcept {
    BenchAllocationCount.fetch_add(1, std::memory_order_relaxed);
    ++BenchThreadAllocationCount;
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size) noexcept {
    BenchAllocationCount.fetch_add(1, std::memory_order_relaxed);
    ++BenchThreadAllocationCount;
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* pointer, size_t size) noexcept {
    BenchAllocationCount.fetch_add(1, std::memory_order_relaxed);
    ++BenchThreadAllocationCount;
    return __libc_realloc(pointer, size);
}
