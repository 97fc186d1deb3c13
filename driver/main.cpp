// krom7316: the start-up, the intro once, then the eight scenes in their order until ESC (or
// closing the window), handled inside the frame loop, or until the platform asks to stop (the
// recorder at its limits). The same entry serves every program: the platform linked with it
// (the X11 window, the page, the recorder) makes the program.
#include <iterator>

#include "driver/demo.h"
#include "platform/platform.h"
#include "scenes/scenes.h"

namespace {

PlatformScene describe(const Scene& scene) { return {scene.name, scene.frames, demo_visit_presents(scene)}; }

}  // namespace

int main(int argc, char** argv) {
  PlatformScene cycle[std::size(scene_sequence)];
  for (std::size_t i = 0; i < std::size(scene_sequence); ++i) cycle[i] = describe(scene_sequence[i]);
  const PlatformShow show = {demo_startup_presents, describe(scene_intro), cycle, int32_t(std::size(cycle))};
  platform_init(argc, argv, &show);
  if (platform_should_stop()) return platform_finish(0);
  demo_start();
  demo_play(scene_intro);
  while (!platform_should_stop()) {
    for (const Scene& scene : scene_sequence) {
      if (platform_should_stop()) break;
      demo_play(scene);
    }
  }
  return platform_finish(0);
}
