// The bridges from scene objects to the framework, and the material-property action.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/core/random.h"
#include "platform/engine/core/registry.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/core/time.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/action_list.h"
#include "platform/framework/game_state.h"
#include "platform/framework/options.h"
#include "platform/framework/sounds.h"
#include "platform/framework/variables.h"
#include "src/narrative/framework_bridges.h"
#include "src/shell/foundation/input_actions_probe.h"
#include "tests/support/registered.h"
#include "tests/support/temp_game.h"

namespace game {

// Copies the template "Prompt" into the scene when "InteractionA" goes down,
// once: the prompt is made in the very frame of a press (in a physics step,
// it also gets its first frame tick in that frame).
class BridgesTestSpawner : public engine::Component {
 public:
  bool physics = false;  // spawn from the physics tick, else from the frame tick

  void OnTick() override {
    if (!physics) Spawn();
  }
  void OnPhysicsTick() override {
    if (physics) Spawn();
  }

 private:
  void Spawn() {
    // The latch matters as much as the press: the fresh-press test presses a second time and
    // expects no prompt afterwards, which a second spawn would spoil.
    if (spawned_ || !InputActionsProbe::input().ActionDown("InteractionA")) return;
    spawned_ = true;
    engine::Engine& e = engine::Engine::Current();
    e.Instantiate(*e.FindAsset<engine::Template>("Prompt"));
  }
  bool spawned_ = false;
};

// Registration lets scene JSON name this type and set "physics", which is how the fresh-press test
// picks the kind of tick.
VQ_COMPONENT(BridgesTestSpawner) { t.Field("physics", &BridgesTestSpawner::physics); }

}  // namespace game

namespace {

using engine::Engine;
using engine::Log;
using engine::SceneObject;
using testing_support::TempGame;

// Base for the scene tests. Each writes a small game as JSON, starts it, calls operations or
// drives input, then reads components, variables and the log. Tests that loop over cases stop the
// game at the end of each pass and start a new one.
class Bridges : public ::testing::Test {
 protected:
  // One scene "A" with these objects (and locals), plus `extra` game keys.
  void StartScene(const std::string& objects, const std::string& extra = "", const std::string& locals = "[]") {
    // The scene file has to exist before the game file that lists it is started.
    game.Write("a.json", R"({"scene": "A", "locals": )" + locals + R"(, "objects": [)" + objects + "]}");
    // The comma is added only when there are extra keys, since a trailing comma would make the
    // JSON invalid. With extra set to "globals": [], the result is {"scenes": ["a.json"],
    // "globals": []}.
    game.Start(game.Write("game.json", R"({"scenes": ["a.json"])" + (extra.empty() ? "" : ", " + extra) + "}"));
  }
  void Step(int frames = 1) { game.Step(frames); }
  Engine& engine() { return game.runtime->engine(); }
  SceneObject* Find(const char* path) { return engine().Find(path); }
  template <class T>
  T& Get(const char* path) {
    // Neither lookup is checked, so the object must exist and be active and must carry the
    // component. Take the reference before switching an object off, because Find passes over
    // inactive objects.
    return *Find(path)->GetComponent<T>();
  }
  framework::Variables& vars() { return game.runtime->variables(); }
  input::Player& player() { return game.runtime->input().GetPlayer(0); }

  TempGame game;
};

TEST(BridgesRegistry, EveryBridgeIsRegisteredWithItsFieldsAndOperations) {
  // Each row holds the type name, the fields that scene data may set and the operations that can
  // be called by name. Scenes refer to all three as strings, so renaming a member in C++ has to
  // keep the registered name.
  const testing_support::RegisteredType cases[] = {
      {"FwActiveSetter", {}, {"SetActive", "SetNotActive"}},
      {"Fw_Destroy", {}, {"Destroy"}},
      {"Fw_PlayActionList", {"_actionListAsset", "_actionList"}, {"Interact"}},
      {"Fw_PlaySound", {"_sound"}, {}},
      {"LocalVariableBoolSetter", {}, {"SetTrue", "SetFalse"}},
      {"ForcedPauseVariable", {}, {}},
      {"GetTextFromFwVar", {"variableLabel", "_tmpText"}, {}},
      {"GetQuestionText", {}, {}},
      {"DestroyOnInteractionA", {}, {}},
      {"MaterialPropertyManipulator",
       {"spriteRenderer", "propertyName", "_flickerSpeed", "_flickerAmount", "_effectTarget", "_targetLerpSpeed",
        "EffectAmount"},
       {}},
      {"ActionMaterialPropertyManipulator",
       {"constantID", "parameterID", "manipulator", "propertyName", "flickerSpeed", "flickerAmount", "effectTarget",
        "targetLerpSpeed"},
       {}},
  };
  for (const auto& c : cases) testing_support::ExpectRegistered(c);
}

TEST(BridgesRegistry, TheMaterialActionIsAShownCustomAction) {
  const game::ActionMaterialPropertyManipulator action;
  EXPECT_EQ(action.title, "Material Property Manipulator");
  EXPECT_EQ(action.description,
            "Use this to manipulate material properties using the MaterialPropertyManipulator component");
  EXPECT_EQ(action.category, 19);
  EXPECT_TRUE(action.isDisplayed);
  // The defaults -1 and 0 stand for "no parameter" and "no constant id". With both unset the
  // action falls through to its manipulator reference, as the ByReference case below relies on.
  EXPECT_EQ(action.parameterID, -1);
  EXPECT_EQ(action.constantID, 0);
}

// ---------------------------------------------------- objects and state

TEST_F(Bridges, FwActiveSetterSwitchesItsOwnObject) {
  StartScene(R"({"name": "Door", "components": [{"type": "FwActiveSetter"}]})");
  // The reference is kept across the switch-off. The second call shows that an operation still
  // reaches a component on an inactive object, so the setter can bring its own object back.
  game::FwActiveSetter& setter = Get<game::FwActiveSetter>("Door");
  ASSERT_TRUE(setter.Call("SetNotActive"));
  EXPECT_FALSE(setter.object().activeSelf());
  ASSERT_TRUE(setter.Call("SetActive"));
  EXPECT_TRUE(setter.object().activeSelf());
}

TEST_F(Bridges, FwDestroyPausesWhenMadeAndDestroysItsObject) {
  StartScene(R"({"name": "Pauser", "components": [{"type": "Fw_Destroy"}]})");
  // Checked before any step: the pause comes with the creation of the component, not with its
  // first tick.
  EXPECT_EQ(framework::StateHandler::Current().gameState(), framework::GameState::Paused);
  ASSERT_TRUE(Get<game::Fw_Destroy>("Pauser").Call("Destroy"));
  EXPECT_NE(Find("Pauser"), nullptr);  // until the end of the frame
  Step();
  EXPECT_EQ(Find("Pauser"), nullptr);
}

TEST_F(Bridges, FwPlayActionListRunsTheAssetThenTheSceneList) {
  struct Case {
    const char* fields;
    std::vector<std::string> lines;
  };
  // The third case fixes the order, asset before scene list; the last shows that a trigger with
  // neither set does nothing and writes no line of its own ending in " ran".
  const Case cases[] = {
      {R"({"_actionListAsset": "Shared"})", {"asset ran"}},
      {R"({"_actionList": "Local"})", {"list ran"}},
      {R"({"_actionListAsset": "Shared", "_actionList": "Local"})", {"asset ran", "list ran"}},
      {R"({})", {}},
  };
  for (const Case& c : cases) {
    StartScene(R"({"name": "Local", "components": [{"type": "ActionList", "fields": {"actions": [
                     {"type": "ActionLog", "fields": {"text": "list ran"}}]}}]},
                  {"name": "Trigger", "components": [{"type": "Fw_PlayActionList", "fields": )" +
                   std::string(c.fields) + "}]}",
               R"("assets": [{"type": "ActionListAsset", "name": "Shared", "fields": {"actions": [
                   {"type": "ActionLog", "fields": {"text": "asset ran"}}]}}])");
    // The log is read without a step in between, so both lists have to run within the call itself.
    ASSERT_TRUE(Get<game::Fw_PlayActionList>("Trigger").Call("Interact"));
    std::vector<std::string> lines;
    // Keeps just the lines the two lists write, in order, so other engine messages don't disturb
    // the comparison. Comparing whole lists also relies on each new game beginning with a log free
    // of earlier cases.
    for (const auto& e : Log::Entries())
      if (e.text.ends_with(" ran")) lines.push_back(e.text);
    EXPECT_EQ(lines, c.lines) << c.fields;
    game.Stop();
  }
}

TEST_F(Bridges, FwPlaySoundPlaysAtCreation) {
  // The component refers to its own object by name, and the three-second clip is in no danger of
  // ending before the check. No step is taken, so the sound has to start during loading.
  StartScene(R"({"name": "Jingle", "components": [{"type": "AudioSource", "fields": {"clip": "Chime"}},
                                                  {"type": "Sound"},
                                                  {"type": "Fw_PlaySound", "fields": {"_sound": "Jingle"}}]})",
             R"("assets": [{"type": "AudioClip", "name": "Chime", "fields": {"length": 3}}])");
  EXPECT_TRUE(Get<framework::Sound>("Jingle").IsPlaying());
}

// ------------------------------------------------------------ variables

TEST_F(Bridges, LocalVariableBoolSetterAddressesByPositionNotId) {
  // The ids are chosen to expose a mix-up: position 0 holds id 7 and position 1 holds id 0. Were
  // the argument read as an id, SetTrue with 0 would raise the wrong variable.
  StartScene(R"({"name": "Setter", "components": [{"type": "LocalVariableBoolSetter"}]})", "",
             R"([{"id": 7, "type": "bool"}, {"id": 0, "type": "bool"}])");
  game::LocalVariableBoolSetter& setter = Get<game::LocalVariableBoolSetter>("Setter");
  ASSERT_TRUE(setter.Call("SetTrue", {0}));
  EXPECT_TRUE(vars().GetLocalBool(7));
  EXPECT_FALSE(vars().GetLocalBool(0));
  ASSERT_TRUE(setter.Call("SetTrue", {1}));
  EXPECT_TRUE(vars().GetLocalBool(0));
  ASSERT_TRUE(setter.Call("SetFalse", {0}));
  EXPECT_FALSE(vars().GetLocalBool(7));
  // Called directly with a position past the two locals; the result is a log line, not a failed
  // call.
  setter.SetTrue(5);
  EXPECT_TRUE(Log::Contains("Local variable at position 5 not found."));
}

// Variable 112 starts raised, so a test can check that it is lowered even when this component
// never raised it.
const char* kPauseGlobals = R"("globals": [{"id": 112, "type": "bool", "value": true}])";

// Records the writes to global 112, so that tests can check their number and order as well as the
// final value.
class ForcedPause : public Bridges {
 protected:
  void StartPause() {
    StartScene(R"({"name": "Pause", "components": [{"type": "ForcedPauseVariable"}]})", kPauseGlobals);
    // Lowered before subscribing, so this preparation does not appear in the recorded writes.
    vars().SetGlobalBool(112, false);
    vars().Subscribe([this](const framework::Variable& v, bool global) {
      // The global check is needed because local variables have their own ids, and a local 112
      // would otherwise be recorded too.
      if (global && v.id == 112) writes.push_back(v.BooleanValue());
    });
  }
  std::vector<bool> writes;  // every change of 112, in order
};

TEST_F(ForcedPause, RaisesTheFlagFromTheFirstTickUntilDisabled) {
  StartPause();
  Step();
  EXPECT_TRUE(vars().GetGlobalBool(112));
  // Switching the object off lowers the flag at once; no step is needed before the check.
  Find("Pause")->SetActive(false);
  EXPECT_FALSE(vars().GetGlobalBool(112));
  // Find would miss the inactive object, so the component is looked up with inactive ones
  // included. Raising belongs to the first tick, which comes once in a component's life, so
  // reactivating adds no write.
  engine().FindComponent<game::ForcedPauseVariable>(true)->object().SetActive(true);
  Step(3);
  EXPECT_EQ(writes, (std::vector<bool>{true, false}));  // no second first tick
}

TEST_F(ForcedPause, DeactivatedBeforeItsFirstTickOnlyLowersTheFlag) {
  StartScene(R"({"name": "Pause", "components": [{"type": "ForcedPauseVariable"}]})", kPauseGlobals);
  vars().Subscribe([this](const framework::Variable& v, bool global) {
    if (global && v.id == 112) writes.push_back(v.BooleanValue());
  });
  ASSERT_TRUE(vars().GetGlobalBool(112));  // raised by someone else
  Find("Pause")->SetActive(false);
  // The extra frames would reveal a late first tick raising the flag again. The single recorded
  // write shows that disabling lowers it without asking who raised it.
  Step(5);
  EXPECT_EQ(writes, std::vector<bool>{false});
}

TEST_F(ForcedPause, DestructionLowersTheFlag) {
  StartPause();
  Step();
  engine().Destroy(Find("Pause"));
  // Destruction takes effect at the end of a frame, so the lowering is visible only after this
  // step.
  Step();
  EXPECT_EQ(writes, (std::vector<bool>{true, false}));
}

TEST_F(Bridges, GetTextFromFwVarShowsTheTranslationOfTheLanguage) {
  StartScene(R"({"name": "Greeting", "components": [{"type": "TextLabel", "fields": {"text": "-"}},
                                                    {"type": "GetTextFromFwVar", "fields": {"variableLabel": "greeting"}}]})",
             R"("languages": ["English", "Deutsch", "Francais", "Cymraeg"])",
             R"([{"id": 3, "label": "other", "type": "text", "value": "No"},
                 {"id": 4, "label": "greeting", "type": "text", "value": "Hello", "translations": ["Hallo", "Bonjour"]}])");
  struct Case {
    int language;
    const char* shown;
  };
  // Language 0 writes nothing; language 3 has no translation: the label keeps what it had.
  for (const Case& c : {Case{0, "-"}, Case{1, "Hallo"}, Case{2, "Bonjour"}, Case{3, "Bonjour"}, Case{1, "Hallo"}}) {
    framework::Options::Current().SetLanguage(c.language);
    Step(2);
    EXPECT_EQ(Get<engine::TextLabel>("Greeting").text, c.shown) << c.language;
  }
  // Language 3 was current for two frames, yet one line is written. The variable is searched by
  // its label but reported by its id, 4.
  EXPECT_EQ(Log::Count("'Greeting': GetTextFromFwVar found no text of language 3 in Local variable 4."), 1);
}

TEST_F(Bridges, GetTextFromFwVarWithoutItsVariableSaysSoOnce) {
  StartScene(R"({"name": "Greeting", "components": [{"type": "TextLabel"},
                                                    {"type": "GetTextFromFwVar", "fields": {"variableLabel": "gone"}}]})");
  // The search fails for ten frames in a row; the message must not be repeated with each.
  Step(10);
  EXPECT_EQ(Log::Count("'Greeting': GetTextFromFwVar found no local variable labelled 'gone'."), 1);
}

TEST_F(Bridges, GetQuestionTextShowsGlobal36AtTheFirstTick) {
  StartScene(R"({"name": "Question", "components": [{"type": "Text"}, {"type": "GetQuestionText"}]})",
             R"("globals": [{"id": 36, "type": "text", "value": "Which way now?"}])");
  Step();
  EXPECT_EQ(Get<engine::Text>("Question").text, "Which way now?");
}

// ------------------------------------------------------------ InteractionA

TEST_F(Bridges, DestroyOnInteractionAGoesOnAPress) {
  StartScene(R"({"name": "Prompt", "components": [{"type": "DestroyOnInteractionA"}]})");
  // Lets the object get past its first ticks before the press, so this is the plain case of a
  // prompt that has been waiting.
  Step(3);
  player().DriveAction("InteractionA", true);
  Step();
  EXPECT_EQ(Find("Prompt"), nullptr);
}

TEST_F(Bridges, DestroyOnInteractionANeedsAFreshPress) {
  struct Case {
    const char* name;
    const char* spawner;  // makes the prompt in the frame of the press; null: made while it is held
  };
  // Three ways for a prompt to appear while the button is already down. In the first the press is
  // one frame old when the test makes the prompt; in the others a spawner makes it inside the
  // frame of the press, where a plain "went down this frame" check would also be true for the new
  // prompt.
  for (const Case& c : {Case{"MadeWhileHeld", nullptr},
                        Case{"MadeByThePressInAFrameTick", R"({"type": "BridgesTestSpawner"})"},
                        Case{"MadeByThePressInAPhysicsStep", R"({"type": "BridgesTestSpawner", "fields": {"physics": true}})"}}) {
    // Without a spawner the scene is empty and holds only the template.
    StartScene(c.spawner ? R"({"name": "Spawner", "components": [)" + std::string(c.spawner) + "]}" : "",
               R"("templates": {"Prompt": {"name": "Prompt", "components": [{"type": "DestroyOnInteractionA"}]}})");
    // The physics case depends on this count: the spawner sees the press only if a physics step
    // falls into the frame where the action goes down.
    Step();  // frame 2, the one pressed in, takes a physics step
    player().DriveAction("InteractionA", true);
    Step();
    // Proves two things for the spawner cases: the prompt was really made, and the press that made
    // it did not remove it.
    ASSERT_TRUE(c.spawner == nullptr || Find("Prompt")) << c.name;
    if (!c.spawner) engine().Instantiate(*engine().FindAsset<engine::Template>("Prompt"));
    Step(5);
    EXPECT_NE(Find("Prompt"), nullptr) << c.name;  // held all along
    // Letting go must not count as a press. It only arms the prompt, so that the next press below
    // destroys it.
    player().DriveAction("InteractionA", false);
    Step(2);
    EXPECT_NE(Find("Prompt"), nullptr) << c.name;
    player().DriveAction("InteractionA", true);
    Step();
    EXPECT_EQ(Find("Prompt"), nullptr) << c.name;
    game.Stop();
  }
}

// --------------------------------------------------- material properties

const char* kGlowAssets = R"("assets": [{"type": "Material", "name": "Shared Glow", "fields": {"floats": {"_Glow": 0.5}}}])";

// The eased amount after `frames` frames of 1/60 s, as the component computes it.
float Eased(float amount, float target, float speed, int frames) {
  // Repeats the easing frame by frame instead of using a closed formula, so rounding builds up as
  // in the component. With amount 1, target 0 and speed 2 each frame keeps 29/30 of the value,
  // leaving about 0.36 after 30 frames.
  for (int i = 0; i < frames; ++i) amount = engine::Lerp(amount, target, float(1.0 / 60.0) * speed);
  return amount;
}

TEST_F(Bridges, MaterialPropertyManipulatorWithoutFlickerShowsTheEasedAmountClamped) {
  struct Case {
    float start, target, speed;
    int frames;
  };
  // In order: a normal ease, speed 0 which never moves, and a speed so high that the factor
  // 1000/60 is capped at 1 and the target is reached in one frame. Then come amounts resting above
  // 1 and below 0, and one that eases past 1, to about 1.74 on its way to 2.
  const Case cases[] = {{1.f, 0.f, 2.f, 30}, {1.f, 0.2f, 0.f, 5}, {0.2f, 0.8f, 1000.f, 1},
                        {1.5f, 1.5f, 1.f, 3}, {-0.3f, -0.3f, 1.f, 3}, {0.f, 2.f, 3.f, 40}};
  for (const Case& c : cases) {
    // A flicker speed is set but no flicker amount, so the noise must add nothing to the result.
    StartScene(R"({"name": "Glow", "components": [{"type": "SpriteRenderer", "fields": {"sharedMaterial": "Shared Glow"}},
                   {"type": "MaterialPropertyManipulator", "fields": {"propertyName": "_Glow", "EffectAmount": )" +
                   std::to_string(c.start) + R"(, "_effectTarget": )" + std::to_string(c.target) +
                   R"(, "_targetLerpSpeed": )" + std::to_string(c.speed) + R"(, "_flickerSpeed": 7}}]})",
               kGlowAssets);
    Step(c.frames);
    auto& renderer = Get<engine::SpriteRenderer>("Glow");
    const float eased = Eased(c.start, c.target, c.speed, c.frames);
    // The component's own amount stays unclamped; the limit to 0..1 applies only to the value
    // written to the material.
    EXPECT_FLOAT_EQ(Get<game::MaterialPropertyManipulator>("Glow").EffectAmount, eased) << c.start << " " << c.target;
    ASSERT_TRUE(renderer.HasMaterialInstance());
    EXPECT_FLOAT_EQ(renderer.material()->GetFloat("_Glow"), std::clamp(eased, 0.f, 1.f)) << c.start << " " << c.target;
    EXPECT_FLOAT_EQ(renderer.sharedMaterial->GetFloat("_Glow"), 0.5f);  // only its own copy changes
    game.Stop();
  }
}

TEST_F(Bridges, MaterialPropertyManipulatorFlickersByNoiseAroundTheAmount) {
  // Amount and target are both 0.5, so easing changes nothing and the noise alone moves the value.
  StartScene(R"({"name": "Glow", "components": [{"type": "SpriteRenderer"},
                 {"type": "MaterialPropertyManipulator", "fields": {"propertyName": "_Glow", "EffectAmount": 0.5,
                  "_effectTarget": 0.5, "_flickerSpeed": 3, "_flickerAmount": 0.4}}]})");
  std::vector<float> values;
  for (int i = 0; i < 30; ++i) {
    Step();
    const float t = float(engine::Time::GameTime()) * 3.f;
    const float value = Get<engine::SpriteRenderer>("Glow").material()->GetFloat("_Glow");
    // The noise is centred by taking off 0.5 and scaled by the flicker amount. A noise of 0.75,
    // for example, gives 0.5 + 0.25 * 0.4 = 0.6.
    EXPECT_FLOAT_EQ(value, std::clamp(0.5f + (engine::Noise(t, t) - 0.5f) * 0.4f, 0.f, 1.f));
    values.push_back(value);
  }
  // A constant noise would satisfy the formula above in every frame, so this checks that the value
  // really varies.
  EXPECT_NE(*std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
}

TEST_F(Bridges, MaterialPropertyManipulatorDrivesTheRendererItIsGiven) {
  // Driver has a renderer of its own next to the one it is given, so the test can tell that the
  // given one wins. Loose has neither and must report it once in three frames.
  StartScene(R"({"name": "Lamp", "components": [{"type": "SpriteRenderer"}]},
                {"name": "Driver", "components": [{"type": "SpriteRenderer"},
                  {"type": "MaterialPropertyManipulator", "fields": {"spriteRenderer": "Lamp", "propertyName": "_Glow"}}]},
                {"name": "Loose", "components": [{"type": "MaterialPropertyManipulator"}]})");
  Step(3);
  // The amount starts at 1 and the default speed 0 keeps it there.
  EXPECT_FLOAT_EQ(Get<engine::SpriteRenderer>("Lamp").material()->GetFloat("_Glow"), 1.f);
  EXPECT_FALSE(Get<engine::SpriteRenderer>("Driver").HasMaterialInstance());
  EXPECT_EQ(Log::Count("'Loose': MaterialPropertyManipulator has no sprite renderer."), 1);
}

// The action finds its target by parameter, else constant id, else the authored reference.
TEST_F(Bridges, TheMaterialActionRetargetsTheManipulatorItFinds) {
  struct Case {
    const char* name;
    const char* fields;  // the action's target fields
    const char* target;  // the object whose manipulator takes the values; null: none
  };
  // Glow A is reached through parameter 3, Glow B through constant id 77 and Glow C only by
  // reference, so the object that changed reveals which lookup was used. An unknown parameter
  // falls through to the constant id; constant id 0 counts as unset.
  const Case cases[] = {
      {"ByParameter", R"("parameterID": 3)", "Glow A"},
      {"ByConstantID", R"("constantID": 77)", "Glow B"},
      {"ParameterFirst", R"("parameterID": 3, "constantID": 77)", "Glow A"},
      {"MissingParameterFallsToConstantID", R"("parameterID": 9, "constantID": 77)", "Glow B"},
      {"ByReference", R"("manipulator": "Glow C")", "Glow C"},
      {"Nothing", R"("constantID": 0)", nullptr},
      {"UnknownConstantID", R"("constantID": 5)", nullptr},
  };
  const std::string glow = R"({"type": "SpriteRenderer"}, {"type": "MaterialPropertyManipulator"})";
  // Skipping a list must leave the same values behind as running it, so each case is played both
  // ways.
  for (const bool skip : {false, true}) {
    for (const Case& c : cases) {
      StartScene(R"({"name": "Glow A", "components": [)" + glow + R"(]},
                    {"name": "Glow B", "components": [{"type": "ConstantID", "fields": {"constantID": 77}}, )" + glow + R"(]},
                    {"name": "Glow C", "components": [)" + glow + R"(]},
                    {"name": "Retarget", "components": [{"type": "ActionList", "fields": {
                      "parameters": [{"id": 3, "object": "Glow A"}],
                      "actions": [{"type": "ActionMaterialPropertyManipulator", "fields": {)" + c.fields + R"(,
                        "propertyName": "_Heat", "flickerSpeed": 2, "flickerAmount": 0.3, "effectTarget": 0.25,
                        "targetLerpSpeed": 4}}]}}]})");
      auto& list = Get<framework::ActionList>("Retarget");
      skip ? list.Skip() : list.Run();
      for (const char* name : {"Glow A", "Glow B", "Glow C"}) {
        const auto& m = Get<game::MaterialPropertyManipulator>(name);
        // The null test comes first because a std::string must not be compared with a null
        // pointer.
        const bool targeted = c.target && std::string(name) == c.target;
        // The manipulators that were not targeted must still hold their defaults, so a value
        // written to the wrong object fails here as well.
        EXPECT_EQ(m.propertyName, targeted ? "_Heat" : "") << c.name << " " << name;
        EXPECT_EQ(m._effectTarget, targeted ? 0.25f : 0.f) << c.name << " " << name;
        EXPECT_EQ(m._flickerSpeed, targeted ? 2.f : 0.f) << c.name << " " << name;
        EXPECT_EQ(m._flickerAmount, targeted ? 0.3f : 0.f) << c.name << " " << name;
        EXPECT_EQ(m._targetLerpSpeed, targeted ? 4.f : 0.f) << c.name << " " << name;
      }
      EXPECT_EQ(Log::Count("No material property manipulator set!"), c.target ? 0 : 1) << c.name;
      EXPECT_FALSE(list.IsRunning()) << c.name;  // it takes no time
      game.Stop();
    }
  }
}

TEST_F(Bridges, TheRetargetedManipulatorEasesOnItsOwn) {
  StartScene(R"({"name": "Glow", "components": [{"type": "SpriteRenderer"},
                 {"type": "MaterialPropertyManipulator", "fields": {"propertyName": "_Heat"}}]},
                {"name": "Cool", "components": [{"type": "ActionList", "fields": {"actions": [
                  {"type": "ActionMaterialPropertyManipulator", "fields": {"manipulator": "Glow", "propertyName": "_Heat",
                   "effectTarget": 0.4, "targetLerpSpeed": 1000}}]}}]})");
  Step();
  // Running the action only stores new settings. The value on the material changes in the next
  // step, when the manipulator's own tick eases from 1 to 0.4 in a single frame because of the
  // high speed.
  Get<framework::ActionList>("Cool").Run();
  Step();
  EXPECT_FLOAT_EQ(Get<engine::SpriteRenderer>("Glow").material()->GetFloat("_Heat"), 0.4f);
}

}  // namespace
