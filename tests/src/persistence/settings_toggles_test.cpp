/*
 * Drives the settings toggles and checks what each one writes to the screen, the stored
 * preferences, global variable 85, the framework options or the post-processing profiles. The
 * helpers build a toggle on an inactive object, give it its fill image and its data, and only then
 * switch the object on, so that creation code sees finished fields. After that the tests act
 * through Submit(), Toggle() or a plain Step(), and read back both the setting and the fill image,
 * which must agree. Screen, PreferenceStore and Options are reached through static calls, so a
 * test sets the values it depends on before it builds its toggle.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/core/log.h"
#include "platform/engine/presentation/screen.h"
#include "platform/engine/presentation/ui.h"
#include "platform/framework/options.h"
#include "src/persistence/preference_store.h"
#include "src/persistence/settings_post_processing.h"
#include "src/persistence/settings_toggles.h"
#include "tests/src/persistence/settings_fixture.h"

using namespace engine;
using game::PreferenceKeys;
using game::PreferenceStore;
using settings_testing::SettingsFixture;

namespace {

// ------------------------------------------------------------------ toggles

class SettingsToggles : public SettingsFixture {
 protected:
  template <class T>
  T* Build(const char* name, bool withFill = true) {
    // The object starts inactive so that _fillImage is set before SetActive(true) lets the toggle
    // start. With the image assigned later, the creation-time checks on it would mean nothing.
    SceneObject* o = Inactive(name);
    T* toggle = o->AddComponent<T>();
    if (withFill) {
      fill = Child<Image>(o, "Fill");
      toggle->_fillImage = fill;
    }
    o->SetActive(true);
    return toggle;
  }
  // Points at the image of the toggle built last. It is not owned here, and a build without a fill
  // leaves it as it was.
  Image* fill = nullptr;
};

TEST_F(SettingsToggles, FullscreenFlipsOnSubmitAndMirrorsIntoVariable85EveryFrame) {
  Screen::SetFullScreen(true);
  auto* toggle = Build<game::Toggle_Fullscreen>("Fullscreen");
  EXPECT_FALSE(toggle->enabled());
  EXPECT_TRUE(fill->enabled());
  Submit();  // switched off: nothing
  EXPECT_TRUE(Screen::fullScreen());
  // Variable 85 is still false although the screen is full, because the mirroring does not run
  // while the component is disabled.
  EXPECT_FALSE(vars().GetGlobalBool(85));

  toggle->SetEnabled(true);
  Step();
  EXPECT_TRUE(vars().GetGlobalBool(85));
  Submit();
  EXPECT_FALSE(Screen::fullScreen());
  EXPECT_FALSE(fill->enabled());
  EXPECT_FALSE(vars().GetGlobalBool(85));
  Screen::SetFullScreen(true);  // changed elsewhere
  // The change came from outside the toggle, so it takes a frame for the image and the variable to
  // catch up.
  Step();
  EXPECT_TRUE(fill->enabled());
  EXPECT_TRUE(vars().GetGlobalBool(85));
}

TEST_F(SettingsToggles, VSyncStartsFromThePreferenceAndStoresEveryPress) {
  struct Case {
    int stored;  // -1: the key is absent
    int countAtCreation;
    int countAfterPress;
  };
  // An absent key counts as off: nothing stored gives 0 at creation, and the first press gives 1.
  // A stored 1 runs the other way, from 1 to 0.
  const Case cases[] = {{-1, 0, 1}, {0, 0, 1}, {1, 1, 0}};
  for (const Case& c : cases) {
    PreferenceStore::DeleteAll();
    if (c.stored >= 0) PreferenceStore::SetInt(PreferenceKeys::VSYNC_ENABLED, c.stored);
    // 3 is not an expected result in any row, so a match after Build proves that creation wrote
    // the count itself.
    Screen::SetVSyncCount(3);
    auto* toggle = Build<game::Toggle_VSync>("VSync");
    EXPECT_EQ(Screen::vSyncCount(), c.countAtCreation) << "stored " << c.stored;
    EXPECT_EQ(fill->enabled(), c.countAtCreation > 0);
    toggle->SetEnabled(true);
    Submit();
    EXPECT_EQ(Screen::vSyncCount(), c.countAfterPress);
    EXPECT_EQ(fill->enabled(), c.countAfterPress > 0);
    // In the last row the stored value becomes 0. HasKey proves that the press writes that 0 and
    // does not drop the key.
    EXPECT_TRUE(PreferenceStore::HasKey(PreferenceKeys::VSYNC_ENABLED));
    EXPECT_EQ(PreferenceStore::GetInt(PreferenceKeys::VSYNC_ENABLED), c.countAfterPress);
    // The old toggle has to be gone before the next row, or its Submit() could reach two toggles.
    E().Destroy(&toggle->object());
    Step();
  }
}

TEST_F(SettingsToggles, GenericFlipsItsOwnStateOnSubmit) {
  for (bool start : {false, true}) {
    // Build() is no use here, as it activates the object before it returns and _isToggled has to
    // be set earlier.
    SceneObject* o = Inactive("Shake");
    auto* toggle = o->AddComponent<game::Toggle_Generic>();
    toggle->_isToggled = start;
    fill = Child<Image>(o, "Fill");
    toggle->_fillImage = fill;
    o->SetActive(true);
    EXPECT_EQ(fill->enabled(), start);
    toggle->SetEnabled(true);
    Submit();
    EXPECT_EQ(toggle->_isToggled, !start);
    EXPECT_EQ(fill->enabled(), !start);
    Submit();
    EXPECT_EQ(toggle->_isToggled, start);
    E().Destroy(o);
    Step();
  }
}

TEST_F(SettingsToggles, SubtitlesFlipThroughTheOperationEvenWhileSwitchedOff) {
  framework::Options::Current().SetSubtitles(false);
  auto* toggle = Build<game::Toggle_Subtitles>("Subtitles");
  Step();
  EXPECT_FALSE(toggle->enabled());
  EXPECT_FALSE(fill->enabled());
  // Calls the operation by name. The component is never enabled in this test, so neither this path
  // nor the direct call below may depend on that.
  EXPECT_TRUE(toggle->Call("Toggle"));
  EXPECT_TRUE(framework::Options::Current().subtitles());
  EXPECT_TRUE(fill->enabled());
  toggle->Toggle();
  EXPECT_FALSE(framework::Options::Current().subtitles());
  EXPECT_FALSE(fill->enabled());
}

TEST_F(SettingsToggles, AToggleWithoutAFillImageSaysSoOnceAndStillWorks) {
  PreferenceStore::SetInt(PreferenceKeys::VSYNC_ENABLED, 1);
  auto* toggle = Build<game::Toggle_VSync>("VSync", false);
  toggle->SetEnabled(true);
  Submit();
  Submit();
  // Creation and two presses all have a state to show, yet the line may appear once only. The
  // stored value goes 1, 0, 1, which proves that both presses still worked.
  EXPECT_EQ(Log::Count("'VSync': Toggle_VSync has no fill image (_fillImage)."), 1);
  EXPECT_EQ(PreferenceStore::GetInt(PreferenceKeys::VSYNC_ENABLED), 1);
}

class SettingsPostFX : public SettingsToggles {
 protected:
  game::PostProcessProfile* Profile(const char* name, bool grain, bool aberration) {
    auto p = std::make_unique<game::PostProcessProfile>();
    p->name = name;
    if (grain) p->grain = game::PostProcessEffect{.intensity = 0.3f};
    if (aberration) p->chromaticAberration = game::PostProcessEffect{};
    // The raw pointer is taken before the move, since p is empty afterwards and the engine owns
    // the profile.
    game::PostProcessProfile* raw = p.get();
    E().AddAsset(std::move(p));
    return raw;
  }
  // Hides the template Build of the base class, so the tests below get this version, which fills
  // _profiles before activation.
  game::TogglePostFX* Build(std::vector<game::PostProcessProfile*> profiles) {
    SceneObject* o = Inactive("PostFX");
    auto* toggle = o->AddComponent<game::TogglePostFX>();
    for (auto* p : profiles) toggle->_profiles.emplace_back(p);
    fill = Child<Image>(o, "Fill");
    toggle->_fillImage = fill;
    o->SetActive(true);
    return toggle;
  }
  // An effect shows only with both flags set; a missing effect counts as not shown.
  static bool Shows(const std::optional<game::PostProcessEffect>& e) { return e && e->active && e->enabled; }
};

TEST_F(SettingsPostFX, CreationAppliesThePreferenceToGrainAndAberrationOnly) {
  struct Case {
    int stored;  // -1: absent
    bool on;
  };
  // Only a stored 1 means on: absent, 0 and 2 all give off.
  for (const Case& c : {Case{-1, false}, Case{0, false}, Case{1, true}, Case{2, false}}) {
    PreferenceStore::DeleteAll();
    if (c.stored >= 0) PreferenceStore::SetInt(PreferenceKeys::POSTFX_ENABLED, c.stored);
    // Profiles added for earlier rows are not removed, so the number keeps the names distinct, as
    // in "Both1" and "GrainOnly1".
    const std::string n = std::to_string(c.stored);
    game::PostProcessProfile* both = Profile(("Both" + n).c_str(), true, true);
    game::PostProcessProfile* grainOnly = Profile(("GrainOnly" + n).c_str(), true, false);
    game::TogglePostFX* toggle = Build({both, grainOnly});
    EXPECT_FALSE(toggle->enabled());
    EXPECT_EQ(fill->enabled(), c.on) << "stored " << c.stored;
    EXPECT_EQ(Shows(both->grain), c.on);
    EXPECT_EQ(Shows(both->chromaticAberration), c.on);
    EXPECT_EQ(Shows(grainOnly->grain), c.on);
    // Applying the preference must not create an effect that the profile lacks.
    EXPECT_FALSE(grainOnly->chromaticAberration.has_value());
    EXPECT_FLOAT_EQ(both->grain->intensity, 0.3f);  // other settings stay
    E().Destroy(&toggle->object());
    Step();
  }
}

TEST_F(SettingsPostFX, ToggleTwiceReturnsThePreferenceAndBothEffects) {
  PreferenceStore::SetInt(PreferenceKeys::POSTFX_ENABLED, 1);
  game::PostProcessProfile* profile = Profile("Default", true, true);
  game::TogglePostFX* toggle = Build({profile});
  toggle->Toggle();
  EXPECT_EQ(PreferenceStore::GetInt(PreferenceKeys::POSTFX_ENABLED), 0);
  EXPECT_FALSE(fill->enabled());
  // The flags are checked one by one because Shows() is already false when just one of them is
  // off.
  EXPECT_FALSE(profile->grain->active);
  EXPECT_FALSE(profile->grain->enabled);
  EXPECT_FALSE(profile->chromaticAberration->active);
  EXPECT_FALSE(profile->chromaticAberration->enabled);
  toggle->Toggle();
  EXPECT_EQ(PreferenceStore::GetInt(PreferenceKeys::POSTFX_ENABLED), 1);
  EXPECT_TRUE(fill->enabled());
  EXPECT_TRUE(Shows(profile->grain));
  EXPECT_TRUE(Shows(profile->chromaticAberration));
}

TEST_F(SettingsPostFX, AnyValueButZeroTogglesToZero) {
  PreferenceStore::SetInt(PreferenceKeys::POSTFX_ENABLED, 2);
  game::PostProcessProfile* profile = Profile("Default", true, false);
  game::TogglePostFX* toggle = Build({profile});
  // The stored 2 shows as off, yet the first toggle still writes 0 and not 1. It takes the second
  // to reach 1 and show the grain.
  toggle->Toggle();
  EXPECT_EQ(PreferenceStore::GetInt(PreferenceKeys::POSTFX_ENABLED), 0);
  toggle->Toggle();
  EXPECT_EQ(PreferenceStore::GetInt(PreferenceKeys::POSTFX_ENABLED), 1);
  EXPECT_TRUE(Shows(profile->grain));
}

}  // namespace
