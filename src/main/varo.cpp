// varo: the engine in the SDL2 host. It reads no command line.
#include "engine/frame_loop.h"
#include "platform/kit.h"

int main() {
  kit_select_host(KitHost::sdl);
  return EngineMain();
}
