// Enablers, visibility mirrors, toggles, particle helpers, lifetimes and triggers.

#include "src/components/enablers.h"
#include "tests/src/components/component_scene_fixture.h"

using namespace components_testing;

namespace {

// Counts the calls an authored event makes.
class EnablerTestCounter : public Component {
 public:
  // Public so that tests can read it directly; it goes up by one for each call of Hit and is never
  // reset.
  int hits = 0;
  void Hit() { ++hits; }
};

}  // namespace

// Makes the type loadable by name from scene JSON and lets authored events reach Hit by its
// operation name. The trigger tests need both, the toggle tests only the first.
VQ_COMPONENT(EnablerTestCounter) { t.Operation("Hit", &EnablerTestCounter::Hit); }

namespace {

// ------------------------------------------------------------------ enablers

TEST_F(EnablerTest, EnableInSequenceBringsObjectsOnOneByOneThenRests) {
  // Equal minimum and maximum times take the chance out of the waits, so each object has an exact
  // moment to be checked against.
  Load(R"({"objects": [
    {"name": "Seq", "components": [{"type": "EnableInSequence", "fields": {
      "minTime": 1, "maxTime": 1, "objectToEnable": ["O1", "O2", "O3"]}}]},
    {"name": "O1", "active": false}, {"name": "O2", "active": false}, {"name": "O3", "active": false}]})");
  std::vector<double> cameOn;
  const char* names[] = {"O1", "O2", "O3"};
  size_t next = 0;
  // The third object is due at about 3 s, so five seconds also cover the time after the end of the
  // list.
  for (int frame = 0; frame < 300; ++frame) {
    Step();
    int on = 0;
    for (const char* n : names) on += Active(n);
    // next counts the objects already recorded, so one more than that may be on in this frame. Two
    // appearing together would break the limit.
    EXPECT_LE(on, int(next) + 1) << "at most one a frame";
    // Looks only at the object that is due next, so an object coming on out of order never gets
    // recorded in its place.
    if (next < 3 && Active(names[next])) {
      cameOn.push_back(Time::GameTime());
      ++next;
    }
  }
  const double first = 1.0 / 60;  // the first tick's clock
  ASSERT_EQ(cameOn.size(), 3u);
  // The waits count from the first tick and not from 0: the first object is expected at 1/60 + 1,
  // about 1.017 s, give or take one and a half frames.
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(cameOn[i], first + double(i + 1), 1.5 / 60) << i;
  // One past the last entry, which is where the sequence rests. The empty log shows that it does
  // not go on to report a fourth entry.
  EXPECT_EQ(Get<game::EnableInSequence>("Seq")->index, 3);
  EXPECT_TRUE(Log::Entries().empty());
}

TEST_F(EnablerTest, EnableInSequenceWithItsDefaultEmptyEntryLogsOnce) {
  Load(R"({"objects": [{"name": "Seq", "components": [{"type": "EnableInSequence"}]}]})");
  // The list is not authored here, so the single empty entry is the component's own default.
  EXPECT_EQ(Get<game::EnableInSequence>("Seq")->objectToEnable.size(), 1u);
  Step(10);
  // Ten frames give the component time to repeat itself; one line means that it gives up after the
  // first report.
  EXPECT_EQ(Log::Count("'Seq': EnableInSequence has no object in entry 0."), 1);
}

TEST_F(EnablerTest, EnableRandomChildActivatesExactlyOneChild) {
  std::set<std::string> chosen;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    Engine fresh;
    // The generator is not part of the engine object, so it is seeded on its own before each load.
    // The child is already chosen when loading ends, as no frame is stepped.
    Random::Seed(seed);
    ASSERT_TRUE(LoadScene(fresh, R"({"objects": [{"name": "P", "components": [{"type": "EnableRandomChild"}], "children": [
      {"name": "a", "active": false}, {"name": "b", "active": false}, {"name": "c", "active": false}]}]})").empty());
    int on = 0;
    for (SceneObject* child : fresh.Find("P")->children()) {
      on += child->activeSelf();
      if (child->activeSelf()) chosen.insert(child->name);
    }
    EXPECT_EQ(on, 1) << seed;
  }
  // Exactly one child per seed could also mean the same child every time. Over twelve seeds at
  // least two different ones must turn up.
  EXPECT_GT(chosen.size(), 1u);
}

TEST_F(EnablerTest, ChanceToEnableAtZeroNeverAndAtOneAlwaysActivatesOne) {
  struct Case {
    float chance;
    int expectedOn;  // -1: either
  };
  // The two ends of the range have fixed results for every seed. One half can go either way, so it
  // is judged over all its runs.
  const Case cases[] = {{0.f, 0}, {1.f, 1}, {0.5f, -1}};
  for (const Case& c : cases) {
    int runsWithOne = 0;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
      Engine fresh;
      Random::Seed(seed);
      ASSERT_TRUE(LoadScene(fresh, R"({"objects": [
        {"name": "C", "components": [{"type": "ChanceToEnable", "fields": {"_chanceToEnable": )" +
                                       std::to_string(c.chance) + R"(, "_objectsToEnable": ["x", "y", "z"]}}]},
        {"name": "x", "active": false}, {"name": "y", "active": false}, {"name": "z", "active": false}]})")
                      .empty());
      int on = 0;
      // Counts x, y and z only: names of one letter, leaving out C, which holds the component
      // itself.
      fresh.ForEachObject([&](SceneObject& o) { on += o.name.size() == 1 && o.name != "C" && o.activeSelf(); });
      // Holds for every chance, since a hit activates one object of the list and not all three.
      EXPECT_LE(on, 1);
      if (c.expectedOn >= 0) {
        EXPECT_EQ(on, c.expectedOn) << c.chance << " seed " << seed;
      }
      runsWithOne += on;
    }
    if (c.expectedOn < 0) {
      // With one half, twenty seeds must give both outcomes at least once. The seeds are fixed, so
      // the result is the same on every run.
      EXPECT_GT(runsWithOne, 0);
      EXPECT_LT(runsWithOne, 20);
    }
  }
}

TEST_F(EnablerTest, ChanceToEnableDefaultsToOneHalf) {
  // Built without an engine or a scene, so the value read is the field's own default.
  EXPECT_FLOAT_EQ(game::ChanceToEnable()._chanceToEnable, 0.5f);
}

TEST_F(EnablerTest, TogglesFlipEachComponentByItsOwnFlag) {
  // The sprite starts enabled and the counter disabled. Toggling One turns the sprite off, the
  // first toggle of Two turns both on and the second turns both off.
  Load(R"({"objects": [
    {"name": "T", "components": [{"type": "SpriteRenderer"}, {"type": "EnablerTestCounter", "enabled": false}]},
    {"name": "One", "components": [{"type": "ToggleComponent", "fields": {"_targetComponent": "T"}}]},
    {"name": "Two", "components": [{"type": "ToggleComponents", "fields": {"_targetComponents": [
      {"object": "T", "component": "SpriteRenderer"}, {"object": "T", "component": "EnablerTestCounter"}]}}]}]})");
  auto* sprite = Get<SpriteRenderer>("T");
  auto* counter = Get<EnablerTestCounter>("T");
  Get<game::ToggleComponent>("One")->Toggle();  // a plain path: the first component after the transform
  EXPECT_FALSE(sprite->enabled());
  ASSERT_TRUE(Obj("Two")->GetComponent<game::ToggleComponents>()->Call("Toggle"));
  EXPECT_TRUE(sprite->enabled());
  EXPECT_TRUE(counter->enabled());
  Get<game::ToggleComponents>("Two")->Toggle();
  EXPECT_FALSE(sprite->enabled());
  EXPECT_FALSE(counter->enabled());
}

TEST_F(EnablerTest, ACopyTogglesItsOwnComponentOfTheSameType) {
  // The reference points at a child inside the object that is cloned, and names the second
  // component there, so both the path and the type have to carry over to the copy.
  Load(R"({"objects": [{"name": "Kit", "components": [{"type": "ToggleComponent", "fields": {
      "_targetComponent": {"object": "Kit/T", "component": "EnablerTestCounter"}}}],
    "children": [{"name": "T", "components": [{"type": "SpriteRenderer"}, {"type": "EnablerTestCounter"}]}]}]})");
  SceneObject* copy = e.Clone(*Obj("Kit"));
  ASSERT_NE(copy, nullptr);
  copy->GetComponent<game::ToggleComponent>()->Toggle();
  EXPECT_FALSE(copy->children()[0]->GetComponent<EnablerTestCounter>()->enabled());
  // The sprite is the first component on T. If the copied reference lost its type and fell back to
  // the first component, this one would have been switched off.
  EXPECT_TRUE(copy->children()[0]->GetComponent<SpriteRenderer>()->enabled());
  // Both children are now called T. Get returns the first match it visits, which is the original.
  EXPECT_TRUE(Get<EnablerTestCounter>("T")->enabled());  // the original's is left alone
}

TEST_F(EnablerTest, AComponentReferenceMustNameAComponentThere) {
  // A reference to a type the object lacks is an error at load time, whereas a reference left out
  // loads well and is only reported when Toggle is called.
  const auto errors = LoadScene(e, R"({"objects": [{"name": "T"},
    {"name": "One", "components": [{"type": "ToggleComponent", "fields": {"_targetComponent": {"object": "T", "component": "Button"}}}]}]})");
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.front().find("object T has no Button"), std::string::npos) << errors.front();
  // A new engine, because e has already been given the scene that failed.
  Engine fresh;
  ASSERT_TRUE(LoadScene(fresh, R"({"objects": [{"name": "One", "components": [{"type": "ToggleComponent"}]}]})").empty());
  fresh.Find("One")->GetComponent<game::ToggleComponent>()->Toggle();
  EXPECT_TRUE(Log::Contains("'One': ToggleComponent has no target component."));
}

// ------------------------------------------------------------ visibility mirrors

TEST_F(EnablerTest, MirrorsCopyActivityAndEnabledFlagsInTheirPhase) {
  // ByObject and ByRenderer begin inactive and ByList active. Each target hangs on Leaf, on R2 or
  // on both, so switching those two separately shows which source a mirror follows.
  Load(R"({"objects": [
    {"name": "Src", "children": [{"name": "Leaf", "components": [{"type": "SpriteRenderer"}]}]},
    {"name": "R2", "components": [{"type": "SpriteRenderer"}]},
    {"name": "ByObject", "active": false}, {"name": "ByRenderer", "active": false}, {"name": "ByList"},
    {"name": "M", "components": [
      {"type": "CopyActiveness", "fields": {"_sourceGO": "Src/Leaf", "_targetGO": "ByObject"}},
      {"type": "CopyActivenesFromRenderer", "fields": {"_sourceRenderer": "Src/Leaf", "_targetGO": "ByRenderer"}},
      {"type": "CopyActivenessFromRenderers", "fields": {"_sourceRenderers": ["Src/Leaf", "R2"], "_targetGO": "ByList"}}]},
    {"name": "Kid", "components": [{"type": "SpriteRenderer"}, {"type": "CheckMyParentSprite", "fields": {"myparent": "R2"}}]},
    {"name": "Btn", "components": [{"type": "Image"}, {"type": "Button"},
      {"type": "CopyRendererActivenessToButton", "fields": {"_targetRenderer": "R2"}}]}]})");
  Step();
  EXPECT_TRUE(Active("ByObject"));
  EXPECT_TRUE(Active("ByRenderer"));
  EXPECT_TRUE(Active("ByList"));
  Obj("Src")->SetActive(false);  // Leaf stays active itself, not in the hierarchy
  // Acts on four mirrors at once: the list, the kid's sprite, and the button with its image.
  Get<SpriteRenderer>("R2")->SetEnabled(false);
  Step();
  EXPECT_FALSE(Active("ByObject"));
  EXPECT_TRUE(Active("ByRenderer"));  // the leaf's renderer is still enabled
  EXPECT_FALSE(Active("ByList"));     // the last renderer of the list decides
  EXPECT_FALSE(Get<SpriteRenderer>("Kid")->enabled());
  EXPECT_FALSE(Get<Button>("Btn")->enabled());
  EXPECT_FALSE(Get<Image>("Btn")->enabled());
  Get<SpriteRenderer>("R2")->SetEnabled(true);
  // The flags are now the other way round: R2 on and Leaf off. ByRenderer and ByList must
  // therefore swap as well, although Leaf is still inactive through its parent.
  Get<SpriteRenderer>("Leaf")->SetEnabled(false);
  Step();
  EXPECT_FALSE(Active("ByRenderer"));
  EXPECT_TRUE(Active("ByList"));
  EXPECT_TRUE(Get<SpriteRenderer>("Kid")->enabled());
  EXPECT_TRUE(Get<Button>("Btn")->enabled());
  // The image was not authored in the scene, so the component has to find it on its own object.
  EXPECT_EQ(Get<game::CopyRendererActivenessToButton>("Btn")->_image.get(), Get<Image>("Btn"));
}

TEST_F(EnablerTest, AMirrorWithoutItsSourceSaysSoOnce) {
  Load(R"({"objects": [{"name": "M", "components": [{"type": "CopyActiveness"}, {"type": "CheckMyParentSprite"}]}]})");
  // The mirrors work every frame, so five frames would give five lines each if the report were not
  // held to one.
  Step(5);
  EXPECT_EQ(Log::Count("'M': CopyActiveness has no source object."), 1);
  EXPECT_EQ(Log::Count("'M': CheckMyParentSprite has no parent sprite renderer."), 1);
}

// ------------------------------------------------------------------ particles

TEST_F(EnablerTest, ParticleSystemInstantiaterCopiesAtTheTemplatesPlacementOrLogs) {
  // Own names no parent and Other names Holder, so the copies go under the component's own object
  // in the first case and under Holder in the second.
  Load(R"({"templates": {"Spark": {"name": "Spark", "position": [1, 2, 0], "components": [{"type": "ParticleSystem"}]}},
    "objects": [
      {"name": "Own", "position": [10, 0, 0], "components": [{"type": "ParticleSystemInstantiater", "fields": {"ParticleSystems": ["Spark"]}}]},
      {"name": "Holder", "position": [0, 5, 0]},
      {"name": "Other", "components": [{"type": "ParticleSystemInstantiater", "fields": {"ParticleSystems": ["Spark", null], "Parent": "Holder"}}]}]})");
  Step();
  auto* own = Get<game::ParticleSystemInstantiater>("Own");
  own->InstantiateEmitter(-1);
  // The list has one entry, so 1 is the first index beyond its end. Neither bad index may leave a
  // child behind.
  own->InstantiateEmitter(1);
  EXPECT_TRUE(Log::Contains("Tried to instantiate particle system using a negative index"));
  EXPECT_TRUE(Log::Contains("Tried to instantiate particle system using an index out of range"));
  EXPECT_EQ(Obj("Own")->children().size(), 0u);
  ASSERT_TRUE(own->Call("InstantiateEmitter", {0}));  // reached by name, as animation events do
  ASSERT_EQ(Obj("Own")->children().size(), 1u);
  // The template's placement is taken relative to the parent: (10, 0, 0) plus (1, 2, 0) gives (11,
  // 2, 0).
  EXPECT_EQ(Obj("Own")->children()[0]->transform().position(), Vector3(11, 2, 0));
  Get<game::ParticleSystemInstantiater>("Other")->InstantiateEmitter(0);
  // Index 1 is in range here but its entry is null, so it gets a message of its own and Holder
  // keeps a single child.
  Get<game::ParticleSystemInstantiater>("Other")->InstantiateEmitter(1);
  ASSERT_EQ(Obj("Holder")->children().size(), 1u);
  EXPECT_EQ(Obj("Holder")->children()[0]->transform().position(), Vector3(1, 7, 0));
  EXPECT_TRUE(Log::Contains("'Other': ParticleSystemInstantiater has no template in entry 1."));
}

TEST_F(EnablerTest, ParticleEmissionTogglerLogsEachSystemThenFlipsOrStopsIt) {
  // Rain starts with its emission on and Snow with it off, so a toggle that gave both the same
  // value would be caught.
  Load(R"({"objects": [{"name": "Rain", "components": [{"type": "ParticleSystem"}]},
    {"name": "Snow", "components": [{"type": "ParticleSystem", "fields": {"emission": {"enabled": false}}}]},
    {"name": "T", "components": [{"type": "ParticleEmissionToggler", "fields": {"_particleSystemsToToggle": ["Rain", "Snow"]}}]}]})");
  auto* rain = Get<ParticleSystem>("Rain");
  auto* snow = Get<ParticleSystem>("Snow");
  auto* t = Get<game::ParticleEmissionToggler>("T");
  // The checks below count entries and read them by position, so the log has to be empty first.
  Log::Clear();
  t->ToggleParticleEmission();
  EXPECT_FALSE(rain->emission.enabled);
  EXPECT_TRUE(snow->emission.enabled);
  // Two lines for each system, in list order: 0 and 1 belong to Rain, 2 and 3 to Snow. The system
  // comes first and its emission second.
  ASSERT_EQ(Log::Entries().size(), 4u);
  EXPECT_EQ(Log::Entries()[0].text, rain->ToString());
  EXPECT_EQ(Log::Entries()[2].text, snow->ToString());
  EXPECT_EQ(Log::Entries()[3].text, "Snow (ParticleSystem.EmissionModule, disabled)");  // as it was before the flip
  // Rain is already off and must stay off, so this sets the flag and does not flip it. It logs the
  // same four lines, which makes eight.
  t->DisableParticleEmission();
  EXPECT_FALSE(rain->emission.enabled);
  EXPECT_FALSE(snow->emission.enabled);
  EXPECT_EQ(Log::Entries().size(), 8u);
}

// ------------------------------------------------------------------ lifetime and triggers

TEST_F(EnablerTest, DestroyAfterSecondsAndDestroyMyselfPlox) {
  Load(R"({"assets": [{"type": "AnimatorController", "name": "C", "fields": {"layers": [{"states": [{"name": "S"}]}]}}],
    "objects": [{"name": "Timed", "components": [{"type": "DestroyAfterSeconds", "fields": {"_timeBeforeDelete": 0.5}}]},
      {"name": "Default", "components": [{"type": "DestroyAfterSeconds"}]},
      {"name": "Plox", "components": [{"type": "DestroyMyselfPlox"}], "children": [
        {"name": "Puff", "components": [{"type": "Animator", "fields": {"controller": "C"}}]}]}]})");
  // 20 frames are about 0.33 s and the 12 after them bring it to 0.53 s, on either side of the
  // half second authored for Timed.
  Step(20);
  EXPECT_NE(e.Find("Timed"), nullptr);
  Step(12);
  EXPECT_EQ(e.Find("Timed"), nullptr);
  EXPECT_NE(e.Find("Default"), nullptr);
  // 182 frames in all, a little over three seconds, by which time the default delay has run out
  // too.
  Step(150);
  EXPECT_EQ(e.Find("Default"), nullptr);
  EXPECT_NE(e.Find("Plox"), nullptr);  // its child's animator keeps it
  // Removes only the animator component; Puff itself stays. So it is the animator that holds Plox
  // back and not the mere presence of a child.
  e.Destroy(Get<Animator>("Puff"));
  Step(2);
  EXPECT_EQ(e.Find("Plox"), nullptr);
}

TEST_F(EnablerTest, WaitForEffectStopsResumesAndHurriesItsCharacter) {
  Load(R"({"objects": [{"name": "Dewd", "components": [{"type": "Character", "fields": {"walkSpeedScale": 0.75}},
                                                     {"type": "WaitForEffect"}]},
                       {"name": "Nobody", "components": [{"type": "WaitForEffect"}]}]})");
  // The character and its speed are picked up by the time the first frame ends, so this must come
  // before the checks and calls below.
  Step();
  auto* w = Get<game::WaitForEffect>("Dewd");
  auto* dewd = Get<framework::Character>("Dewd");
  EXPECT_EQ(w->dewd.get(), dewd);
  EXPECT_FLOAT_EQ(w->mySpeed, 0.75f);
  // The last two steps matter most: after GTFO has set 3, stopping and continuing must return to
  // the authored 0.75 and not to the last speed.
  const std::pair<const char*, float> steps[] = {{"StopMyself", 0.f}, {"ContinueWalking", 0.75f}, {"GTFO", 3.f},
                                                 {"StopMyself", 0.f}, {"ContinueWalking", 0.75f}};
  for (const auto& [op, scale] : steps) {
    ASSERT_TRUE(w->Call(op)) << op;
    EXPECT_FLOAT_EQ(dewd->walkSpeedScale, scale) << op;
  }
  EXPECT_TRUE(Log::Contains("'Nobody': WaitForEffect has no character."));
  Get<game::WaitForEffect>("Nobody")->GTFO();
  // One line comes from the start without a character and the second from calling GTFO, which must
  // also cope with having none.
  EXPECT_EQ(Log::Count("'Nobody': WaitForEffect has no character."), 2);
}

TEST_F(EnablerTest, SimpleTriggerEnter2DMatchesTheNameExactly) {
  Load(R"({"objects": [
    {"name": "Gate", "components": [{"type": "BoxCollider2D", "fields": {"isTrigger": true}},
      {"type": "SimpleTriggerEnter2D", "fields": {"_targetName": "Player",
        "_event": [{"object": "Counter", "component": "EnablerTestCounter", "operation": "Hit"}]}}]},
    {"name": "Counter", "components": [{"type": "EnablerTestCounter"}]},
    {"name": "player", "components": [{"type": "BoxCollider2D"}]},
    {"name": "Player", "components": [{"type": "BoxCollider2D"}]},
    {"name": "Player ", "components": [{"type": "BoxCollider2D"}]}]})");
  auto* gate = Get<game::SimpleTriggerEnter2D>("Gate");
  // A pointer to the live counter, so both checks below read its current value.
  const int* hits = &Get<EnablerTestCounter>("Counter")->hits;
  // Wrong case and a trailing space must both fail to match. No object is called PLAYER, so that
  // name finds nothing and is skipped.
  for (const char* name : {"player", "Player ", "PLAYER"})
    if (SceneObject* o = Obj(name)) gate->OnTriggerEnter(*o->GetComponent<Collider2D>());
  EXPECT_EQ(*hits, 0);
  // The handler is called directly and no frame is stepped, so the count depends on the name
  // comparison alone.
  gate->OnTriggerEnter(*Get<Collider2D>("Player"));
  EXPECT_EQ(*hits, 1);
}

TEST_F(EnablerTest, SimpleTriggerEnter2DHearsTheWorldsContacts) {
  // Here the physics world has to deliver the contact. The player has a body without gravity, so
  // it stays three units above the gate until the test moves it.
  Load(R"({"objects": [
    {"name": "Gate", "components": [{"type": "BoxCollider2D", "fields": {"isTrigger": true}},
      {"type": "SimpleTriggerEnter2D", "fields": {"_targetName": "Player",
        "_event": [{"object": "Counter", "component": "EnablerTestCounter", "operation": "Hit"}]}}]},
    {"name": "Counter", "components": [{"type": "EnablerTestCounter"}]},
    {"name": "Player", "position": [0, 3, 0], "components": [{"type": "Rigidbody2D", "fields": {"gravityScale": 0}}, {"type": "BoxCollider2D"}]}]})");
  Step(3);
  EXPECT_EQ(Get<EnablerTestCounter>("Counter")->hits, 0);
  Obj("Player")->transform().SetPosition({0, 0, 0});
  // The player overlaps the gate for all three frames, yet only one hit is expected: the event
  // belongs to entering and not to staying.
  Step(3);
  EXPECT_EQ(Get<EnablerTestCounter>("Counter")->hits, 1);
}

}  // namespace
