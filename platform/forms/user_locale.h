#pragma once
// What the window-system back-end tells of the user's locale (for user_numbers.cpp).
#include <string>

namespace kzmv {

// The decimal separator of the user's locale ("," under a German one).
std::string UserDecimalSeparator();

}  // namespace kzmv
