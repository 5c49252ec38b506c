// The program: one window showing the figure, driven by motor messages from other programs.
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "figure_window/form_kzmv507.h"
#include "model_files/model_formats.h"
#include "platform/forms/application.h"

int main() {
    // Without an X display there is no window to show, and the window system would abort the
    // process; say so in one line instead.
    if (const std::string problem = kzmv::TApplication::WindowSystemProblem(); !problem.empty()) {
        std::fprintf(stderr, "kzmv507: needs an X display (%s); for pictures without one use kzmv507-render\n",
                     problem.c_str());
        return 1;
    }
#if defined(__GLIBC__)
    // Mesa's software renderer takes a fresh 512 KB vertex buffer for every frame and frees it
    // again; with the C library's defaults each one is a new memory mapping, 130 page faults a
    // frame. Blocks of up to 4 MB come from the heap instead, and its freed top stays ours.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
#endif
    kzmv::RegisterModelFileFormats();
    kzmv::TApplication application("kzmv507");
    application.CreateForm<kzmv::TFormKZMV507>();
    application.Run();
    return 0;
}
