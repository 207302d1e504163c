#pragma once
// What the window asks of the desktop beyond SDL (Xlib's names stay in its own file).

struct SDL_Window;

namespace rt::window {

/// True on an X display with no window manager running (a bare X server, a kiosk): nobody
/// acts on a fullscreen request there, while SDL already reports the new size.
bool NoWindowManager(SDL_Window* window);

}  // namespace rt::window
