/* The least an SDL program does to put a picture on screen: open a window
   the size the program opens on this display, fill it, present once, then
   wait for the window to close. The yardstick for the program's start-up. */
#include <SDL.h>

int main(int argc, char** argv) {
  const int width = argc > 2 ? SDL_atoi(argv[1]) : 1280;
  const int height = argc > 2 ? SDL_atoi(argv[2]) : 960;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    SDL_Log("%s", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("SDL first picture", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, width, height, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : NULL;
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
