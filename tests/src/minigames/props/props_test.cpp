/*
 * Exercises the props of several small scenes: a prize machine, a timed walk into white light,
 * scrolling bridge plants, falling leaves, a blinking figure and a sprite that follows another.
 * The first two load JSON scenes and count how often a list ran by its log line. The others build
 * their objects by code on a bare runtime. The stop flag of Bridge_Plants is static and thus
 * common to all plants, and constructing a runtime clears it, so one Bridge test does not pass it
 * on to the next.
 */
#include <gtest/gtest.h>

#include "platform/engine/animation/animator.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "src/minigames/props/props.h"
#include "tests/support/framework_fixture.h"

using game::Bridge_Plants;
using game::TheCountDown;
using game::VendinMachine;

namespace {

// `more` goes in front of the log action and must end in a comma, or the JSON breaks. By default
// it is empty.
std::string LogList(const std::string& name, const std::string& text, const std::string& more = "") {
  return R"({"name": ")" + name + R"(", "components": [{"type": "ActionList", "fields": {"actions": [)" + more +
         R"({"type": "ActionLog", "fields": {"text": ")" + text + R"("}}]}}]})";
}

class PrizeMachine : public testing_support::FrameworkFixture {
 protected:
  void SetUp() override {
    // The price is taken by the doll's list and not by the machine: the list adds -3 to the
    // tickets in global 30.
    const std::string pay = R"({"type": "ActionSetVariable", "fields": {"variable": 30, "value": -3, "change": "Add"}},)";
    const std::string scene = R"({"scene": "Prizes", "locals": [{"id": 1, "type": "int"}, {"id": 3, "type": "int"}],
      "objects": [)" + LogList("Coin", "coin") + "," + LogList("Toy", "toy") + "," + LogList("Doll", "doll", pay) + R"(,
      {"name": "Left", "components": [{"type": "SpriteRenderer"}]}, {"name": "Right", "components": [{"type": "SpriteRenderer"}]},
      {"name": "Up", "components": [{"type": "SpriteRenderer"}]},
      {"name": "Machine", "components": [{"type": "VendinMachine", "fields": {"left": "Left", "right": "Right", "up": "Up",
        "coin": "Coin", "toy": "Toy", "doll": "Doll"}}]}]})";
    ASSERT_EQ(LoadScenes({{"Prizes.json", scene}}, R"("globals": [{"id": 30, "type": "int"}, {"id": 98, "type": "bool"}])"),
              std::vector<std::string>{});
    machine = engine().Find("Machine")->GetComponent<VendinMachine>();
  }
  // Names are joined in the fixed order left, up, right, so an expected text such as "UpRight" has
  // to follow it.
  std::string Arrows() {
    std::string s;
    for (const char* a : {"Left", "Up", "Right"})
      if (engine().Find(a)->GetComponent<engine::SpriteRenderer>()->enabled()) s += a;
    return s;
  }
  void Axis(const char* name, float v) { runtime->input().Engine().DriveAxis(name, v); }
  VendinMachine* machine = nullptr;
};

TEST_F(PrizeMachine, OffersFollowTheTicketsAndFlags) {
  // Left is the coin from 1 ticket, up the toy from 2, right the doll from 3, and a bought coin or
  // toy is no longer offered. With 3 tickets and the toy bought, left and right remain; with 3 and
  // the coin bought, up and right.
  const struct {
    int tickets;
    int coinBought;
    bool toyBought;
    const char* arrows;
  } cases[] = {{0, 0, false, ""},       {1, 0, false, "Left"},  {2, 1, false, "Up"},
               {3, 0, true, "LeftRight"}, {3, 1, false, "UpRight"}, {5, 0, false, "LeftUpRight"}};
  // One call is enough for all rows. The arrows follow the variables again in the frame after each
  // change.
  machine->Activator();
  for (const auto& c : cases) {
    variables().SetGlobalInt(30, c.tickets);
    variables().SetLocalInt(1, c.coinBought);
    variables().SetGlobalBool(98, c.toyBought);
    Step();
    EXPECT_EQ(Arrows(), c.arrows) << c.tickets << " tickets";
  }
}

TEST_F(PrizeMachine, AHeldPushBuysOnceAndHiddenOffersCannotBeBought) {
  variables().SetGlobalInt(30, 9);
  machine->Activator();
  Step();
  Axis("Horizontal", 1.f);
  Step(30);
  EXPECT_EQ(engine::Log::Count("doll"), 1);  // held: one purchase, not one a frame
  // 9 - 3 = 6. A second purchase during the 30 held frames would have left 3.
  EXPECT_EQ(variables().GetGlobalInt(30), 6);
  Axis("Horizontal", 0.f);
  // The stick comes to rest first, so that the push further down counts as a new one.
  Step(30);
  machine->HideAll();
  EXPECT_FALSE(machine->buyToy);
  // Six tickets would pay for a toy, so it is the hidden offer that blocks this purchase.
  Axis("Vertical", 1.f);
  Step(30);
  EXPECT_EQ(engine::Log::Count("toy"), 0);
  EXPECT_EQ(Arrows(), "");
}

class BrightLight : public testing_support::FrameworkFixture {
 protected:
  void SetUp() override {
    const std::string scene = R"({"scene": "Light", "objects": [)" + LogList("First", "first") + "," +
                              LogList("Second", "second") + "," + LogList("Third", "third") + "," +
                              LogList("Doll", "doll") + R"(,
      {"name": "TOVELANDRA", "components": [{"type": "Character"}]},
      {"name": "White", "components": [{"type": "SpriteRenderer", "fields": {"color": [1, 1, 1, 0]}}]},
      {"name": "Walk", "components": [{"type": "TheCountDown", "fields": {"TimeUntilTheBrightLight": 1, "TimeReset": 3,
        "player": "TOVELANDRA", "First": "First", "Second": "Second", "Third": "Third", "Doll": "Doll", "whiteness": "White"}}]}]})";
    std::string lists = scene;
    // LogList writes lists of type ActionList, and this scene needs them as Cutscene. The search
    // text has to match LogList's output character for character.
    for (const char* l : {"First", "Second", "Third", "Doll"}) {
      const std::string from = R"({"name": ")" + std::string(l) + R"(", "components": [{"type": "ActionList")";
      lists.replace(lists.find(from), from.size(), R"({"name": ")" + std::string(l) + R"(", "components": [{"type": "Cutscene")");
    }
    ASSERT_EQ(LoadScenes({{"Light.json", lists}}), std::vector<std::string>{});
    walk = engine().Find("Walk")->GetComponent<TheCountDown>();
  }
  // The framework's movement hooks read player 0 in a game.
  void Walk(bool on) { runtime->input().GetPlayer(0).DriveAxis("Horizontal", on ? 1.f : 0.f); }
  TheCountDown* walk = nullptr;
};

TEST_F(BrightLight, StagesGoOnOnlyWhileWalkingAndTheWhiteClosesWithTheDoll) {
  Step(120);  // standing: nothing
  EXPECT_EQ(walk->progression, 1);
  Walk(true);
  // 1.5 s cover the first stage of 1 s as well as the short time the stick takes to rise.
  Step(90);
  EXPECT_EQ(engine::Log::Count("first"), 1);
  EXPECT_TRUE(walk->paused);
  // A finished stage pauses the countdown, and the next one does not run until UnPause is called.
  walk->UnPause();
  Step(70);  // 1 s of the 3 s
  Walk(false);
  Step(30);  // the stick eases back to rest
  const float left = walk->TimeUntilTheBrightLight;
  Step(120);
  // Exact equality is right here, because nothing at all may be subtracted while the figure
  // stands.
  EXPECT_EQ(walk->TimeUntilTheBrightLight, left);
  Walk(true);
  // Less than 2 s of the stage were left, and this walks for 2.5 s.
  Step(150);
  EXPECT_EQ(engine::Log::Count("second"), 1);
  walk->UnPause();
  Step(70);  // TimeReset - 2 = 1 s
  EXPECT_EQ(engine::Log::Count("third"), 1);
  walk->UnPause();
  // After the third stage the white begins to fade in, and the doll's list has not been counted
  // yet.
  Step(200);
  EXPECT_TRUE(walk->fading);
  Walk(false);
  Step(30);
  const float alpha = walk->aa;
  Step(120);
  EXPECT_EQ(walk->aa, alpha);  // the fade waits for walking too
  Walk(true);
  Step(60 * 11);
  // The running value may end a little above 1, so the limit is checked from below, while the
  // colour that is drawn has to be exactly opaque.
  EXPECT_GE(walk->aa, 1.f);
  EXPECT_FLOAT_EQ(engine().Find("White")->GetComponent<engine::SpriteRenderer>()->color.a, 1.f);
  EXPECT_EQ(engine::Log::Count("doll"), 1);
  // The long walk at the end starts no earlier stage again.
  EXPECT_EQ(engine::Log::Count("third"), 1);
}

TEST_F(BrightLight, NoPlayerWritesOneLineAndHoldsTheWalk) {
  walk->player = nullptr;
  Walk(true);
  // Three seconds of walking would have finished the first stage of 1 s. Errors holds a single
  // line, so the missing player is not reported on every frame.
  Step(60 * 3);
  EXPECT_EQ(engine::Log::Count("first"), 0);
  EXPECT_EQ(Errors(), std::vector<std::string>{"'Walk': TheCountDown has no player."});
}

class Bridge : public ::testing::Test {
 protected:
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime.Step(1.0 / 60);
  }
  framework::Runtime runtime;
};

TEST_F(Bridge, PlantsRecycleRubbishBobsAndTheStopFlagIsShared) {
  engine::Engine& e = runtime.engine();
  auto* look = std::make_unique<engine::Sprite>().release();
  look->name = "reed";
  // Ownership passes to the engine here. The raw pointer stays valid for the sprite list and must
  // not be deleted.
  e.AddAsset(std::unique_ptr<engine::Sprite>(look));
  engine::SceneObject* plant = e.CreateObject("Plant");
  plant->transform().SetPosition({0.5f, 0.f, 3.f});
  plant->AddComponent<engine::SpriteRenderer>();
  auto* p = plant->AddComponent<Bridge_Plants>();
  // The plant scrolls to the left and is put back at x = 10 once it reaches 0. The rubbish has its
  // limit at -100, too far away to matter in this test.
  p->ToMax = 0.f;
  p->ToStart = 10.f;
  p->sprites = {look};
  engine::SceneObject* crap = e.CreateObject("Crap");
  auto* c = crap->AddComponent<Bridge_Plants>();
  c->isCrap = true;
  c->ToMax = -100.f;
  c->maxDown = -1.f;
  c->maxUp = 1.f;
  c->upDownSpeed = 1.f;
  c->goingDown = true;
  // In half a second both move 0.5 to the left: the plant from 0.5 to its limit at 0, the rubbish
  // from 0 to -0.5. The rubbish also sinks by 0.5.
  Step(30);
  EXPECT_NEAR(plant->transform().position().x, 0.f, 1e-4);
  // The plant was placed at z = 3, so the component itself brings it to depth 0.
  EXPECT_EQ(plant->transform().position().z, 0.f);
  // Stopped at ToMax, it stays there until scrolling resumes.
  p->StopMove();
  EXPECT_TRUE(Bridge_Plants::StopMoving);
  Step(30);
  EXPECT_NEAR(plant->transform().position().x, 0.f, 1e-4);
  EXPECT_NEAR(crap->transform().position().x, -0.5f, 1e-4);  // stopped: rubbish only bobs
  const float y = crap->transform().position().y;
  // Bobbing goes on while scrolling is stopped: a second half second at speed 1 takes the rubbish
  // from -0.5 to about -1, its lower end.
  EXPECT_LT(y, -0.99f);
  // The stop was set through the plant and is lifted through the rubbish, which works because the
  // flag is shared.
  c->StartMove();
  Step();
  // The plant waited at its limit, so the first frame after the stop recycles it. With one sprite
  // in the list, any pick gives "reed".
  EXPECT_EQ(plant->transform().position().x, 10.f);
  EXPECT_EQ(plant->GetComponent<engine::SpriteRenderer>()->sprite->name, "reed");
  // A fresh engine (a new run) starts with the flag clear.
  Bridge_Plants::StopMoving = true;
  framework::Runtime next;
  EXPECT_FALSE(Bridge_Plants::StopMoving);
}

TEST_F(Bridge, LeavesFallUnderTheFirstChildAndGoWhenTheirFallEnds) {
  engine::Engine& e = runtime.engine();
  engine::Diagnostics errors;
  auto data = nlohmann::json::parse(R"({"assets": [{"type": "AnimatorController", "name": "Fall", "fields": {"layers": [
      {"name": "Base", "states": [{"name": "still"}, {"name": "spin", "length": 0.5}, {"name": "drift", "length": 0.5}]}]}}],
    "templates": {"Leaf": {"name": "Leaf", "components": [{"type": "Animator", "fields": {"controller": "Fall"}}]}}})");
  engine::LoadResources(e, data, ".", "leaf.json", errors);
  ASSERT_TRUE(errors.empty());
  engine::SceneObject* rides = e.CreateObject("Rides");
  // This has to be the first child of Rides, since the spawner puts its leaves under that one.
  e.CreateObject("Leaves", rides);
  auto* spawner = rides->AddComponent<game::FunRides_LeafSpawnerAndAnimator>();
  spawner->_dayLeafPrefab = e.FindAsset<engine::Template>("Leaf");
  spawner->_timeBetweenLeaves = 0.1f;
  spawner->_animationNames = {"spin", "drift"};
  // A fixed seed makes the random choices the same on each run.
  engine::Random::Seed(3);
  Step(60 * 10);
  // 10 s at one leaf every 0.1 s make about 100 leaves, and each lives for its animation of 0.5 s:
  // 0.5 / 0.1 = 5 at a time.
  EXPECT_LE(spawner->leafCount(), 6u);  // about five in flight at any time, not a hundred
  EXPECT_GE(spawner->leafCount(), 4u);
  EXPECT_GE(rides->children().front()->children().size(), 4u);
  EXPECT_LE(rides->children().front()->children().size(), 7u);
  // An empty animation list is reported once, and leaves still come.
  spawner->_animationNames.clear();
  // One second asks for about ten more leaves, so a report for every leaf would be counted about
  // ten times.
  Step(60);
  EXPECT_EQ(engine::Log::Count("'Rides': FunRides_LeafSpawnerAndAnimator has no animation names."), 1);
}

TEST_F(Bridge, VodoraBlinksOnlyWhenIdleAndAZeroWaitDoesNotHang) {
  engine::Engine& e = runtime.engine();
  engine::Diagnostics errors;
  auto data = nlohmann::json::parse(R"({"assets": [{"type": "AnimatorController", "name": "Vodora", "fields": {
      "parameters": [{"name": "Idle", "type": "Bool"}, {"name": "CarryingStick", "type": "Bool"}],
      "layers": [{"name": "Base", "states": [{"name": "idle"}, {"name": "blink"}, {"name": "stick_blink"}]}]}}]})");
  engine::LoadResources(e, data, ".", "vodora.json", errors);
  ASSERT_TRUE(errors.empty()) << errors.Text();
  engine::SceneObject* vodora = e.CreateObject("Vodora");
  auto* r = vodora->AddComponent<engine::SpriteRenderer>();
  auto* a = vodora->AddComponent<engine::Animator>();
  a->SetController(e.FindAsset<engine::AnimatorController>("Vodora"));
  vodora->AddComponent<game::VodoraFlip>();  // both waits 0
  // With both waits at 0 the blinking must still give up its turn once a frame, or this step would
  // not return. Idle is false, so no blink starts.
  Step(3);
  EXPECT_EQ(a->CurrentStateName(0), "idle");
  a->SetBool("Idle", true);
  Step(2);
  EXPECT_EQ(a->CurrentStateName(0), "blink");
  // The same blink now uses the state for the carried stick; the flag is read again for each
  // blink.
  a->SetBool("CarryingStick", true);
  Step(2);
  EXPECT_EQ(a->CurrentStateName(0), "stick_blink");
  vodora->GetComponent<game::VodoraFlip>()->FlipMeX();
  EXPECT_TRUE(r->flipX);
}

TEST_F(Bridge, VomitFollowsVodAndAMissingVodIsReportedOnce) {
  engine::Engine& e = runtime.engine();
  engine::SceneObject* lonely = e.CreateObject("Lonely");
  lonely->AddComponent<game::VomitorTest>()->PlayPuke();
  // No object is called VOD yet. Three frames pass, and the log has to hold one line.
  Step(3);
  EXPECT_EQ(engine::Log::Count("'Lonely': VomitorTest has no sprite renderer of \"VOD\"."), 1);
  auto* vod = e.CreateObject("VOD")->AddComponent<engine::SpriteRenderer>();
  vod->sortingOrder = 4;
  vod->flipX = true;
  engine::SceneObject* puke = e.CreateObject("Puke");
  auto* own = puke->AddComponent<engine::SpriteRenderer>();
  auto* v = puke->AddComponent<game::VomitorTest>();
  Step();
  // One above VOD's sorting order of 4, so the puke is drawn in front.
  EXPECT_EQ(own->sortingOrder, 5);
  // VOD is already flipped, but the direction is not taken over until PlayPuke is called.
  EXPECT_FALSE(own->flipX);
  v->PlayPuke();
  Step();
  EXPECT_TRUE(own->flipX);
  // The flag is down again after one frame, so one call takes over the direction once.
  EXPECT_FALSE(v->playingPuke);
}

}  // namespace
