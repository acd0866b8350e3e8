#include "platform/framework/pointer_clicks.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/framework_fixture.h"
#include "platform/engine/presentation/ui.h"
#include "platform/input/input_script.h"

namespace {

// A screen overlay canvas at the default 1920x1080 (one canvas unit a pixel,
// centre (0, 0)): button A right of the centre, button B left of it with a
// plain panel over its right half, and button C under a group that lets hits
// through to button D behind it.
constexpr const char* kScene = R"({"scene": "Menu", "objects": [
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "A", "position": [300, 200], "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [200, 100]}}, {"type": "Image"}, {"type": "Button"}]},
    {"name": "B", "position": [-300, 0], "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [200, 100]}}, {"type": "Image"}, {"type": "Button"}],
     "children": [{"name": "Label", "components": [
       {"type": "RectTransform", "fields": {"sizeDelta": [100, 40]}}, {"type": "Text", "fields": {"text": "B"}}]}]},
    {"name": "Panel", "position": [-250, 0], "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [100, 100]}}, {"type": "Image"}]},
    {"name": "D", "position": [0, -300], "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [100, 100]}}, {"type": "Image"}, {"type": "Button"}]},
    {"name": "Ghost", "components": [{"type": "CanvasGroup", "fields": {"blocksRaycasts": false}}], "children": [
      {"name": "C", "position": [0, -300], "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [100, 100]}}, {"type": "Image"}, {"type": "Button"}]}]}]}]})";

class PointerClicks : public testing_support::FrameworkFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(LoadScenes({{"Menu.json", kScene}}), std::vector<std::string>{});
    for (const char* name : {"A", "B", "C", "D"}) {
      engine::SceneObject* o = engine().Find(std::string(name) == "C" ? "Canvas/Ghost/C" : "Canvas/" + std::string(name));
      ASSERT_NE(o, nullptr) << name;
      o->GetComponent<engine::Button>()->onClick.AddListener([this, name] { clicked += name; });
    }
  }
  void Play(const std::string& script) {
    input::InputScript parsed;
    engine::Diagnostics problems;
    ASSERT_TRUE(input::InputScript::Parse(script, "clicks.input", parsed, problems)) << problems.Text();
    runtime->SetScript(std::move(parsed));
  }
  std::string clicked;
};

TEST_F(PointerClicks, TheFrontmostButtonUnderThePointIsClicked) {
  // Screen pixels from the bottom left: the canvas centre is (960, 540).
  struct Case {
    float x, y;
    const char* clicks;
  };
  const std::vector<Case> cases = {
      {1260.f, 740.f, "A"},   // inside A
      {1161.f, 691.f, "A"},   // just inside A's lower left corner
      {1159.f, 740.f, ""},    // just left of A
      {580.f, 540.f, "B"},    // inside B
      {640.f, 540.f, "B"},    // on B's label, a child of B: it clicks B
      {710.f, 540.f, ""},     // the panel over B's right half takes the press
      {960.f, 240.f, "D"},    // C lets hits through to D behind it
      {100.f, 100.f, ""},     // nothing there
  };
  for (const Case& c : cases) {
    clicked.clear();
    EXPECT_EQ(framework::ClickAt(engine(), {c.x, c.y}), *c.clicks != '\0') << c.x << "," << c.y;
    EXPECT_EQ(clicked, c.clicks) << c.x << "," << c.y;
  }
}

TEST_F(PointerClicks, APressAndAReleaseOverTheSameButtonClickIt) {
  Play("0.1 mouse-move 1260 740\n"
       "0.2 mouse 0 0.3\n"          // pressed and let go over A: one click, on the release
       "1.0 mouse 0 0.5\n"          // pressed on A ...
       "1.2 mouse-move 580 540\n"   // ... slid off to B and let go there: nothing
       "2.0 touch Began 960 240\n"  // a finger on D, lifted on D
       "2.2 touch Ended 960 240\n"
       "3.0 touch Began 960 240\n"  // on D, lifted over A: nothing
       "3.1 touch Moved 1260 740\n"
       "3.2 touch Ended 1260 740\n");
  Step(21);  // 0.35 s: A is held, not yet clicked
  EXPECT_EQ(clicked, "");
  EXPECT_EQ(engine().Find("EventSystem")->GetComponent<engine::EventSystem>()->selected(), engine().Find("Canvas/A"))
      << "the press selects the button";
  Step(240);
  EXPECT_EQ(clicked, "AD");
}

TEST_F(PointerClicks, ButtonsRefuseClicksWhileTheEventSystemIsOff) {
  engine().Find("EventSystem")->GetComponent<engine::EventSystem>()->SetEnabled(false);
  EXPECT_FALSE(framework::ClickAt(engine(), {1260.f, 740.f}));
  EXPECT_EQ(clicked, "");
}

}  // namespace
