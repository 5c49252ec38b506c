#include "platform/viewer/viewer_placement.h"

#include <QOpenGLWidget>

#include "platform/forms/qt/qt_bridge.h"
#include "platform/forms/viewer_host.h"
#include "platform/viewer/qt/viewer_widget.h"

namespace kzmv {

void PlaceViewer(TSceneViewer& viewer, TViewerHost& host) { EmbedInViewerHost(host, CreateViewerWidget(viewer)); }

}  // namespace kzmv
