// The yardstick of the idle-frame benchmark (window_frames.sh): the figure window itself, started
// as the program starts it, with every object of its scene hidden, so that the frames it draws at
// its usual pace show the clear colour only. What a frame of the figure costs beyond this is the
// figure's own drawing. (A view without a camera would draw only the clear colour too, but it
// follows no scene and so repaints only when asked.)
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "figure_window/form_kzmv507.h"
#include "model_files/model_formats.h"
#include "platform/forms/application.h"

int main() {
    if (const std::string problem = kzmv::TApplication::WindowSystemProblem(); !problem.empty()) {
        std::fprintf(stderr, "kzmv507-clear-only: needs an X display (%s)\n", problem.c_str());
        return 1;
    }
#if defined(__GLIBC__)
    // The program's own memory settings, so that only the drawing differs.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
#endif
    kzmv::RegisterModelFileFormats();
    kzmv::TApplication application("kzmv507");
    kzmv::TFormKZMV507& form = application.CreateForm<kzmv::TFormKZMV507>();
    kzmv::TSceneObject& objects = form.Scene1->Objects();
    for (int i = 0; i < objects.Count(); ++i) objects.Child(i).Visible = false;
    application.Run();
    return 0;
}
