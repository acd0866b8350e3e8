/*
 * Plays the vase puzzle through scripted touches on a scene whose canvas units equal screen
 * pixels, so one pair of numbers serves as authored position, touch point and expected result.
 * Each test starts from a fresh runtime made by Open, sends touch lines with Touch or Drag, and
 * reads back positions, colliders, sounds and the open and complete flags. A finger stays down
 * from one Touch call to the next until an "Ended" line, which lets a test look at the puzzle in
 * the middle of a drag.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/audio/audio.h"
#include "platform/engine/physics/physics2d.h"
#include "platform/framework/game_state.h"
#include "platform/framework/variables.h"
#include "platform/engine/presentation/image_filters.h"
#include "src/effects/filter_switches.h"
#include "src/minigames/vase/vase_puzzle.h"
#include "tests/support/framework_fixture.h"

using game::VasePuzzle;
using game::VasePuzzlePart;

namespace {

// The panel maps one canvas unit to one screen pixel: it is scaled to 10/1080
// of a world unit (the camera shows 10 units of height on 1080 pixels) and
// placed so that its (0, 0) is the screen's bottom left corner, a world unit
// in front of the camera (within the puzzle's 1.2-unit ray).
constexpr double kScale = 10.0 / 1080.0;

// Describes slots and shards alike, and also bare drop points, which have an empty name and id 0
// because only their x and y are used.
struct Spot {
  const char* name;
  int id;
  int x, y;  // pixels
};
// A shard belongs to the slot with the same id. The tests index these arrays, so entry 2 of both
// is the flower, with id 9. Slots and shards lie far enough apart that their 100-pixel boxes do
// not overlap; slot 1, for instance, covers x 710 to 810 and y 650 to 750.
const Spot kSlots[] = {{"Collider 1", 1, 760, 700}, {"Collider 2", 2, 960, 700}, {"Collider 9", 9, 960, 880}};
const Spot kShards[] = {{"VasePart 1", 1, 600, 250}, {"VasePart 2", 2, 900, 250}, {"VasePart 9", 9, 1500, 250}};
// Has the flower's id, so it is a second place where shard 9 fits.
const Spot kFlowerTarget = {"FlowerTarget", 9, 1500, 880};

// The text in more follows the last component directly, so it must be empty or begin with a comma.
std::string Object(const Spot& s, const char* tag, double z, const std::string& more, bool active = true) {
  return std::string(R"({"name": ")") + s.name + R"(", "tag": ")" + tag + R"(", "active": )" + (active ? "true" : "false") +
         R"(, "position": [)" + std::to_string(s.x) + ", " + std::to_string(s.y) + ", " + std::to_string(z) +
         R"(], "components": [{"type": "RectTransform"}, {"type": "BoxCollider2D", "fields": {"size": [100, 100]}},
           {"type": "IntID", "fields": {"_id": )" + std::to_string(s.id) + "}}" + more + "]}";
}

// The clip lasts 0.3 s and a Drag steps 11 frames, about 0.18 s, so a sound started by a drag is
// still playing when the test looks.
std::string SoundObject(const char* name) {
  return std::string(R"({"name": ")") + name + R"(", "components": [{"type": "AudioSource", "fields": {"clip": "Clink"}}, {"type": "Sound"}]})";
}

std::string VaseScene(const std::string& puzzleFields, bool blur) {
  std::string children;
  for (const Spot& s : kSlots) children += Object(s, "VaseCollider", 0, "") + ",";
  children += Object(kFlowerTarget, "VaseCollider", 0, "", false) + ",";
  // Children are numbered in the order they are written: slots 0 to 2, the flower target 3, shards
  // 4 to 6, then Target 7 and Hand 8. The layer starts at 4 so that each shard's value equals its
  // own sibling index. Adding a child before the shards means changing this number too.
  int layer = 4;
  // A local z of -5 puts the shards at about -9.046 in the world, against -9 for the slots. They
  // are nearer the camera at -10, so a ray from it reaches a shard before the slot behind it.
  for (const Spot& s : kShards)
    children += Object(s, "VasePart", -5, R"(, {"type": "VasePuzzlePart", "fields": {"_attachedSortingLayer": )" +
                                            std::to_string(layer++) + "}}") + ",";
  children += R"({"name": "Target", "components": [{"type": "RectTransform"}]},
    {"name": "Hand", "components": [{"type": "RectTransform"}, {"type": "VasePuzzleHand", "fields": {"_targetGO": "Panel/Puzzle/Target"}}]})";
  // The text keeps six decimals, 0.009259, which shifts a point by about 0.05 pixel across the
  // 1920-pixel width.
  const std::string s = std::to_string(kScale);
  // The order of the locals matters, not just their ids, because the flags are read by position in
  // this list.
  return R"({"scene": "Vase",
    "locals": [{"id": 0, "type": "bool"}, {"id": 1, "label": "vase open", "type": "bool"}, {"id": 2, "label": "vase complete", "type": "bool"}],
    "assets": [{"type": "AudioClip", "name": "Clink", "fields": {"length": 0.3}}],
    "objects": [
      {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera", "fields": {"orthographicSize": 5}})" +
         std::string(blur ? R"(, {"type": "MovieBlurFilter"}, {"type": "BlurBackground"})" : "") + R"(]},
      {"name": "Sounds", "children": [)" + SoundObject("Pick") + "," + SoundObject("Place") + R"(]},
      {"name": "Panel", "position": [)" + std::to_string(-960 * kScale) + ", " + std::to_string(-540 * kScale) +
         R"(, -9], "scale": [)" + s + ", " + s + ", " + s + R"(], "children": [
        {"name": "Puzzle", "components": [{"type": "Canvas"}, {"type": "VasePuzzle", "fields": {)" + puzzleFields + R"(}}],
         "children": [)" + children + "]}]}]}";
}

// Kept apart from the scene so that a test can open the puzzle with some of these fields left out.
const char* kFields = R"("_flowerCollider": "Panel/Puzzle/FlowerTarget", "_targetGO": "Panel/Puzzle/Target",
  "_pickupSounds": ["Sounds/Pick"], "_placeSounds": ["Sounds/Place"])";

class Vase : public testing_support::FrameworkFixture {
 protected:
  void SetUp() override { Open(kFields); }
  // Starts over with a new runtime, so pointers into the previous scene must not be used
  // afterwards. The old runtime is destroyed first because a plain assignment would build the new
  // one while the old still lives, and things like Events::Current() and Camera::main() are
  // reached without naming a runtime.
  void Open(const std::string& fields, bool blur = true) {
    runtime.reset();
    runtime = std::make_unique<framework::Runtime>();
    ASSERT_EQ(LoadScenes({{"Vase.json", VaseScene(fields, blur)}}, R"("globals": [{"id": 88, "label": "blur off", "type": "bool"}])"),
              std::vector<std::string>{});
    Step();
  }
  game::BlurBackground* Blur() { return engine().Find("Main Camera")->GetComponent<game::BlurBackground>(); }
  float BlurRadius() { return engine().Find("Main Camera")->GetComponent<engine::MovieBlurFilter>()->radius; }
  // Plays touch lines ("Began 600 250", ...), one a frame, then a few frames more.
  void Touch(const std::vector<std::string>& lines) {
    std::string text;
    // Script times are absolute, so they are counted from the runtime's present clock: the first
    // line comes one frame from now and the others two frames apart. The step count below covers
    // them with three frames to spare; four lines give 4 * 2 + 3 = 11.
    double t = runtime->engine().realTime() + 1.0 / 60.0;
    for (const std::string& l : lines) text += std::to_string(t) + " touch " + l + "\n", t += 2.0 / 60.0;
    input::InputScript script;
    engine::Diagnostics problems;
    ASSERT_TRUE(input::InputScript::Parse(text, "t.input", script, problems)) << problems.Text();
    runtime->SetScript(std::move(script));
    Step(int(lines.size()) * 2 + 3);
  }
  // A drag of the first finger from one pixel to another.
  void Drag(int x0, int y0, int x1, int y1) {
    // The halfway point makes the shard be carried over some distance before it is let go, instead
    // of jumping to its goal.
    Touch({"Began " + std::to_string(x0) + " " + std::to_string(y0),
           "Moved " + std::to_string((x0 + x1) / 2) + " " + std::to_string((y0 + y1) / 2),
           "Moved " + std::to_string(x1) + " " + std::to_string(y1), "Ended " + std::to_string(x1) + " " + std::to_string(y1)});
  }
  // Begins at the coordinates in shard, not at the object's present place. For a shard that has
  // already moved, pass a Spot holding its current position.
  void DragTo(const Spot& shard, const Spot& to) { Drag(shard.x, shard.y, to.x, to.y); }
  engine::SceneObject* Find(const std::string& name) { return engine().Find("Panel/Puzzle/" + name); }
  VasePuzzlePart* Part(const Spot& s) { return Find(s.name)->GetComponent<VasePuzzlePart>(); }
  // The local position is in canvas units, so it can be compared with touch pixels directly.
  engine::Vector2 At(const Spot& s) {
    const engine::Vector3 p = Find(s.name)->transform().localPosition;
    return {p.x, p.y};
  }
  bool Local(int position) { return variables().GetLocalBoolAtPosition(position); }
  bool Playing(const char* sound) { return engine().Find(std::string("Sounds/") + sound)->GetComponent<engine::AudioSource>()->isPlaying(); }
  // Works for shards as well as slots, since both carry a box collider.
  bool SlotOn(const Spot& s) { return Find(s.name)->GetComponent<engine::Collider2D>()->enabled(); }
};

TEST_F(Vase, OpeningMarksItOpenBlursTheSceneAndGivesTheCanvasTheMainCamera) {
  EXPECT_TRUE(Blur()->blurring);
  // The blur flag is up at once, but the radius needs some frames to climb to its full 800.
  Step(20);
  EXPECT_FLOAT_EQ(BlurRadius(), 800.f);
  EXPECT_TRUE(Local(VasePuzzle::OPEN_POSITION));
  EXPECT_FALSE(Local(VasePuzzle::COMPLETE_POSITION));
  // The scene gives the canvas no camera, so this one was assigned while the puzzle opened.
  EXPECT_EQ(engine().Find("Panel/Puzzle")->GetComponent<engine::Canvas>()->renderCamera.get(), engine::Camera::main());
}

TEST_F(Vase, EachShardDraggedOntoItsSlotSnapsAndTheLastOneClosesThePuzzle) {
  std::vector<std::string> order;  // the open and complete flags as they were written
  // The final values could not show which flag was written first, so each write is recorded.
  // Globals are left out because the blur writes one of its own.
  framework::Events::Current().variableChanged.Subscribe([&](const framework::Variable& v, bool global) {
    if (!global) order.push_back(v.label + "=" + (v.BooleanValue() ? "true" : "false"));
  });
  // The drop at (780, 670) is 20 and 30 pixels off the centre, inside the slot's half size of 50.
  DragTo(kShards[0], {"", 0, kSlots[0].x + 20, kSlots[0].y - 30});  // let go a little off the centre: it snaps
  EXPECT_TRUE(Part(kShards[0])->isCorrectlyPlaced);
  EXPECT_EQ(At(kShards[0]), engine::Vector2(kSlots[0].x, kSlots[0].y));
  EXPECT_EQ(Find(kShards[0].name)->transform().GetSiblingIndex(), 4);  // its authored drawing place
  EXPECT_TRUE(Playing("Pick"));
  EXPECT_TRUE(Playing("Place"));
  DragTo(kShards[1], kSlots[1]);
  EXPECT_TRUE(Part(kShards[1])->isCorrectlyPlaced);
  // Two of three shards are placed and neither flag has been touched; both are written only when
  // the last one lands.
  EXPECT_TRUE(order.empty());
  DragTo(kShards[2], kSlots[2]);  // the flower, last: done
  // Complete comes before open, so code that reacts to the puzzle closing can already read whether
  // it was solved.
  EXPECT_EQ(order, (std::vector<std::string>{"vase complete=true", "vase open=false"}));
  EXPECT_TRUE(Local(VasePuzzle::COMPLETE_POSITION));
  EXPECT_FALSE(Local(VasePuzzle::OPEN_POSITION));
  EXPECT_EQ(engine().Find("Panel"), nullptr);  // the whole panel is gone
  EXPECT_FALSE(Blur()->blurring);              // and the scene behind it clears
  EXPECT_TRUE(variables().GetGlobalBool(88));
  Step(10);
  EXPECT_FLOAT_EQ(BlurRadius(), 0.f);
}

TEST_F(Vase, ADropOnAnotherShardsSlotOrOnNothingLeavesItLooseAndPickable) {
  const struct {
    const char* name;
    int x, y;
  } cases[] = {{"another shard's slot", kSlots[1].x, kSlots[1].y}, {"empty space", 300, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before ended with the shard placed, so each case needs a new puzzle.
    Open(kFields);
    Drag(kShards[0].x, kShards[0].y, c.x, c.y);
    EXPECT_FALSE(Part(kShards[0])->isCorrectlyPlaced);
    EXPECT_EQ(At(kShards[0]), engine::Vector2(c.x, c.y));  // where the finger let go
    EXPECT_TRUE(Playing("Place"));
    EXPECT_TRUE(SlotOn(kShards[0]));  // its collider is back: it can be picked up again
    // Starts where the shard was left, which works only if the drop gave it its collider back.
    Drag(c.x, c.y, kSlots[0].x, kSlots[0].y);
    EXPECT_TRUE(Part(kShards[0])->isCorrectlyPlaced);
  }
}

TEST_F(Vase, APlacedShardPickedUpAgainIsUnplaced) {
  DragTo(kShards[0], kSlots[0]);
  ASSERT_TRUE(Part(kShards[0])->isCorrectlyPlaced);
  // There is no "Ended" line, so the finger still holds the shard during the checks.
  Touch({"Began " + std::to_string(kSlots[0].x) + " " + std::to_string(kSlots[0].y), "Moved 400 400"});
  EXPECT_FALSE(Part(kShards[0])->isCorrectlyPlaced);
  EXPECT_EQ(At(kShards[0]), engine::Vector2(400, 400));  // carried with the finger
  EXPECT_EQ(Find(kShards[0].name)->transform().GetSiblingIndex(), 7);  // of nine: drawn above all but the hand
}

TEST_F(Vase, WhileTheFlowerIsCarriedOnlyItsSlotAndTheFlowerTargetTakeIt) {
  // The finger stays down, so the colliders are seen while the flower is being carried. The next
  // Touch goes on with the same drag.
  Touch({"Began " + std::to_string(kShards[2].x) + " " + std::to_string(kShards[2].y)});
  EXPECT_FALSE(SlotOn(kSlots[0]));
  EXPECT_FALSE(SlotOn(kShards[0]));
  EXPECT_TRUE(SlotOn(kSlots[2]));
  EXPECT_TRUE(Find(kFlowerTarget.name)->activeInHierarchy());
  Touch({"Moved " + std::to_string(kSlots[1].x) + " " + std::to_string(kSlots[1].y),
         "Ended " + std::to_string(kSlots[1].x) + " " + std::to_string(kSlots[1].y)});
  EXPECT_FALSE(Part(kShards[2])->isCorrectlyPlaced);  // slot 2 could not take it
  // The next touch gives the other slots and shards back and hides the flower target.
  Touch({"Began 100 100", "Ended 100 100"});
  EXPECT_TRUE(SlotOn(kSlots[0]));
  EXPECT_TRUE(SlotOn(kShards[0]));
  EXPECT_EQ(engine().Find("Panel/Puzzle/FlowerTarget"), nullptr);  // inactive again
  // The flower target takes the flower like its own slot.
  DragTo({"", 0, kSlots[1].x, kSlots[1].y}, kFlowerTarget);
  EXPECT_TRUE(Part(kShards[2])->isCorrectlyPlaced);
  EXPECT_EQ(At(kShards[2]), engine::Vector2(kFlowerTarget.x, kFlowerTarget.y));
}

TEST_F(Vase, ClosingWhileCarryingLeavesTheCompletionFlagAsItWas) {
  Touch({"Began " + std::to_string(kShards[0].x) + " " + std::to_string(kShards[0].y), "Moved 700 500"});
  input::InputScript script;
  engine::Diagnostics problems;
  // 0.02 s is a little more than one frame ahead, so the three steps below include the press. This
  // script replaces the touches, and the shard is never let go.
  ASSERT_TRUE(input::InputScript::Parse(std::to_string(runtime->engine().realTime() + 0.02) + " action InteractionB\n", "q.input",
                                        script, problems));
  runtime->SetScript(std::move(script));
  Step(3);
  EXPECT_FALSE(Local(VasePuzzle::OPEN_POSITION));
  EXPECT_FALSE(Local(VasePuzzle::COMPLETE_POSITION));
  EXPECT_EQ(engine().Find("Panel"), nullptr);
  EXPECT_FALSE(Blur()->blurring);
  EXPECT_TRUE(variables().GetGlobalBool(88));
}

TEST_F(Vase, WithoutABlurOnTheMainCameraItSaysSoOnceAndPlaysOn) {
  Open(kFields, /*blur=*/false);
  DragTo(kShards[0], kSlots[0]);
  DragTo(kShards[1], kSlots[1]);
  DragTo(kShards[2], kSlots[2]);
  EXPECT_TRUE(Local(VasePuzzle::COMPLETE_POSITION));
  // The whole list is compared, so this also shows that three drags added no second line and no
  // other error.
  EXPECT_EQ(Errors(), std::vector<std::string>{
                          "'Panel/Puzzle': VasePuzzle has no background blur (BlurBackground) on the main camera."});
}

TEST_F(Vase, TheHandFollowsTheTargetAndTiltsTowardTheEdges) {
  const struct {
    int x, y;
    float handX, handY, tilt;  // tilt in degrees, positive to the right
  } cases[] = {{960, 540, 0, 0, 0}, {1920, 540, 960, 0, 22.5f}, {0, 1080, -960, 540, -22.5f}, {480, 270, -480, -270, -11.25f}};
  // The expected position is the touch measured from the screen's centre (960, 540), and the tilt
  // is 22.5 degrees times x / 960. A touch at (480, 270) gives (-480, -270) and -480 / 960 * 22.5
  // = -11.25.
  for (const auto& c : cases) {
    Touch({"Began " + std::to_string(c.x) + " " + std::to_string(c.y)});
    const auto* hand = Find("Hand")->GetComponent<engine::RectTransform>();
    EXPECT_NEAR(hand->anchoredPosition().x, c.handX, 0.2) << c.x;  // a fifth of a pixel
    EXPECT_NEAR(hand->anchoredPosition().y, c.handY, 0.2) << c.y;
    float z = engine::EulerFromQuaternion(Find("Hand")->transform().localRotation).z;
    // The angle may come back as a full-circle value, such as 337.5 for a tilt of -22.5.
    if (z > 180.f) z -= 360.f;
    EXPECT_NEAR(z, c.tilt, 0.01) << c.x;
    // Lifts the finger so that the next case begins a new touch.
    Touch({"Ended " + std::to_string(c.x) + " " + std::to_string(c.y)});
  }
}

TEST_F(Vase, EmptySoundListsWriteALineAndThePuzzlePlaysOn) {
  // Both sound lists are left out. One drag picks up once and places once, so each complaint is
  // expected exactly once.
  Open(R"("_flowerCollider": "Panel/Puzzle/FlowerTarget", "_targetGO": "Panel/Puzzle/Target")");
  DragTo(kShards[0], kSlots[0]);
  EXPECT_TRUE(Part(kShards[0])->isCorrectlyPlaced);
  const auto errors = Errors();
  const auto mentions = [&](const char* what) {
    return std::count_if(errors.begin(), errors.end(), [&](const std::string& e) { return e.find(what) != std::string::npos; });
  };
  EXPECT_EQ(mentions("pick-up sounds"), 1);
  EXPECT_EQ(mentions("place sounds"), 1);
}

}  // namespace
