/*
 * Places a viewer in a host: makes its view widget and embeds it together with the native window
 * that receives input.
 */
#include "platform/viewer/viewer_placement.h"

#include "platform/forms/qt/qt_bridge.h"
#include "platform/forms/viewer_host.h"
#include "platform/viewer/qt/viewer_window.h"

namespace kzmv {

void PlaceViewer(TSceneViewer& viewer, TViewerHost& host) {
    QWidget* view = CreateViewerWidget(viewer);
    EmbedInViewerHost(host, view, &ViewerWindowOf(*view));
}

}  // namespace kzmv
