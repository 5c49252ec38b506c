# The one place that chooses the system below the platform layer. Everything above it is the
# same code on both; below it, each layer keeps its back-ends in folders named here, and adds
# the one these variables name (add_subdirectory(${KZMV_BACKEND}) and the like):
#
#   KZMV_BACKEND        window system: qt (Qt 6 over X11) or win32 (the Windows API)
#                       platform/forms/<>: the forms layer's controls, forms and timer
#                       platform/viewer/<>: target viewer_window, the 3D view in a form
#                       platform/pictures/<>: target picture_codecs, RegisterPictureCodecs()
#   KZMV_OS             operating system: linux or win32
#                       platform/<>: the executable's folder (and the Windows API's basics)
#                       tools/kzmv507-motor/<>: waiting that Ctrl-C ends
#   KZMV_GL_BINDING     OpenGL entry points beyond 1.1: glx or wgl (platform/scene/<>)
#   KZMV_CLIENT         how a controlling program reaches the window: x11 or win32 (client/<>)
#   KZMV_OFFSCREEN_VIEW drawing without any window system: egl, or none (platform/viewer/<>)
#   KZMV_PROGRAMS       the programs built (tools/<program>/)
#
# README's "Adding a back-end" says what a new one needs.
if(WIN32)
  set(KZMV_BACKEND win32)
  set(KZMV_OS win32)
  set(KZMV_GL_BINDING wgl)
  set(KZMV_CLIENT win32)
  set(KZMV_OFFSCREEN_VIEW "")
  # The renderer draws through EGL, the panel and the bridge are Linux programs, and the figure
  # data generator runs on the build machine only.
  set(KZMV_PROGRAMS kzmv507 kzmv507-motor kzmv507-motion kzmv507-bridge smdinfo)
else()
  set(KZMV_BACKEND qt)
  set(KZMV_OS linux)
  set(KZMV_GL_BINDING glx)
  set(KZMV_CLIENT x11)
  set(KZMV_OFFSCREEN_VIEW egl)
  set(KZMV_PROGRAMS kzmv507 kzmv507-motor kzmv507-motion kzmv507-bridge kzmv507-render kzmv507-panel smdinfo
      figure_generator)
endif()
