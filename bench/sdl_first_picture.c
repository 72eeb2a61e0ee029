/* The least an SDL program does to put a picture on screen: open a window
   the size the program opens on this display, fill it, present once, then
   wait for the window to close. The yardstick for the program's start-up,
   so it draws as the program does: the same hints, and on X11 the software
   renderer without a framebuffer through OpenGL (see window.cpp). */
#include <SDL.h>

int main(int argc, char** argv) {
  const int width = argc > 2 ? SDL_atoi(argv[1]) : 1280;
  const int height = argc > 2 ? SDL_atoi(argv[2]) : 960;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    SDL_Log("%s", SDL_GetError());
    return 1;
  }
  Uint32 renderer_flags = 0;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && SDL_strcmp(driver, "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_flags = SDL_RENDERER_SOFTWARE;
  }
  SDL_Window* window =
      SDL_CreateWindow("SDL first picture", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                       height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, renderer_flags) : NULL;
  if (!renderer) {
    SDL_Log("%s", SDL_GetError());
    return 1;
  }
  SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  SDL_Event event;
  while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
  }
  SDL_Quit();
  return 0;
}
