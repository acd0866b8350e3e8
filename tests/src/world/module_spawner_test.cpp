// The module spawner: modules in their order at their interval, and an empty list.

#include <algorithm>
#include <string>
#include <vector>

#include "src/world/module_spawner.h"
#include "tests/src/world/street_fixture.h"

using namespace world_testing;

namespace {

// Steps the street scene through set times and compares the modules made so far, then checks that
// a spawner without modules only logs.
TEST_F(Traffic, ModulesComeInTheirOrderAtTheirInterval) {
  struct Expect {
    double at;
    std::vector<std::string> made;
  } expects[] = {{1.9, {}},
                 {2.05, {"Module1"}},
                 {3.05, {"Module1", "Module2"}},
                 {4.05, {"Module1", "Module2", "Module3"}},
                 {5.05, {"Module1", "Module1", "Module2", "Module3"}}};
  // Times count from the start and each list is cumulative: the first module comes at about 2 s,
  // then one a second, and the fourth is Module1 again.
  for (const Expect& x : expects) {
    Until(x.at);
    auto made = Named("Module");
    // "Modules" also matches the search but is not a spawned module.
    std::erase(made, "Modules");
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, x.made) << x.at;
  }
  e.ForEachObject([&](SceneObject& o) {
    if (o.name == "Module2") {
      EXPECT_EQ(o.transform().position(), Vector3(4.f, 2.f, 0.f));
    }
  });
}

TEST(ModuleSpawnerTest, AnEmptyListSaysSoAndStops) {
  Engine e;
  auto* s = e.CreateObject("Empty")->AddComponent<ModuleSpawner>();
  (void)s;
  testing_support::StepFrames(e, 3);
  EXPECT_TRUE(Log::Contains("'Empty': ModuleSpawner has no modules to spawn."));
}

}  // namespace
