/*
 * Replaces every form of the global operator new and delete with functions that count requests
 * while a TAllocationMeter lives. Each request goes through Count, which adds to shared atomic
 * totals only while the metering flag is set, raises the largest size seen, and throws
 * std::bad_alloc when one request exceeds the meter's limit. Only then does malloc or an aligned
 * allocator supply the block. The meter's constructor resets the totals and sets the limit before
 * it turns metering on; its destructor turns metering off and lifts the limit.
 */
#include "tests/support/allocation_meter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#ifdef _WIN32
#include <malloc.h>
#endif

namespace kzmv::test_support {

namespace {

// Read with relaxed order in Count; a request made while this is false is neither counted nor
// limited.
std::atomic<bool> metering{false};
std::atomic<std::size_t> limit{std::numeric_limits<std::size_t>::max()};
std::atomic<std::size_t> bytes{0};
std::atomic<std::size_t> count{0};
std::atomic<std::size_t> largest{0};

void Count(std::size_t size) {
    if (!metering.load(std::memory_order_relaxed)) return;
    bytes += size;
    ++count;
    // A lock-free maximum: a failed compare_exchange_weak reloads seen with the current value, so
    // the loop ends once largest is at least size. For example, with largest 64, size 100 stores
    // 100, and a later size 80 leaves at once.
    for (std::size_t seen = largest.load(); size > seen && !largest.compare_exchange_weak(seen, size);) {
    }
    // The size has already been added and recorded as the largest, so a refused request still
    // shows in Totals.
    if (size > limit.load(std::memory_order_relaxed)) throw std::bad_alloc();
}

}  // namespace

// metering is turned on last, so no request is counted against stale totals or the previous limit.
TAllocationMeter::TAllocationMeter(std::size_t largestAllowed) {
    bytes = 0;
    count = 0;
    largest = 0;
    limit = largestAllowed;
    metering = true;
}

TAllocationMeter::~TAllocationMeter() {
    // After this, Count returns at once, so later requests are neither counted nor refused.
    metering = false;
    limit = std::numeric_limits<std::size_t>::max();
}

TAllocationTotals TAllocationMeter::Totals() const { return {bytes.load(), count.load(), largest.load()}; }

void* Allocate(std::size_t size) {
    Count(size);
    // malloc(0) may return null, which would look like a failure, so one byte is asked for
    // instead.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    Count(size);
    const auto align = static_cast<std::size_t>(alignment);
    // The size is rounded up to a multiple of the alignment, which aligned_alloc requires. Size 10
    // with alignment 16 gives 16; size 0 gives 0, which is replaced below by one alignment unit.
    const std::size_t rounded = (size + align - 1) / align * align;
#ifdef _WIN32
    // Windows' C library has no aligned_alloc; its aligned blocks go back through _aligned_free.
    if (void* p = _aligned_malloc(rounded == 0 ? align : rounded, align)) return p;
#else
    if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded)) return p;
#endif
    throw std::bad_alloc();
}

// Every align_val_t form of delete below calls this, pairing it with AllocateAligned.
void FreeAligned(void* p) noexcept {
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
}

}  // namespace kzmv::test_support

// Every form of the global allocation functions, so that no pair mixes this allocator with
// another one (the sanitizers check that new and delete match).
using kzmv::test_support::Allocate;
using kzmv::test_support::AllocateAligned;
using kzmv::test_support::FreeAligned;

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The nothrow forms turn a refusal by the meter, or a failed allocation, into nullptr instead of
// an exception.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
    return operator new(size, alignment, tag);
}

// The unaligned forms free with std::free, the counterpart of the malloc in Allocate.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(p); }
