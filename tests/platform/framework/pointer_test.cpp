// The pointer in world space, and world objects worked by it like buttons.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/presentation/camera.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/pointer.h"
#include "tests/support/framework_fixture.h"

namespace {

// A camera looking at (2, 1) with half a height of 5 units: on the 1920 by
// 1080 screen a world unit is 108 pixels and the centre is (960, 540).
const char* kScene = R"({"scene": "Main", "objects": [
  {"name": "Cam", "position": [2, 1, -10], "components": [
    {"type": "Camera", "fields": {"orthographicSize": 5}}, {"type": "PointerRaycaster2D"}]},
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "A", "position": [2, 1, 0], "components": [{"type": "BoxCollider2D", "fields": {"size": [1, 1]}},
    {"type": "Button", "fields": {"onClick": [{"object": "Lists/A", "component": "Cutscene", "operation": "Run"}]}}]},
  {"name": "B", "position": [4, 1, 0], "components": [{"type": "BoxCollider2D", "fields": {"size": [1, 1]}},
    {"type": "Button", "fields": {"onClick": [{"object": "Lists/B", "component": "Cutscene", "operation": "Run"}]}}]},
  {"name": "Wall", "position": [2, 3, 0], "components": [{"type": "BoxCollider2D", "fields": {"size": [1, 1]}}]},
  {"name": "Panel", "components": [{"type": "Canvas"}], "children": [
    {"name": "C", "position": [0, 1, 0], "components": [{"type": "BoxCollider2D", "fields": {"size": [1, 1]}},
      {"type": "Button", "fields": {"onClick": [{"object": "Lists/A", "component": "Cutscene", "operation": "Run"}]}}]}]},
  {"name": "Lists", "children": [
    {"name": "A", "components": [{"type": "Cutscene", "fields": {"actions": [{"type": "ActionLog", "fields": {"text": "A"}}]}}]},
    {"name": "B", "components": [{"type": "Cutscene", "fields": {"actions": [{"type": "ActionLog", "fields": {"text": "B"}}]}}]}]}
]})";

// Loads the scene above and plays input scripts against it. The buttons run cutscenes that log "A"
// or "B", so the log tells which one was clicked. The fixture shares its name with the class under
// test, which is why the tests write framework::Pointer in full.
class Pointer : public testing_support::FrameworkFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadScenes({{"Main.json", kScene}}).empty()); }
  // Parses the script and runs it for 60 steps, one second, which is longer than the scripts here
  // last. A failed ASSERT in here leaves this helper but not the test that called it.
  void Play(const std::string& text) {
    input::InputScript script;
    engine::Diagnostics problems;
    ASSERT_TRUE(input::InputScript::Parse(text, "p.input", script, problems)) << problems.Text();
    runtime->SetScript(std::move(script));
    Step(60);
  }
  const engine::Camera& camera() { return *engine().Find("Cam")->GetComponent<engine::Camera>(); }
  // Gives "" both when there is no current event system and when nothing is selected.
  std::string Selected() {
    const engine::EventSystem* events = engine::EventSystem::current();
    return events && events->selected() ? events->selected()->name : "";
  }
  static int Count(const std::string& text) { return int(FramesOf(text).size()); }
};

TEST_F(Pointer, ScreenPointsBecomeWorldPointsAndTheObjectUnderThem) {
  struct Case {
    engine::Vector2 screen;
    engine::Vector3 world;
    const char* under;  // "" for none
  };
  // 216 pixels are 2 units, so the second point is B's centre at x 4. B ends at 4.5, and 275
  // pixels lead to about 4.546, just outside. Screen y counts upwards from the bottom: 216 pixels
  // above the centre is the wall at y 3.
  const Case cases[] = {
      {{960, 540}, {2, 1, 0}, "A"},
      {{960 + 216, 540}, {4, 1, 0}, "B"},
      {{960 + 275, 540}, {2 + 275 / 108.f, 1, 0}, ""},  // just past B's edge
      {{960, 540 + 216}, {2, 3, 0}, "Wall"},
      {{0, 0}, {2 - 960 / 108.f, 1 - 5, 0}, ""},
  };
  for (const Case& c : cases) {
    const engine::Vector3 w = framework::Pointer::ScreenToWorld(camera(), c.screen);
    EXPECT_NEAR(w.x, c.world.x, 1e-4) << c.screen.x;
    EXPECT_NEAR(w.y, c.world.y, 1e-4) << c.screen.y;
    EXPECT_NEAR(w.z, 0.f, 1e-4);
    const engine::SceneObject* o = framework::Pointer::ObjectUnder(camera(), c.screen);
    EXPECT_EQ(o ? o->name : std::string(), c.under) << c.screen.x << "," << c.screen.y;
  }
  // The last argument is the z of the plane the point lands on; without it that is 0.
  const engine::Vector3 behind = framework::Pointer::ScreenToWorld(camera(), {960, 540}, 5.f);
  EXPECT_NEAR(behind.z, 5.f, 1e-4);
}

// A click needs the press and the release on the same object, while the selection is made by the
// press alone. That is why the drag from A to B clicks neither but leaves A selected.
TEST_F(Pointer, APressAndReleaseOnTheSameObjectClicksIt) {
  struct Case {
    const char* name;
    const char* script;
    int a, b;
    const char* selected;
  };
  // A third number after mouse is how long the button is held: "0.1 mouse 0 0.3" lets go at 0.4,
  // after the move to B at 0.2. The button on the canvas runs A's cutscene, so a click on it by
  // the pointer would show up in a.
  const Case cases[] = {
      {"mouse on A", "0.1 mouse-move 960 540\n0.1 mouse 0\n", 1, 0, "A"},
      {"touch on B", "0.1 touch Began 1176 540\n0.2 touch Ended 1176 540\n", 0, 1, "B"},
      {"held, then released on A", "0.1 mouse-move 960 540\n0.1 mouse 0 0.3\n", 1, 0, "A"},
      // Pressed on A, dragged to B and released there: neither is clicked.
      {"dragged from A to B", "0.1 mouse-move 960 540\n0.1 mouse 0 0.3\n0.2 mouse-move 1176 540\n", 0, 0, "A"},
      {"a touch slid off A", "0.1 touch Began 960 540\n0.2 touch Moved 1500 540\n0.3 touch Ended 1500 540\n", 0, 0, "A"},
      // An object without a button or hotspot takes no press and no selection.
      {"on the wall", "0.1 mouse-move 960 756\n0.1 mouse 0\n", 0, 0, ""},
      {"on nothing", "0.1 mouse-move 10 10\n0.1 mouse 0\n", 0, 0, ""},
      // A button under a canvas is the interface's: the event system clicks it, not the pointer.
      {"on a canvas's button", "0.1 mouse-move 744 540\n0.1 mouse 0\n", 0, 0, ""},
      {"twice on B", "0.1 mouse-move 1176 540\n0.1 mouse 0\n0.3 mouse 0\n", 0, 2, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new runtime for each case, so that clicks and the selection of the one before do not
    // count.
    runtime.reset();
    runtime = std::make_unique<framework::Runtime>();
    ASSERT_TRUE(LoadScenes({{"Main.json", kScene}}).empty());
    Play(c.script);
    EXPECT_EQ(Count("A"), c.a);
    EXPECT_EQ(Count("B"), c.b);
    EXPECT_EQ(Selected(), c.selected);
  }
}

TEST_F(Pointer, ARaycasterWithoutACameraDoesNothing) {
  // SetUp has already loaded the scene with a camera, so this test starts over with one that has
  // none.
  runtime.reset();
  runtime = std::make_unique<framework::Runtime>();
  ASSERT_TRUE(LoadScenes({{"Main.json", R"({"scene": "Main", "objects": [
    {"name": "NoCam", "components": [{"type": "PointerRaycaster2D"}]},
    {"name": "EventSystem", "components": [{"type": "EventSystem"}]}]})"}})
                  .empty());
  // The press gives the raycaster something to handle; it must get through this without logging an
  // error.
  Play("0.1 mouse-move 960 540\n0.1 mouse 0\n");
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
