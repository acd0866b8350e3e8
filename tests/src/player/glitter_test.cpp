// The glitter hand's throw, the self-disabling glitter, the scenery that walks
// with the walker, the steady mover with the player's boost, the left-right
// scene and the turn-angle mirror.

#include "src/player/glitter.h"

#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/framework/characters.h"
#include "platform/framework/player_input.h"
#include "tests/src/player/player_scene.h"
#include "tests/support/framework_fixture.h"

using game::GlitterThrowingHand;

namespace {

// Also used by the left-right scene and the turn mirror at the end, which is why it has Direction,
// Turn and Stopped next to the handThrow state. That state lasts one second and does not loop.
const char* const kHandController = R"({"type": "AnimatorController", "name": "Hand", "fields": {
  "parameters": [{"name": "Direction", "type": "Int"}, {"name": "Turn", "type": "Float"}, {"name": "Stopped", "type": "Bool"}],
  "layers": [{"states": [{"name": "Rest", "loop": true}, {"name": "handThrow", "length": 1}]}]}})";

class Glitter : public testing_support::FrameworkFixture {
 protected:
  // objects is JSON for the scene's object list, and playerComponents adds components to the
  // player. The calling test goes on even if the ASSERT at the end fails.
  void LoadScene(const std::string& objects, const std::string& playerComponents = "") {
    const std::string scene = testing_support::PlayerScene("", objects, "Walk", "{}", playerComponents);
    // The hand's controller sits beside the player's.
    std::string text = scene;
    const std::string marker = "\"assets\": [";
    // The controller is inserted directly after the opening bracket and followed by a comma. The
    // scene text must therefore contain the marker exactly as spelled here and already hold at
    // least one asset.
    text.insert(text.find(marker) + marker.size(), std::string(kHandController) + ", ");
    ASSERT_EQ(LoadScenes({{"Walk.json", text}}), std::vector<std::string>{});
  }
  void LoadHand(const std::string& fields) {
    LoadScene(R"({"name": "Thrower", "components": [{"type": "GlitterThrowingHand", "fields": {)" + fields + R"(}}],
      "children": [{"name": "Glitter", "components": [{"type": "GlitterAttackTemp", "fields": {"timeUntilDisabled": 0.5}}]},
                   {"name": "Hand", "active": false, "components": [{"type": "SpriteRenderer"},
                     {"type": "Animator", "fields": {"controller": "Hand"}}]}]})");
    thrower = engine().Find("Thrower");
    // The children are found by position: Glitter is 0 and Hand is 1. Hand starts inactive, so
    // their order in the JSON above must not change.
    hand = thrower->transform().GetChild(1) ? &thrower->transform().GetChild(1)->object() : nullptr;
    glitter = &thrower->transform().GetChild(0)->object();
  }
  GlitterThrowingHand* Thrower() { return thrower->GetComponent<GlitterThrowingHand>(); }
  engine::SceneObject* thrower = nullptr;
  engine::SceneObject* hand = nullptr;
  engine::SceneObject* glitter = nullptr;
};

TEST_F(Glitter, ThrowSlidesFreezesThrowsAndFades) {
  LoadHand(R"("_delayBeforeAnimationStart": 0.5, "_delayBeforeGlitter": 0.25, "_delayBeforeFade": 0.25,
              "_fadeTime": 0.5, "_lerpTime": 1, "_startPosition": [-4, 0, 0], "_endPosition": [0, 0, 0])");
  // Glitter is active in the scene as loaded. Switching it off first means that a later active
  // state can only come from the throw.
  glitter->SetActive(false);
  Thrower()->DoGlitterThrow();
  auto* animator = hand->GetComponent<engine::Animator>();
  EXPECT_TRUE(hand->activeSelf());
  EXPECT_TRUE(Thrower()->_isRunning);
  // The hand is already in handThrow but frozen at speed 0 until the 0.5 second delay has passed.
  EXPECT_EQ(animator->speed, 0.f);
  EXPECT_TRUE(animator->IsCurrentState(0, "handThrow"));
  Step(15);
  // 15 frames are 0.25 seconds of a one-second slide: -4 + 4 * 0.25 = -3.
  EXPECT_NEAR(thrower->transform().position().x, -3.f, 0.1f);  // a quarter of the slide
  // Now 35 frames, about 0.58 seconds: past the 0.5 at which the animation starts, but short of
  // the 0.5 + 0.25 = 0.75 at which the glitter appears.
  Step(20);
  EXPECT_EQ(animator->speed, 1.f);
  EXPECT_FALSE(glitter->activeSelf());
  Step(20);
  EXPECT_TRUE(glitter->activeSelf());  // restarted after the delay
  // Now 75 frames, 1.25 seconds. The slide ended at 1 second and the fade runs from 1 to 1.5, so
  // alpha is somewhere between its ends.
  Step(20);
  EXPECT_EQ(thrower->transform().position(), engine::Vector3(0.f));
  const float alpha = Thrower()->_spriteMaterial()->color().a;
  EXPECT_GT(alpha, 0.f);
  EXPECT_LT(alpha, 1.f);
  Step(30);
  EXPECT_FALSE(hand->activeSelf());
  EXPECT_FALSE(Thrower()->_isRunning);
  // The colour goes back to white once the hand is hidden, so the next throw does not start out
  // transparent.
  EXPECT_EQ(Thrower()->_spriteMaterial()->color(), engine::Color::White());
}

TEST_F(Glitter, SecondThrowWithinOneIsIgnored) {
  LoadHand(R"("_delayBeforeAnimationStart": 0.2, "_fadeTime": 0.2, "_lerpTime": 0.5, "_endPosition": [2, 0, 0])");
  glitter->SetActive(false);
  Thrower()->DoGlitterThrow();
  Step(5);
  // Switched off again so that a restart by the second call would show at once.
  glitter->SetActive(false);
  Thrower()->DoGlitterThrow();  // ignored: the glitter is not restarted early
  Step(5);
  EXPECT_FALSE(glitter->activeSelf());
  // This makes 13 frames, just past the first throw's wait of 0.2 seconds or 12 frames. A wait
  // begun anew at frame 5 would run to frame 17, so the second call must not have reset it either.
  Step(3);
  EXPECT_TRUE(glitter->activeSelf());
  Step(30);
  EXPECT_FALSE(Thrower()->_isRunning);
  Thrower()->DoGlitterThrow();  // a new throw once the first is over
  EXPECT_TRUE(Thrower()->_isRunning);
}

TEST_F(Glitter, FadeOfNoLengthShowsWhiteOneFrameThenHides) {
  LoadHand(R"("_delayBeforeAnimationStart": 0, "_fadeTime": 0)");
  Thrower()->DoGlitterThrow();
  bool sawWhite = false;
  // Stops as soon as the hand is hidden; five frames are the limit if it never is.
  for (int i = 0; i < 5 && hand->activeSelf(); ++i) {
    Step();
    const engine::Color c = Thrower()->_spriteMaterial()->color();
    // A fade time of 0 invites a division of zero by zero, which would put NaN into the alpha.
    EXPECT_FALSE(std::isnan(c.a));
    // White counts only while the hand is still active, since the colour is also reset to white
    // when it is hidden.
    sawWhite = sawWhite || (hand->activeSelf() && c == engine::Color::White());
  }
  EXPECT_TRUE(sawWhite);
  EXPECT_FALSE(hand->activeSelf());
  EXPECT_FALSE(Thrower()->_isRunning);
}

TEST_F(Glitter, GlitterSwitchesItselfOff) {
  LoadHand("");
  // The wait is 0.5 seconds, or 30 frames. The checks at 29 and 31 leave a frame on each side for
  // rounding.
  Step(29);
  EXPECT_TRUE(glitter->activeSelf());
  Step(2);
  EXPECT_FALSE(glitter->activeSelf());
  glitter->SetActive(true);  // every enable starts the wait again
  Step(25);
  EXPECT_TRUE(glitter->activeSelf());
  Step(6);
  EXPECT_FALSE(glitter->activeSelf());
}

TEST_F(Glitter, MissingChildrenRefuseTheThrowWithOneLine) {
  LoadScene(R"({"name": "Thrower", "components": [{"type": "GlitterThrowingHand"}]})");
  auto* t = engine().Find("Thrower")->GetComponent<GlitterThrowingHand>();
  t->DoGlitterThrow();
  // A few frames pass to show that the refused throw does not start later either.
  Step(3);
  EXPECT_FALSE(t->_isRunning);
  // Both children are missing, but the refusal writes one line, not one for each.
  EXPECT_EQ(Errors().size(), 1u);
}

// The scenery follows the walker's facing while "MoveSpeed" is above 0.
TEST_F(Glitter, SceneryWalksWithTheWalker) {
  // gulls holds the objects and follows another entry, so each part begins with a comma. gullRefs
  // is the inside of an array and gets commas only between names.
  std::string gulls, gullRefs;
  for (int i = 0; i < 8; ++i) {
    gulls += R"(, {"name": "Gull)" + std::to_string(i) + R"(", "components": [{"type": "Character"}]})";
    gullRefs += std::string(i ? ", " : "") + "\"Gull" + std::to_string(i) + "\"";
  }
  LoadScene(R"({"name": "Paths", "children": [{"name": "N", "components": [{"type": "Path"}]}, {"name": "R", "components": [{"type": "Path"}]},
      {"name": "Sun", "components": [{"type": "Path"}]}]},
    {"name": "BG", "components": [{"type": "Character"}]}, {"name": "Sunset", "components": [{"type": "Character"}]},
    {"name": "Boat", "components": [{"type": "Character"}]})" + gulls + R"(,
    {"name": "Scenery", "components": [{"type": "PausePathy", "fields": {"bg1": "BG", "sunset": "Sunset", "boat": "Boat",
      "seagulls": [)" + gullRefs + R"(], "normalpath": "Paths/N", "reversepath": "Paths/R", "sunnormalpath": "Paths/Sun",
      "boatSpeedmin": 0.5, "boatSpeedmax": 2, "speedOffset": 1, "seagullSpeedmin": 0.2, "seagullSpeedmax": 1.5}}]})");
  auto* bg = engine().Find("BG")->GetComponent<framework::Character>();
  auto* sun = engine().Find("Sunset")->GetComponent<framework::Character>();
  auto* boat = engine().Find("Boat")->GetComponent<framework::Character>();
  auto* gull = engine().Find("Gull3")->GetComponent<framework::Character>();
  auto* vod = engine().Find("TOVELANDRA/VOD")->GetComponent<engine::Animator>();
  engine::Transform& walker = engine().Find("TOVELANDRA")->transform();
  // The expected scales follow from the fields above. Walking forward adds speedOffset to the
  // maximum: boat 2 + 1 = 3, gull 1.5 + 1 = 2.5. Walking back uses the minimum, 0.5 and 0.2.
  // Standing still uses the bare maximum, 2 and 1.5, while the background and the sunset stop at
  // 0.
  struct Case {
    float moveSpeed, rotationY;
    const char* path;
    float bgScale, sunScale, boatScale, gullScale;
  };
  // y = 0 keeps what the previous frame set.
  for (const Case c : {Case{0.5f, 1.f, "N", 3.f, 0.5f, 3.f, 2.5f}, Case{0.5f, 0.f, "N", 3.f, 0.5f, 3.f, 2.5f},
                       Case{0.5f, -1.f, "R", 3.f, -0.5f, 0.5f, 0.2f}, Case{0.f, -1.f, "R", 0.f, 0.f, 2.f, 1.5f}}) {
    // rotationY is the y component of the quaternion, not an angle. The order is w, x, y, z, so 1
    // and -1 are half turns, and for 0 the w of 1 gives no rotation and keeps the length at 1.
    walker.localRotation = engine::Quaternion(c.rotationY == 0.f ? 1.f : 0.f, 0.f, c.rotationY, 0.f);
    vod->SetFloat("MoveSpeed", c.moveSpeed);
    Step();
    // The last row stands still with y = -1 and still expects path R: stopping changes the speeds,
    // not the path.
    EXPECT_EQ(bg->path ? bg->path->object().name : "", c.path) << c.rotationY;
    EXPECT_EQ(bg->walkSpeedScale, c.bgScale) << c.rotationY;
    EXPECT_EQ(sun->walkSpeedScale, c.sunScale) << c.rotationY;
    EXPECT_EQ(boat->walkSpeedScale, c.boatScale) << c.rotationY;
    EXPECT_EQ(gull->walkSpeedScale, c.gullScale) << c.rotationY;
  }
  // Eight gulls where nine are needed: those there are move, one line says so.
  EXPECT_EQ(Errors(), std::vector<std::string>{"'Scenery': PausePathy has 8 seagulls, not 9."});
}

TEST_F(Glitter, SteadyMoverTakesThePlayersPaceFromTheNextFrame) {
  LoadScene(R"({"name": "Cloud", "position": [0, 1, 5], "components": [{"type": "MoveHorizontalNothingMore", "fields": {
      "_moveSpeed": 1, "_speedBoost": 0.5, "speedBonusWithPlayer": true}}]},
    {"name": "Plain", "position": [0, 0, 5], "components": [{"type": "MoveHorizontalNothingMore", "fields": {"_moveSpeed": 2}}]},
    {"name": "Held", "components": [{"type": "MoveHorizontalNothingMore", "fields": {"DontMoveAtStart": true}}]},
    {"name": "Spawn", "position": [-3, 2, 0]}, {"name": "End", "position": [0.1, 0, 0]},
    {"name": "Wrapper", "components": [{"type": "SpriteRenderer"}, {"type": "MoveHorizontalNothingMore", "fields": {
      "_moveSpeed": 6, "allowStartEndPoints": true, "SpawnPoint": "Spawn", "EndPoint": "End"}}]})",
            R"({"type": "Character", "fields": {"runSpeed": 3}})");
  engine::SceneObject* cloud = engine().Find("Cloud");
  auto* player = engine().Find("TOVELANDRA")->GetComponent<framework::Character>();
  Step();
  // The mover with speedBonusWithPlayer is brought to z = 0, while Plain, without it, keeps its
  // authored 5.
  EXPECT_EQ(cloud->transform().position().z, 0.f);
  EXPECT_EQ(engine().Find("Plain")->transform().position().z, 5.f);
  EXPECT_EQ(engine().Find("Held")->transform().position().x, 0.f);
  // At 6 units a second one frame covers 0.1, the whole way from x = 0 to End. A single step is
  // thus enough to put Wrapper at Spawn, with Spawn's y as well, and to flip it.
  EXPECT_EQ(engine().Find("Wrapper")->transform().position(), engine::Vector3(-3.f, 2.f, 0.f));
  EXPECT_TRUE(engine().Find("Wrapper")->GetComponent<engine::SpriteRenderer>()->flipX);
  engine().Find("Held")->GetComponent<game::MoveHorizontalNothingMore>()->StartMoving();
  struct Case {
    float pace, speed;
  };
  // The base speed is 1. Running adds the character's runSpeed, 1 + 3 = 4, and walking adds
  // _speedBoost, 1 + 0.5 = 1.5. A pace of exactly 1 is still walking, and 0 leaves the base.
  for (const Case c : {Case{1.5f, 4.f}, Case{0.8f, 1.5f}, Case{1.f, 1.5f}, Case{0.f, 1.f}}) {
    // An axis goes no further than 1, so the 1.5 row drives it to 1 and lowers runThreshold to 0.5
    // instead. The threshold of 2 in the other rows is out of reach, which keeps them from
    // running.
    runtime->input().GetPlayer(0).DriveAxis("Horizontal", c.pace > 1.f ? 1.f : c.pace);
    // Hold the character's pace as the case says: it is what the mover reads.
    player->runThreshold = c.pace > 1.f ? 0.5f : 2.f;
    Step(30);  // the axis is smoothed
    const float x = cloud->transform().position().x;
    Step();
    // The shift over one frame times 60 is the speed in units a second.
    EXPECT_NEAR((cloud->transform().position().x - x) * 60.f, c.speed, 1e-3f) << c.pace;
  }
  // Held was still at 0 after the first step and moves only since StartMoving() was called.
  EXPECT_GT(engine().Find("Held")->transform().position().x, 0.f);
}

TEST_F(Glitter, LeftRightSceneMirrorsAndStops) {
  LoadScene(R"({"name": "Limits", "components": [{"type": "AudioSource"}, {"type": "LimitMovement", "fields": {"_audio": "Limits"}}],
      "children": [{"name": "Body", "components": [{"type": "SpriteRenderer"}, {"type": "Animator", "fields": {"controller": "Hand"}}]}]},
    {"name": "Wall", "tag": "StopCollider"}, {"name": "Bush"},
    {"name": "Turner", "components": [{"type": "SpriteRenderer"}, {"type": "Animator", "fields": {"controller": "Hand"}}, {"type": "Flipper"}]})",
            R"({"type": "Character"})");
  engine::SceneObject* limits = engine().Find("Limits");
  auto* limit = limits->GetComponent<game::LimitMovement>();
  auto* animator = limits->GetComponentInChildren<engine::Animator>();
  auto* sprite = limits->GetComponentInChildren<engine::SpriteRenderer>();
  Step();
  // Loading the scene and one frame are enough to lock up and down, leaving the player left and
  // right.
  EXPECT_TRUE(framework::PlayerControls::Current().upLocked);
  EXPECT_TRUE(framework::PlayerControls::Current().downLocked);
  struct Case {
    int direction;
    bool flip;
  };
  // The order of the rows matters. Direction 1 flips and 2 unflips, while 0 keeps what was there:
  // it expects true after 1 and false after 2.
  for (const Case c : {Case{1, true}, Case{0, true}, Case{3, true}, Case{2, false}, Case{0, false}}) {
    animator->SetInteger("Direction", c.direction);
    Step();
    EXPECT_EQ(sprite->flipX, c.flip) << c.direction;
  }
  engine::Collision2D bush;
  bush.object = engine().Find("Bush");
  // Bush has no StopCollider tag, so touching it must not stop the walker.
  limit->OnCollisionEnter(bush);
  EXPECT_FALSE(animator->GetBool("Stopped"));
  engine::Collision2D wall;
  wall.object = engine().Find("Wall");
  limit->OnCollisionEnter(wall);
  EXPECT_TRUE(animator->GetBool("Stopped"));
  EXPECT_TRUE(limits->GetComponent<engine::AudioSource>()->mute);
  // Leaving the wall must undo both effects, the Stopped parameter and the mute.
  limit->OnCollisionExit(wall);
  EXPECT_FALSE(animator->GetBool("Stopped"));
  EXPECT_FALSE(limits->GetComponent<engine::AudioSource>()->mute);
  limit->ChangePlayerWalkSpeed(0.4f);
  EXPECT_EQ(framework::Character::Player()->walkSpeedScale, 0.4f);

  engine::SceneObject* turner = engine().Find("Turner");
  auto* turn = turner->GetComponent<engine::Animator>();
  // 180 itself already flips and 179.9 does not. The final 90 shows that the flip follows the
  // current angle and does not stick.
  for (const auto& [angle, flip] : std::vector<std::pair<float, bool>>{{179.9f, false}, {180.f, true}, {90.f, false}}) {
    turn->SetFloat("Turn", angle);
    Step();
    EXPECT_EQ(turner->GetComponent<engine::SpriteRenderer>()->flipX, flip) << angle;
  }
}

}  // namespace
