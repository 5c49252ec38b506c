#include "core/exceptions.h"

namespace kzmv {

void ThrowListIndexError(long long index) {
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace kzmv
