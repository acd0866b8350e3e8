// Close-ups: show and hide, the pickup flight to the corner, the hand wobble,
// and choosing a close-up's items by direction.

#include "src/player/closeups.h"

#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/presentation/ui.h"
#include "src/components/fades.h"
#include "tests/support/framework_fixture.h"

using game::Closeup;
using game::PickupAnimation;

namespace {

class Closeups : public testing_support::FrameworkFixture {
 protected:
  // pickupFields goes into the PickupAnimation's fields as raw JSON and may be empty. Without
  // background there is no BG object, hence no FadeBlackBG to find. The scene name changes inside
  // the text while the file stays Room.json.
  void Load(const std::string& pickupFields = "", bool background = true, const std::string& scene = "Room") {
    const std::string pickup = R"(, {"type": "PickupAnimation", "fields": {)" + pickupFields + "}}";
    const std::string text = std::string(R"({"scene": ")") + scene + R"(", "locals": [
        {"id": 0, "type": "int", "value": 1}, {"id": 2, "type": "int", "value": 0}],
      "objects": [)" + (background ? R"({"name": "BG", "components": [{"type": "SpriteRenderer"}, {"type": "FadeBlackBG"}]},)" : "") +
                             R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Item", "active": false, "position": [10, 20, 0], "components": [{"type": "Image", "fields": {"color": [0.5, 0.5, 0.5, 1]}},
          {"type": "HandheldSprite"}, {"type": "Closeup", "fields": {"_pickupAnimation": "Canvas/Item"}})" + pickup + R"(]},
        {"name": "Plain", "active": false, "components": [{"type": "Image"}, {"type": "Closeup", "fields": {"_blurryBackground": false}}]}]},
      {"name": "Hotspots", "components": [{"type": "CloseUpHotspots", "fields": {"TeddyOrSecret": "Teddy", "DiaryOrRunes": "Diary", "ColorBookOrLilBB": "Book"}}]},
      {"name": "Teddy", "components": [{"type": "Hotspot", "fields": {"useInteraction": "Teddy"}}, {"type": "ActionList", "fields": {"actions": [{"type": "ActionLog", "fields": {"text": "teddy"}}]}}]},
      {"name": "Diary", "components": [{"type": "Hotspot", "fields": {"useInteraction": "Diary"}}, {"type": "ActionList", "fields": {"actions": [{"type": "ActionLog", "fields": {"text": "diary"}}]}}]},
      {"name": "Book", "components": [{"type": "Hotspot", "fields": {"useInteraction": "Book"}}, {"type": "ActionList", "fields": {"actions": [{"type": "ActionLog", "fields": {"text": "book"}}]}}]}
    ]})";
    // Any message from loading fails here. The ASSERT leaves only Load(), not the calling test, so
    // item would still be null or old in what follows.
    ASSERT_EQ(LoadScenes({{"Room.json", text}}, R"("globals": [{"id": 71, "type": "int", "value": 0}])"),
              std::vector<std::string>{});
    item = engine().Find("Canvas/Item");
    // Item is authored inactive. If the path lookup yields nothing, the walk over all objects
    // finds it by name.
    if (!item) {
      engine().ForEachObject([&](engine::SceneObject& o) {
        if (o.name == "Item") item = &o;
      });
    }
  }
  Closeup* ItemCloseup() const { return item->GetComponent<Closeup>(); }
  engine::SceneObject* item = nullptr;
};

TEST_F(Closeups, PickupFliesToTheCornerAndStaysActive) {
  Load();
  Closeup* c = ItemCloseup();
  c->Show();
  auto* bg = engine().Find("BG")->GetComponent<game::FadeBlackBG>();
  EXPECT_TRUE(bg->START);
  EXPECT_TRUE(item->activeSelf());
  EXPECT_EQ(item->GetComponent<engine::Image>()->color.r, 1.f);  // opaque white, not the authored grey
  Step();
  c->Hide();
  auto* pickup = item->GetComponent<PickupAnimation>();
  EXPECT_TRUE(pickup->isAnimating());
  EXPECT_FALSE(item->GetComponent<game::HandheldSprite>()->enabled());
  // At 60 frames a second this is just under a second. Scale and fade finish before the movement
  // does, so a scale of 0 must not be taken for the end of the flight.
  Step(55);
  EXPECT_TRUE(pickup->isAnimating());  // shrunk and faded, but not yet arrived
  EXPECT_EQ(item->transform().localScale.x, 0.f);
  Step(8);
  EXPECT_FALSE(pickup->isAnimating());
  EXPECT_TRUE(item->activeSelf());
  // The comparison is exact: the flight has to finish on its target, not merely near it.
  EXPECT_EQ(item->transform().localPosition, engine::Vector3(-1566.f, -718.f, 0.f));
  EXPECT_EQ(item->GetComponent<engine::Image>()->color.a, 0.f);
  // The object stayed active after the flight, so Show() cannot lean on activation to reset it. It
  // must itself bring back the authored position, the full scale and the opaque colour.
  c->Show();
  EXPECT_EQ(item->transform().localPosition, engine::Vector3(10.f, 20.f, 0.f));
  EXPECT_EQ(item->transform().localScale.x, 1.f);
  EXPECT_EQ(item->GetComponent<engine::Image>()->color, engine::Color::White());
}

TEST_F(Closeups, HideWithoutAFlightDeactivatesAtOnce) {
  Load();
  auto* plain = engine().Find("Canvas")->transform().Find("Plain");
  // Plain has no PickupAnimation, so Hide() must deactivate it within the call, with no frame in
  // between.
  plain->object().GetComponent<Closeup>()->Show();
  plain->object().GetComponent<Closeup>()->Hide();
  EXPECT_FALSE(plain->object().activeSelf());
}

TEST_F(Closeups, NoMoveSpeedNeverArrives) {
  Load(R"("_moveSpeed": 0)");
  ItemCloseup()->Show();
  ItemCloseup()->Hide();
  // The default flight is over within 63 frames. 300 frames without an arrival show that no time
  // limit ends it.
  Step(300);
  EXPECT_TRUE(item->GetComponent<PickupAnimation>()->isAnimating());
}

TEST_F(Closeups, MissingBackgroundFadeWritesOneLine) {
  Load("", false);
  ItemCloseup()->Show();
  ItemCloseup()->Hide();
  // Show() and Hide() both run without a background here, and together they may write just this
  // line.
  EXPECT_EQ(Errors(), std::vector<std::string>{"'Canvas/Item': Closeup has no FadeBlackBG in the scene."});
}

TEST_F(Closeups, HandWobblesWithinItsPower) {
  Load();
  ItemCloseup()->Show();
  // Taken after Show(), so the wobble is measured from the shown position.
  const engine::Vector3 start = item->transform().position();
  float moved = 0.f;
  for (int i = 0; i < 60; ++i) {
    Step();
    const engine::Vector3 d = item->transform().position() - start;
    EXPECT_LE(std::abs(d.x), 0.55f);
    EXPECT_LE(std::abs(d.y), 0.55f);
    // The largest sideways shift is kept because a hand that never moved would also pass the two
    // limits above.
    moved = std::max(moved, std::abs(d.x));
  }
  EXPECT_GT(moved, 0.f);
}

TEST_F(Closeups, ItemsChosenByDirection) {
  struct Case {
    const char* scene;
    const char* axis;
    float value;
    // Global 71 matters in Fort only: there a 1 blocks the book and a 0 lets it run, while in Room
    // the book runs even with 1.
    int global71;
    const char* ran;
  };
  // Left picks Teddy, right picks Diary and down picks Book. A push of -0.1 is too weak to choose
  // anything, so its expected text is empty.
  for (const Case c : {Case{"Room", "Horizontal", -1.f, 0, "teddy"}, Case{"Room", "Horizontal", 1.f, 0, "diary"},
                       Case{"Room", "Vertical", -1.f, 1, "book"}, Case{"Fort", "Vertical", -1.f, 1, ""},
                       Case{"Fort", "Vertical", -1.f, 0, "book"}, Case{"Room", "Horizontal", -0.1f, 0, ""}}) {
    // The old runtime is destroyed before the next is made, so two never exist together. item
    // dangles from here until Load() sets it again.
    runtime.reset();
    runtime = std::make_unique<framework::Runtime>();
    Load("", true, c.scene);
    variables().SetGlobalInt(71, c.global71);
    runtime->input().Engine().DriveAxis(c.axis, c.value);
    // Cleared after loading, so that only lines written while the axis is held are searched.
    engine::Log::Clear();
    Step(30);
    // Keeps the first matching line only. The axis stays held for 30 frames, and a repeated or
    // later choice must not change the result.
    std::string ran;
    for (const auto& line : engine::Log::Entries())
      if (ran.empty() && (line.text == "teddy" || line.text == "diary" || line.text == "book")) ran = line.text;
    EXPECT_EQ(ran, c.ran) << c.scene << " " << c.axis << " " << c.value;
  }
}

}  // namespace
