/*
 * Tells whether an X11 desktop runs without a window manager, by looking for the property that one
 * sets on the root window.
 */
#include "WindowManager.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if SPLITSTRIDE_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace rt::window {

bool NoWindowManager(SDL_Window* window) {
#if SPLITSTRIDE_HAVE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // Other video systems, and a failed query, count as having a window manager.
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  // A window manager that follows the desktop conventions names its window on the root.
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  int rc = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                              &count, &after, &data);
  // A missing property still returns Success, with a count of zero, so the return code alone would
  // not do.
  bool found = rc == Success && count == 1 && data != nullptr;
  if (data != nullptr) XFree(data);
  return !found;
#else
  (void)window;
  return false;
#endif
}

}  // namespace rt::window
