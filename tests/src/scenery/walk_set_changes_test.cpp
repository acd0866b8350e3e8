// The walking scenes' set changes and set-piece helpers.

#include "src/scenery/walk_set_changes.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/core/log.h"
#include "platform/engine/presentation/camera.h"
#include "platform/framework/constant_id.h"
#include "tests/src/scenery/scenery_fixture.h"

using namespace engine;
using namespace game;

namespace {

// Gives the tests fourteen sprites, s0 to s13, whose place in the list serves as their identity. A
// test hands a piece some of these and later asks SpriteIndex which one it shows.
class SetChanges : public testing_support::SceneryFixture {
 protected:
  void SetUp() override {
    SceneryFixture::SetUp();
    for (int i = 0; i < 14; ++i) {
      auto* s = AddAsset<Sprite>("s" + std::to_string(i));
      sprites.push_back(s);
    }
  }
  // The renderer goes on before T, so it is already there whatever T does when it is added. Nearly
  // every check reaches it through R, which returns null on an object without one.
  template <class T>
  T* Make(const std::string& name, Vector3 at = Vector3(0.f)) {
    SceneObject* o = E().CreateObject(name);
    o->transform().SetPosition(at);
    o->AddComponent<SpriteRenderer>();
    return o->AddComponent<T>();
  }
  static SpriteRenderer* R(const Component* c) { return c->object().GetComponent<SpriteRenderer>(); }
  // Compares addresses, not names. The result is -1 when the renderer shows no sprite or one from
  // outside the list.
  int SpriteIndex(const Component* c) const {
    for (size_t i = 0; i < sprites.size(); ++i)
      if (R(c)->sprite.get() == sprites[i]) return int(i);
    return -1;
  }
  // Takes the first n sprites. n must not exceed 14, because the end iterator is computed without
  // a check.
  std::vector<Ref<Sprite>> Refs(int n) const { return {sprites.begin(), sprites.begin() + n}; }

  std::vector<Sprite*> sprites;
};

TEST_F(SetChanges, ABackgroundTreeWrapsJustBelowTheEdgeAndRerolls) {
  auto* tree = Make<ChangeWalkBGTrees>("Middle_trees_02", {-12.99f, 0.5f, 2.f});
  tree->sprites = Refs(14);
  tree->speed = 1.2f;  // 0.02 a frame
  // One frame takes x from -12.99 to -13.01, just below the edge at -13. The tree then lands on 13
  // itself, so the 0.01 of overshoot is dropped and not carried over.
  Step();
  EXPECT_FLOAT_EQ(tree->transform().position().x, 13.f);
  EXPECT_EQ(tree->transform().position().z, 2.f);
  // The flag is down again after the wrap, which leaves the tree free to wrap the next time round.
  // The unknown name further down is the contrast: its flag stays up.
  EXPECT_FALSE(tree->changed);
  const int shown = SpriteIndex(tree);
  // For this name the choice lies between the last two of the fourteen sprites. Either may come
  // up, so the test accepts both and prints the index if it is neither.
  EXPECT_TRUE(shown == 12 || shown == 13) << shown;
}

TEST_F(SetChanges, TheStoryHoldsTheBackgroundButNotTheForeground) {
  // Local 0 holds back only the wrap of pieces without FGPLANTS; their scrolling goes on. Local 1,
  // set later in this test, stops the scrolling too.
  Vars().SetLocalInt(0, 1);
  auto* back = Make<ChangeWalkBGTrees>("BG_trees_01", {-12.9f, 0.f, 0.f});
  auto* front = Make<ChangeWalkBGTrees>("FG_B1_01", {-12.9f, 0.f, 0.f});
  back->sprites = front->sprites = Refs(14);
  back->speed = front->speed = 6.f;
  front->FGPLANTS = true;
  // At speed 6 a frame moves 0.1, so x goes from -12.9 to -13.0 and then to -13.1. That is why two
  // frames are needed before the two pieces differ.
  Step(2);
  EXPECT_LT(back->transform().position().x, -13.f);  // scrolls on without wrapping
  EXPECT_FLOAT_EQ(front->transform().position().x, 13.f);  // -13 is not below the edge; -13.1 is
  Vars().SetLocalInt(1, 1);  // the whole set stands still
  const float x = back->transform().position().x;
  Step(5);
  EXPECT_EQ(back->transform().position().x, x);
}

TEST_F(SetChanges, AnUnknownBackgroundNameWrapsOnce) {
  auto* odd = Make<ChangeWalkBGTrees>("Cloud", {-12.9f, 0.f, 0.f});
  odd->speed = 6.f;
  Step(2);
  EXPECT_TRUE(odd->changed);
  // Puts the piece back where it started without lowering its flag. The same two frames now carry
  // it to -13.1 and leave it there, which shows that the raised flag blocks a second wrap.
  odd->transform().SetPosition({-12.9f, 0.f, 0.f});
  Step(2);
  EXPECT_LT(odd->transform().position().x, -13.f);
}

TEST_F(SetChanges, ShortSpriteListsAreReportedNotRead) {
  auto* tree = Make<ChangeWalkBGTrees>("Faraway_BG_03", {-12.99f, 0.f, 0.f});
  // Three sprites are too few for the index this name leads to. The bad index must cost one log
  // line and the new sprite, but not the move back to 13.
  tree->sprites = Refs(3);
  tree->speed = 6.f;
  Step();
  EXPECT_EQ(LinesWith("ChangeWalkBGTrees sprites index"), 1);
  EXPECT_FLOAT_EQ(tree->transform().position().x, 13.f);
}

// Each set piece whose scene partner is missing writes its one line and does
// what it still can.
TEST_F(SetChanges, MissingPartnersWriteOneLineEachAndThePieceCarriesOn) {
  auto* tree = Make<ChangeWalkBGTrees>("FG_tree_01", {-13.05f, 0.f, 0.f});  // no "Birdhouse"
  tree->FGPLANTS = true;
  tree->sprites = Refs(14);
  tree->speed = 6.f;
  Make<ChangeCar>("Car");  // no npc, no car sprites
  auto* plants = Make<ChangePlants>("Plants");
  plants->obj = {E().CreateObject("Plant0")};  // one plant of five
  plants->obj[0]->AddComponent<SpriteRenderer>();
  plants->sprites = Refs(4);
  auto* kill = Make<Roadkill>("Roadkill");  // no "Main Camera"
  kill->mat = AddAsset<Material>("Invert");
  SceneObject* catObject = E().CreateObject("Cat");  // no visibility memory, no stand-in
  catObject->AddComponent<SpriteRenderer>();
  auto* cat = catObject->AddComponent<Catscript>();
  Step();
  // The tree is put back and its flag lowered so that the second Step can run into the absent
  // Birdhouse again. The count of 1 below then shows that the line is written once and not at each
  // attempt.
  tree->transform().SetPosition({-13.05f, 0.f, 0.f});
  tree->changed = false;
  Step();
  // Both calls meet the absent filter, yet one line is expected for the pair. The material is
  // still driven, so its effect amount is back at 0 after InvertOFF.
  kill->InvertON();
  kill->InvertOFF();
  // This one call has two partners to miss and writes a line for each. It must still hide the cat
  // and set local 2, as the last two checks require.
  cat->PopPosition();
  const struct {
    const char* line;
  } cases[] = {{"'FG_tree_01': ChangeWalkBGTrees has no \"Birdhouse\" sprite."},
               {"'Car': ChangeCar has no npc."},
               {"'Plants': ChangePlants obj index 1 is out of range (1 entries)."},
               {"'Roadkill': Roadkill has no noisy glitch filter on \"Main Camera\"."},
               {"'Cat': Catscript has no _VavedezoRo."},
               {"'Cat': Catscript has no visibility memory on itself or a parent."}};
  for (const auto& c : cases) EXPECT_EQ(LinesWith(c.line), 1) << c.line;
  EXPECT_NE(plants->obj[0]->GetComponent<SpriteRenderer>()->sprite.get(), nullptr);  // the plant there is dressed
  EXPECT_EQ(kill->mat->GetFloat(Roadkill::kEffectAmount), 0.f);
  EXPECT_FALSE(R(cat)->enabled());
  EXPECT_TRUE(Vars().GetLocalBool(2));
}

TEST_F(SetChanges, ParkedCarsNeverLeaveMoreThanThreeEmptyPlacesInARow) {
  auto* place = Make<WalkCarSpriteChange>("Parking");
  // Uses sprites 1 and 2, so a place that shows a car can't be confused with the -1 of an empty
  // renderer.
  place->carOne = sprites[1];
  place->carTwo = sprites[2];
  int emptyRun = 0, longest = 0, cars = 0;
  for (int i = 0; i < 2000; ++i) {
    place->ChangeCar();
    if (R(place)->enabled()) {
      ++cars;
      emptyRun = 0;
      EXPECT_TRUE(SpriteIndex(place) == 1 || SpriteIndex(place) == 2);
    } else {
      // The increment comes first, so the current empty place counts towards the run it is
      // compared with.
      longest = std::max(longest, ++emptyRun);
    }
  }
  EXPECT_LE(longest, 3);
  // With no run longer than three, 2000 places hold at least 500 cars, since 500 cars leave room
  // for up to 501 * 3 = 1503 empty places. The check asks for just more than that minimum.
  EXPECT_GT(cars, 500);
}

TEST_F(SetChanges, BushesAndPlantsNeverRepeatAcrossTheClass) {
  auto* a = Make<WalkChangeBush>("BushA");
  auto* b = Make<WalkChangeBush>("BushB");
  for (auto* bush : {a, b}) {
    bush->FGTree1 = sprites[1];
    bush->FGTree2 = sprites[2];
  }
  int last = 0;
  for (int i = 0; i < 300; ++i) {
    // Even rounds use b and odd rounds use a. A memory kept per bush would let the same sprite
    // come up twice in a row here, so the last pick has to be shared through the static
    // previousWalkBush.
    WalkChangeBush* bush = i % 2 ? a : b;
    bush->ChangeFrontBush();
    // A round that shows no bush is skipped and leaves `last` alone. The next bush shown is then
    // compared with the last one really seen, however many empty rounds lie between.
    if (R(bush)->enabled() && SpriteIndex(bush) > 0) {
      if (i > 0) {
        EXPECT_NE(SpriteIndex(bush), last);
      }
      last = SpriteIndex(bush);
      EXPECT_EQ(WalkChangeBush::previousWalkBush, last);
    }
    // Clears what the round left behind, so the next reading of this bush can only come from its
    // own ChangeFrontBush call.
    R(bush)->SetEnabled(true);
    R(bush)->sprite = nullptr;
  }
}

TEST_F(SetChanges, CrackHandlerOpensOneCrackAtATimeAndStopsAtTheLast) {
  auto* cracks = Make<CrackHandler>("Cracks");
  std::vector<ConstantTranslate*> translators;
  for (int i = 0; i < 2; ++i) {
    auto* t = Make<ConstantTranslate>("Crack" + std::to_string(i));
    t->SetEnabled(false);
    translators.push_back(t);
    cracks->_translators.push_back(t);
  }
  cracks->CrackNext();
  EXPECT_TRUE(translators[0]->enabled());
  EXPECT_FALSE(translators[1]->enabled());
  cracks->CrackNext();
  // The third call finds both cracks open. The index must stay at 2, the size of the list, and the
  // empty log shows that running past the last crack is not reported.
  cracks->CrackNext();
  EXPECT_TRUE(translators[1]->enabled());
  EXPECT_EQ(cracks->_crackGOIndex, 2);
  EXPECT_TRUE(Log::Entries().empty());
}

TEST_F(SetChanges, RoadkillWithoutEffectsInvertsButLeavesTheGlitchOff) {
  SceneObject* camera = E().CreateObject("Main Camera");
  camera->AddComponent<Camera>();
  auto* glitch = camera->AddComponent<NoisyGlitchFilter>();
  auto* kill = Make<Roadkill>("Roadkill");
  kill->mat = AddAsset<Material>("Invert");
  kill->NoEffects = true;
  Step();
  kill->InvertON();
  EXPECT_EQ(kill->mat->GetFloat(Roadkill::kEffectAmount), 1.f);
  EXPECT_EQ(glitch->noiseAmount, 0.f);
  EXPECT_EQ(glitch->glitchAmount, 0.f);
  // The flag is read at each InvertON, so clearing it works without a restart. The filter then
  // gets _noiseAmount unchanged, here 0.45.
  kill->NoEffects = false;
  kill->_noiseAmount = 0.45f;
  kill->InvertON();
  EXPECT_EQ(glitch->noiseAmount, 0.45f);
  kill->InvertOFF();
  EXPECT_EQ(kill->mat->GetFloat(Roadkill::kEffectAmount), 0.f);
  EXPECT_EQ(glitch->noiseAmount, 0.f);
  kill->mat = nullptr;
  kill->InvertON();
  EXPECT_TRUE(Log::Contains("is null"));
}

TEST_F(SetChanges, StoneAndSpatialBlendFollowTheirInputs) {
  std::vector<SpriteRenderer*> shown;
  auto* stone = E().CreateObject("Stones");
  // The object is switched off before ChangeStone goes on, so the pick waits for SetActive(true),
  // when the list and local 8 are filled in. Switching it off and on again makes it pick anew.
  stone->SetActive(false);
  auto* pick = stone->AddComponent<ChangeStone>();
  for (int i = 0; i < 3; ++i) {
    SceneObject* s = E().CreateObject("Stone" + std::to_string(i));
    auto* r = s->AddComponent<SpriteRenderer>();
    r->SetEnabled(false);
    shown.push_back(r);
    pick->_stones.push_back(s);
  }
  Vars().SetLocalInt(8, 2);
  stone->SetActive(true);
  EXPECT_TRUE(shown[2]->enabled());
  EXPECT_FALSE(shown[0]->enabled());
  stone->SetActive(false);
  Vars().SetLocalInt(8, 7);  // out of range: one line, nothing shown
  stone->SetActive(true);
  EXPECT_EQ(LinesWith("ChangeStone _stones index 7 is out of range"), 1);

  auto* space = Make<ChangeSpace>("Sound");
  auto* source = space->object().AddComponent<AudioSource>();
  Step(60);
  // The blend moves in frame-sized steps and may stop a little off its mark, so the tolerance is
  // one frame of 1/60 plus room for rounding.
  EXPECT_NEAR(source->spatialBlend, 0.5f, 1.f / 60.f + 1e-5f);
  space->MaxOut();
  Step(60);
  EXPECT_NEAR(source->spatialBlend, 1.f, 1.f / 60.f + 1e-5f);
  space->Fador();
  Step(90);
  EXPECT_LE(source->spatialBlend, 0.f);
}

TEST_F(SetChanges, TheCatLeavesAndIsRemembered) {
  SceneObject* house = E().CreateObject("House");
  auto* memory = house->AddComponent<framework::RememberVisibility>();
  SceneObject* standIn = E().CreateObject("StandIn");
  standIn->SetActive(false);
  // The cat is a child of House, which carries the visibility memory, so PopPosition has to look
  // beyond the cat itself to find it.
  SceneObject* catObject = E().CreateObject("Cat", house);
  catObject->AddComponent<SpriteRenderer>();
  auto* cat = catObject->AddComponent<Catscript>();
  cat->_VavedezoRo = standIn;
  cat->PopPosition();
  EXPECT_TRUE(standIn->activeSelf());
  EXPECT_EQ(memory->startState, framework::RememberVisibility::StartState::Off);
  EXPECT_FALSE(R(cat)->enabled());
  EXPECT_TRUE(Vars().GetLocalBool(2));
}

}  // namespace
