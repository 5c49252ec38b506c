/*
 * Makes the viewer's Win32 child window under the host's window and embeds it in the host.
 */
#include "platform/viewer/viewer_placement.h"

#include "platform/forms/viewer_host.h"
#include "platform/forms/win32/win32_bridge.h"
#include "platform/viewer/win32/viewer_window.h"

namespace kzmv {

void PlaceViewer(TSceneViewer& viewer, TViewerHost& host) {
    EmbedInViewerHost(host, CreateViewerWindow(viewer, WindowOf(host)));
}

}  // namespace kzmv
