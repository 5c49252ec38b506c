#include "core/exceptions.h"

namespace kzmv {

void ThrowListIndexError(long long index) {
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

std::string EAssertionFailed::WhereText() const {
    // Built with the source root mapped away (-fmacro-prefix-map), the path is the repository's.
    return std::string(where_.File) + ":" + std::to_string(where_.Line) + ", in " + where_.Function;
}

std::string ErrorText(const Exception& error) {
    const auto* assertion = dynamic_cast<const EAssertionFailed*>(&error);
    return assertion == nullptr ? error.Message() : error.Message() + " (at " + assertion->WhereText() + ")";
}

}  // namespace kzmv
