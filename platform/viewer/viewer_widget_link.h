#pragma once
// What the viewer asks of its view, without the viewer seeing Qt.
namespace kzmv {

class TViewerWidget;

void RequestViewerWidgetRepaint(TViewerWidget& widget);
// The viewer goes away: the view stops calling it.
void DetachViewerWidget(TViewerWidget& widget);

}  // namespace kzmv
