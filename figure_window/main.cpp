// The program: one window showing the figure, driven by motor messages from other programs.
#include <cstdio>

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
    kzmv::RegisterModelFileFormats();
    kzmv::TApplication application("kzmv507");
    application.CreateForm<kzmv::TFormKZMV507>();
    application.Run();
    return 0;
}
