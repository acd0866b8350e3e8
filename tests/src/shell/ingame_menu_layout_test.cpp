// The interface layout: the keyboard menu's source, the slow-down of variable
// 77 and its restore, the choice menus by mode, and NonSkip.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/framework/game_state.h"
#include "platform/framework/menus.h"
#include "platform/framework/options.h"
#include "platform/framework/player_input.h"
#include "src/shell/ingame_menu_layout.h"
#include "tests/src/shell/ingame_menu_fixture.h"

namespace {

using namespace shell_testing;

// ----------------------------------------------------------- ChangeUILayout

class IngameMenuLayout : public IngameMenuTest {
 protected:
  // `fields` becomes the body of the component's JSON fields. By default the scale falls at speed
  // 1 towards a floor of 0.2, the numbers that the slow-down tests calculate with.
  void StartLayout(const std::string& fields = R"("_speed": 1, "_lowestTimeScale": 0.2)") {
    Start(fmt::format(R"({{"name": "Layout", "components": [{{"type": "ChangeUILayout", "fields": {{{}}}}}]}})", fields));
    layout = Find("Layout")->GetComponent<game::ChangeUILayout>();
  }
  float scale() { return runtime->engine().timeScale(); }
  game::ChangeUILayout* layout = nullptr;
};

TEST_F(IngameMenuLayout, KeyboardMenuTakesItsSourceFromVariable92) {
  for (const auto& [value, source] : {std::pair{0, framework::MenuSource::Drawn}, {3, framework::MenuSource::Interface}}) {
    Restart();
    StartLayout();
    // The menu starts with the opposite of the expected source, so the check passes only if the
    // layout really wrote it. For value 3, for instance, the source begins as Drawn and has to
    // become Interface.
    framework::Menus::Find("Choices Keyboard")->source = framework::MenuSource::Drawn == source
                                                             ? framework::MenuSource::Interface
                                                             : framework::MenuSource::Drawn;
    variables().SetGlobalInt(92, value);
    Step();
    EXPECT_EQ(framework::Menus::Find("Choices Keyboard")->source, source) << value;
  }
}

TEST_F(IngameMenuLayout, Variable77SlowsTowardsTheFloorAndLettingGoRestoresExactlyOne) {
  StartLayout();
  variables().SetGlobalInt(77, 1);
  float before = scale();
  // Each frame takes away a share of the current scale, so the fall flattens out: 1 becomes about
  // 0.983, then about 0.967. At 60 frames a second the floor of 0.2 is reached after roughly 96
  // frames, which leaves the rest of the 240 to show that the scale then stands still.
  for (int i = 0; i < 240; ++i) {
    Step();
    const float step = 1.f * before * float(kDelta);  // _speed x this frame's scaled delta
    if (before > 0.2f)
      EXPECT_NEAR(scale(), before - step, 1e-5) << i;
    else
      EXPECT_FLOAT_EQ(scale(), before) << "stays once at the floor";
    // The last slowing frame starts just above 0.2 and is not clamped, so the scale may end below
    // the floor, but by no more than that one step.
    EXPECT_GE(scale(), 0.2f - step);
    before = scale();
  }
  EXPECT_LE(scale(), 0.2f);
  // endonce is false while a slow-down still has to be undone, and turns true when the restore has
  // been made.
  EXPECT_FALSE(layout->endonce);
  variables().SetGlobalInt(77, 0);
  Step();
  EXPECT_EQ(scale(), 1.f);
  EXPECT_TRUE(layout->endonce);
  // With the restore already done, a scale set from elsewhere has to survive, even though variable
  // 77 is still 0.
  runtime->engine().SetTimeScale(0.5f);  // restored once per episode
  Step();
  EXPECT_EQ(scale(), 0.5f);
}

TEST_F(IngameMenuLayout, TheFlagOffRestoresAndARestoreDuringAPauseSetsOneAtOnce) {
  StartLayout(R"("_speed": 2, "_lowestTimeScale": 0.1, "AllowQuillosMessyCode": false)");
  variables().SetGlobalInt(77, 1);
  // Variable 77 asks for a slow-down here, but with the flag off the layout takes the restoring
  // path and brings 0.7 back to 1.
  runtime->engine().SetTimeScale(0.7f);
  Step();
  EXPECT_EQ(scale(), 1.f) << "no slow motion without the flag";

  layout->AllowQuillosMessyCode = true;
  // At speed 2 a frame multiplies the scale by about 0.967, so ten frames bring it to roughly
  // 0.71: clearly slowed, and still far above the floor of 0.1.
  Step(10);
  ASSERT_LT(scale(), 1.f);
  const float slowed = scale();
  state().Pause();
  // Variable 77 is let go while the game is paused, so the next step covers a restore that arrives
  // in the middle of a pause.
  variables().SetGlobalInt(77, 0);
  Step();
  EXPECT_EQ(scale(), 1.f) << "exactly 1, once, not waiting for the unpause";
  EXPECT_TRUE(layout->endonce);
  EXPECT_LT(slowed, 1.f);
}

TEST_F(IngameMenuLayout, AtTheFloorARestoreThatIsDoneStaysDone) {
  StartLayout();
  runtime->engine().SetTimeScale(0.1f);  // already below the floor of 0.2
  // Sets up a finished restore by hand. Because 0.1 is under the floor, no slowing step runs,
  // endonce stays true, and letting go of variable 77 leaves the 0.1 alone.
  layout->endonce = true;
  variables().SetGlobalInt(77, 1);
  Step(3);
  EXPECT_TRUE(layout->endonce) << "cleared only by a slow-down";
  EXPECT_FLOAT_EQ(scale(), 0.1f);
  variables().SetGlobalInt(77, 0);
  Step();
  EXPECT_FLOAT_EQ(scale(), 0.1f) << "nothing to restore";
}

// Loads the scene directly because Start always adds the globals, and this test needs variable 77
// to be absent. Five frames look for it, yet one line is expected in the log.
TEST_F(IngameMenuLayout, AMissingVariable77IsReportedOnce) {
  ASSERT_EQ(LoadScenes({{"Walk.json", Scene("Walk", R"({"name": "Layout", "components": [{"type": "ChangeUILayout"}]})")}},
                       kAssets),
            std::vector<std::string>{});
  Step(5);
  EXPECT_EQ(Log::Count("Global variable 77 not found."), 1);
}

TEST_F(IngameMenuLayout, ModesSwapWhichChoiceMenuShowsDuringConversations) {
  StartLayout();
  framework::Menu& keyboard = *framework::Menus::Find("Choices Keyboard");
  framework::Menu& gamepad = *framework::Menus::Find("Choices Gamepad");
  framework::Settings& settings = framework::Settings::Current();
  using framework::MenuAppearType;
  // The gamepad mode comes first and the keyboard mode second, so the second call has to undo both
  // menu types and the setting left by the first.
  layout->GamepadMode();
  EXPECT_EQ(gamepad.appearType, MenuAppearType::DuringConversation);
  EXPECT_EQ(keyboard.appearType, MenuAppearType::Manual);
  EXPECT_FALSE(settings.keyboardControlsDialogOptions);
  layout->KeyboardMode();
  EXPECT_EQ(keyboard.appearType, MenuAppearType::DuringConversation);
  EXPECT_EQ(gamepad.appearType, MenuAppearType::Manual);
  EXPECT_TRUE(settings.keyboardControlsDialogOptions);
}

TEST_F(IngameMenuTest, NonSkipForbidsAndAllowsSkippingSpeech) {
  Start(R"({"name": "Gate", "components": [{"type": "NonSkip"}]})");
  auto* gate = Find("Gate")->GetComponent<game::NonSkip>();
  gate->NoSkip();
  EXPECT_FALSE(framework::Settings::Current().allowSpeechSkipping);
  gate->YesSkip();
  EXPECT_TRUE(framework::Settings::Current().allowSpeechSkipping);
}

}  // namespace
