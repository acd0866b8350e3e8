// Drawing order: sorting orders and layers, the layer fix counted across scenes,
// the canvas camera and sprites drawn from a list.

#include "src/components/render_order.h"
#include "tests/src/components/component_scene_fixture.h"

using namespace components_testing;

namespace {

// ------------------------------------------------------------------ drawing order

TEST_F(EnablerTest, SortingOrdersAreSetAtCreationAndOnRequest) {
  Load(R"({"objects": [
    {"name": "S", "components": [{"type": "SpriteRenderer", "fields": {"sortingOrder": 3}}, {"type": "SortingOrderSetter"}]},
    {"name": "L", "components": [{"type": "SpriteRenderer", "fields": {"sortingLayerName": "Front"}},
                                 {"type": "ChangeSortingLayer", "fields": {"orderInLayer": 12}}]}]})");
  // The authored orderInLayer of 12 has already been applied when Load returns, with no explicit
  // call.
  EXPECT_EQ(Get<SpriteRenderer>("L")->sortingOrder, 12);
  EXPECT_EQ(Get<SpriteRenderer>("L")->sortingLayerName, "Front");  // only the order changes
  // Call passes the argument list to the method by name. The negative value shows that orders
  // below zero are accepted.
  ASSERT_TRUE(Get<game::ChangeSortingLayer>("L")->Call("ChangeSlayer", {-4}));
  EXPECT_EQ(Get<SpriteRenderer>("L")->sortingOrder, -4);
  // Without an explicit call, SortingOrderSetter leaves the renderer's authored 3 alone.
  EXPECT_EQ(Get<SpriteRenderer>("S")->sortingOrder, 3);
  Get<game::SortingOrderSetter>("S")->SetSortingOrder(8);
  EXPECT_EQ(Get<SpriteRenderer>("S")->sortingOrder, 8);
}

TEST_F(EnablerTest, TerribleLayerFixCountsInstancesAcrossScenesOfOneRun) {
  engine::Diagnostics errors;
  auto data = ParseJson(R"({"templates": {"Lamp": {"name": "Lamp", "components": [
      {"type": "SpriteRenderer", "fields": {"sortingOrder": 10}}, {"type": "TerribleLayerFix"}]}}})", "t.json", errors);
  LoadResources(e, *data, ".", "t.json", errors);
  for (const char* scene : {"A", "B"}) {
    const std::string text = std::string(R"({"scene": ")") + scene + R"(", "objects": [{"template": "Lamp"}, {"template": "Lamp"}, {"template": "Lamp"}]})";
    // This registers the scene under its name without creating its objects. They appear when the
    // scene is loaded.
    e.AddScene({scene, *ParseJson(text, scene, errors), scene});
  }
  ASSERT_TRUE(errors.empty()) << errors.Text();
  const auto orders = [&] {
    // A multiset ignores the order in which renderers are found but still shows duplicates, such
    // as two lamps that were given the same number.
    std::multiset<int> out;
    for (auto* r : e.FindComponents<SpriteRenderer>()) out.insert(r->sortingOrder);
    return out;
  };
  ASSERT_TRUE(e.LoadSceneNow("A"));
  // Each lamp subtracts the count of lamps before it from its authored 10: 10 - 0, 10 - 1 and 10 -
  // 2.
  EXPECT_EQ(orders(), (std::multiset<int>{10, 9, 8}));
  ASSERT_TRUE(e.LoadScene("B"));
  // LoadScene is followed by a step to carry out the change, unlike LoadSceneNow above.
  Step();
  EXPECT_EQ(e.ActiveSceneName(), "B");
  // The counter went on from 3, giving 10 - 3, 10 - 4 and 10 - 5. The lamps of scene A are gone
  // from the set.
  EXPECT_EQ(orders(), (std::multiset<int>{7, 6, 5}));
  // An instance made in code counts like those from scenes and becomes the seventh.
  e.Instantiate(*e.FindAsset<Template>("Lamp"));
  EXPECT_EQ(game::TerribleLayerFix::_counter, 7);
  // The counter is static, so constructing an engine has to reset it, or earlier runs would shift
  // the sorting orders of later ones.
  Engine next;  // a new run starts counting at 0
  EXPECT_EQ(game::TerribleLayerFix::_counter, 0);
}

TEST_F(EnablerTest, CanvasTakesTheMainCameraAndSpritesAreDrawnFromTheList) {
  // A fixed seed makes the pick repeatable. The check below still accepts either sprite, so it
  // does not depend on the random sequence.
  Random::Seed(3);
  Load(R"({"assets": [{"type": "Sprite", "name": "s1"}, {"type": "Sprite", "name": "s2"}],
    "objects": [{"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
      {"name": "UI", "components": [{"type": "Canvas"}, {"type": "FindAndUseMainCameraForCanvas"}]},
      {"name": "P", "components": [{"type": "SpriteRenderer"}, {"type": "SelectRandomSprite", "fields": {"_spritesToPickFrom": ["s1", "s2"]}}]}]})");
  EXPECT_EQ(Get<Canvas>("UI")->renderCamera.get(), Get<Camera>("Main Camera"));
  const Sprite* shown = Get<SpriteRenderer>("P")->sprite.get();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->name == "s1" || shown->name == "s2");
}

}  // namespace
