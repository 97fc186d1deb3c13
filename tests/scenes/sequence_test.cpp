// The scene table as the platform is told it: a visit that no key cuts short presents exactly
// what demo_visit_presents counts (the recorder's progress and cycle count rest on it), and
// names each present's kind: the fade-in, the frames, and the fade-out where there is a teardown.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "driver/demo.h"
#include "scene_fixture.h"
#include "scenes/scenes.h"
#include "tests/helpers/test_platform.h"
#include "vector/lscrlxyz.h"

namespace {

using SceneSequence = SceneTest;

TEST_F(SceneSequence, EveryVisitPresentsWhatThePlanCountsInItsKinds) {
  std::vector<const Scene*> scenes = {&scene_intro};
  for (const Scene& scene : scene_sequence) scenes.push_back(&scene);
  demo.display = xdpy_new();
  for (const Scene* scene : scenes) {
    SCOPED_TRACE(scene->name);
    test_platform_take_presents();
    demo_play(*scene);
    std::vector<PresentRun> want = {{PresentKind::fade, demo_fade_steps}, {PresentKind::frame, scene->frames}};
    if (scene->teardown) want.push_back({PresentKind::fade, demo_fade_steps});
    const std::vector<PresentRun> got = test_platform_take_presents();
    EXPECT_EQ(got, want);
    long presents = 0;
    for (const PresentRun& run : got) presents += run.count;
    EXPECT_EQ(presents, demo_visit_presents(*scene));
  }
  // The vector scene's scroller is the driver's, which the fixture does not keep.
  lscrlxyz_free(&demo.scroller);
}

}  // namespace
