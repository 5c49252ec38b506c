#pragma once
// What a test program allocates through operator new, for tests of bounded memory. Linking
// allocation_meter.cpp replaces the global allocation functions of the whole test program:
// while a meter lives, every request is counted, and a single request above its limit fails
// with std::bad_alloc, so that a reader which trusts a huge count ends the test with an error
// instead of taking the machine's memory.
#include <cstddef>
#include <limits>

namespace kzmv::test_support {

struct TAllocationTotals {
    std::size_t Bytes = 0;    // sum of all requests
    std::size_t Count = 0;    // number of requests
    std::size_t Largest = 0;  // the largest single request, refused ones included
};

// One meter at a time; meters do not nest.
class TAllocationMeter {
public:
    explicit TAllocationMeter(std::size_t largestAllowed = std::numeric_limits<std::size_t>::max());
    ~TAllocationMeter();
    TAllocationMeter(const TAllocationMeter&) = delete;
    TAllocationMeter& operator=(const TAllocationMeter&) = delete;

    TAllocationTotals Totals() const;
};

}  // namespace kzmv::test_support
