// Moving an object among its siblings.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/core/scene_object.h"
#include "tests/support/test_scene.h"

namespace {

// The index counts places after the child has been taken out: moving A to 2 leaves BCD and inserts
// before D, giving BCAD. Out-of-range values go to the ends, so -3 acts as 0 and 99 as the last
// place.
TEST(SiblingIndex, MovesAChildToItsPlaceClampedToTheFirstAndLast) {
  const struct {
    const char* name;
    int index;
    const char* order;
  } cases[] = {{"A", 2, "BCAD"}, {"D", 0, "DABC"}, {"B", -3, "BACD"}, {"A", 99, "BCDA"}, {"C", 2, "ABCD"}};
  for (const auto& c : cases) {
    // A new engine per case, since each move changes the order the next case would start from.
    engine::Engine e;
    ASSERT_TRUE(testing_support::LoadScene(e, R"({"objects": [{"name": "P", "children": [
      {"name": "A"}, {"name": "B"}, {"name": "C"}, {"name": "D"}]}, {"name": "Root1"}, {"name": "Root2"}]})")
                    .empty());
    e.Find(std::string("P/") + c.name)->transform().SetSiblingIndex(c.index);
    std::string order;
    for (const engine::SceneObject* child : e.Find("P")->children()) order += child->name;
    EXPECT_EQ(order, c.order) << c.name << " to " << c.index;
    // Each name is one letter, so its position in the joined text is also its sibling index.
    EXPECT_EQ(e.Find(std::string("P/") + c.name)->transform().GetSiblingIndex(), int(order.find(c.name)));
    e.Find("Root2")->transform().SetSiblingIndex(0);  // a root keeps its place
    EXPECT_EQ(e.Find("Root2")->transform().GetSiblingIndex(), 2);
  }
}

}  // namespace
