// The program: one window showing the figure, driven by motor messages from other programs.
#include "figure_window/form_kzmv507.h"
#include "model_files/model_formats.h"
#include "platform/forms/application.h"

int main() {
    kzmv::RegisterModelFileFormats();
    kzmv::TApplication application("kzmv507");
    application.CreateForm<kzmv::TFormKZMV507>();
    application.Run();
    return 0;
}
