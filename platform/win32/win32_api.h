#pragma once
// <windows.h> for the Win32 back-end files. The Windows build predefines the two macros
// OpenGL's header wants (so code above the platform layer never sees this header); they are
// dropped here for windows.h to define them its own way. Its function-name macros that
// collide with names of ours (TForm::DispatchMessage, the client's FindWindow and
// SendMessage) are removed: the back-end calls the wide-character functions by their own
// names (DispatchMessageW, ...) anyway.
#undef APIENTRY
#undef WINGDIAPI
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#undef DispatchMessage
#undef FindWindow
#undef PostMessage
#undef SendMessage

#include <string>
#include <string_view>

namespace kzmv {

// UTF-8 (our strings) to UTF-16 (the wide-character API) and back; invalid sequences become
// U+FFFD.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

}  // namespace kzmv
