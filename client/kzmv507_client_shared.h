#pragma once
// What both systems' clients (kzmv507_client.cpp, win32/) share beyond the public header.
#include <cstdint>
#include <string>

namespace kzmv507 {

// The sentence for a window that had not handled `wanted` messages (only `had`) in time.
std::string NotHandledInTimeText(unsigned long window, std::uint32_t had, std::uint32_t wanted);

}  // namespace kzmv507
