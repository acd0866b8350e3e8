// The software renderer on pixels: golden frames of small scenes (a sprite
// with a mask, a canvas with text and a filled image, the two effect cameras
// at a blend, a post-processing pass), fonts refused when they cannot be
// used, and a save's screenshot showing the scene.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/scene_file.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/render/png.h"
#include "platform/engine/render/renderer.h"
#include "platform/framework/save_system.h"
#include "tests/support/golden.h"
#include "tests/support/temp_game.h"
#include "tests/support/test_scene.h"

namespace {

namespace fs = std::filesystem;
using engine::Engine;
using engine::render::Image;

constexpr int kWidth = testing_support::kGoldenWidth, kHeight = testing_support::kGoldenHeight;
using testing_support::ExpectGolden;

// An engine with a scene whose file sits beside the demo's game file, so
// "art/..." names the demo's own pictures.
class RenderGolden : public ::testing::Test {
 protected:
  void Load(const std::string& json) { testing_support::LoadBesideDemo(e, json); }
  Image Draw() {
    Image image(kWidth, kHeight);
    engine::render::RenderFrame(e, image);
    return image;
  }
  const uint8_t* Pixel(const Image& image, int x, int y) { return image.at(x, y); }

  Engine e;
};

TEST_F(RenderGolden, SpriteWithMask) {
  // A fox seen through a round mask, a second fox (tinted, flipped) seen
  // only outside it, over a grey clear colour.
  Load(R"({"scene": "Test", "assets": [
    {"type": "Sprite", "name": "Fox", "fields": {"file": "art/fox.png", "pixelsPerUnit": 16}},
    {"type": "Sprite", "name": "Round", "fields": {"width": 48, "height": 48, "shape": "circle", "pixelsPerUnit": 16}}],
   "objects": [
    {"name": "Camera", "position": [0, 0, -10], "components": [{"type": "Camera", "fields": {
      "orthographicSize": 5, "backgroundColor": [0.3, 0.3, 0.35, 1]}}]},
    {"name": "Mask", "position": [-2, 0, 0], "components": [{"type": "SpriteMask", "fields": {"sprite": "Round"}}]},
    {"name": "Inside", "position": [-2.5, 0, 0], "components": [{"type": "SpriteRenderer", "fields": {
      "sprite": "Fox", "maskInteraction": "VisibleInsideMask"}}]},
    {"name": "Outside", "position": [0, 0, 0], "components": [{"type": "SpriteRenderer", "fields": {
      "sprite": "Fox", "maskInteraction": "VisibleOutsideMask", "flipX": true, "color": [0.5, 1, 1, 0.8]}}]}]})");
  const Image image = Draw();
  ExpectGolden(image, "sprite_mask");
  // Left of the mask the first fox is cut away: the clear colour shows.
  const uint8_t* cut = Pixel(image, kWidth / 2 - int(4.9f * 10.8f), kHeight / 2);
  EXPECT_EQ(cut[0], 77);
}

TEST_F(RenderGolden, CanvasWithTextAndFilledImages) {
  Load(R"({"scene": "Test", "assets": [
    {"type": "Sprite", "name": "Button", "fields": {"file": "art/button.png"}},
    {"type": "Sprite", "name": "Panel", "fields": {"file": "art/panel.png"}}],
   "objects": [
    {"name": "Camera", "components": [{"type": "Camera", "fields": {"backgroundColor": [0.1, 0.1, 0.2, 1]}}]},
    {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"referenceResolution": [192, 108]}}], "children": [
      {"name": "Bar", "position": [0, 30, 0], "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [160, 30]}},
        {"type": "Image", "fields": {"sprite": "Button", "type": "Filled", "fillMethod": "Horizontal", "fillAmount": 0.6}}]},
      {"name": "Dial", "position": [-60, -25, 0], "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [50, 50]}},
        {"type": "Image", "fields": {"sprite": "Panel", "type": "Filled", "fillMethod": "Radial360", "fillAmount": 0.7}}]},
      {"name": "Faded", "position": [-60, -25, 0], "components": [{"type": "CanvasGroup", "fields": {"alpha": 0.5}}],
       "children": [{"name": "Dot", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [12, 12]}},
                                                   {"type": "Image", "fields": {"color": [1, 0, 0, 1]}}]}]},
      {"name": "Words", "position": [30, -25, 0], "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [110, 50]}},
        {"type": "TextLabel", "fields": {"text": "Two <color=#ff6040>red</color> foxes and one <b>hen</b>",
          "fontSize": 14, "alignment": "MiddleCenter"}}]}]}]})");
  ExpectGolden(Draw(), "canvas_text_fill");
}

TEST_F(RenderGolden, BothEffectCamerasAtABlend) {
  // The scene drawn by the main camera, then by the two effect cameras with
  // their replacement shaders over it, mixed by "_Coconut" and "_Banana".
  Load(R"({"scene": "Test", "assets": [
    {"type": "Sprite", "name": "Meadow", "fields": {"file": "art/meadow.png", "pixelsPerUnit": 27}},
    {"type": "Sprite", "name": "Tovelandra", "fields": {"file": "art/tovelandra.png", "pixelsPerUnit": 64}}],
   "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
    {"name": "Effect 1", "position": [0, 0, -10], "components": [
      {"type": "Camera", "fields": {"clearFlags": "Depth", "depth": 1, "orthographicSize": 4.5}}]},
    {"name": "Effect 2", "position": [0.5, 0, -10], "components": [
      {"type": "Camera", "fields": {"clearFlags": "Depth", "depth": 2}}]},
    {"name": "Backdrop", "position": [0, 0, 5], "components": [{"type": "SpriteRenderer", "fields": {
      "sprite": "Meadow", "sortingLayerName": "Background"}}]},
    {"name": "TOVELANDRA", "position": [-2, -1.6, 0], "components": [{"type": "SpriteRenderer", "fields": {
      "sprite": "Tovelandra"}}]}]})");
  e.Find("Effect 1")->GetComponent<engine::Camera>()->SetReplacementShader(engine::Shader::Find("Custom/Camera 1"),
                                                                            "RenderType");
  e.Find("Effect 2")->GetComponent<engine::Camera>()->SetReplacementShader(engine::Shader::Find("Custom/Camera 2"),
                                                                            "RenderType");
  engine::Shader::SetGlobalFloat("_Coconut", 0.5f);
  engine::Shader::SetGlobalFloat("_Banana", 0.3f);
  const Image blended = Draw();
  ExpectGolden(blended, "effect_cameras_blend");

  // At rest (both amounts 0) the effect cameras add nothing: only the main camera's picture shows.
  engine::Shader::SetGlobalFloat("_Coconut", 0.f);
  engine::Shader::SetGlobalFloat("_Banana", 0.f);
  const Image rest = Draw();
  Image mainOnly(kWidth, kHeight);
  for (auto* c : e.FindComponents<engine::Camera>())
    if (c->object().name != "Main Camera") c->SetEnabled(false);
  engine::render::RenderFrame(e, mainOnly);
  EXPECT_EQ(rest.rgba, mainOnly.rgba);
  EXPECT_NE(blended.rgba, rest.rgba);
}

TEST_F(RenderGolden, PostProcessingPass) {
  // A volume's chromatic aberration splits red from blue toward the edges.
  Load(R"({"scene": "Test", "assets": [
    {"type": "Sprite", "name": "Block", "fields": {"width": 40, "height": 40, "pixelsPerUnit": 10}},
    {"type": "PostProcessProfile", "name": "Split", "fields": {"chromaticAberration": {"intensity": 1}}}],
   "objects": [
    {"name": "Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
    {"name": "Left", "position": [-6, 0, 0], "components": [{"type": "SpriteRenderer", "fields": {"sprite": "Block"}}]},
    {"name": "Volume", "components": [{"type": "PostProcessVolume", "fields": {"sharedProfile": "Split", "weight": 0.8}}]}]})");
  const Image image = Draw();
  ExpectGolden(image, "post_chromatic_aberration");
  // The white block's left edge: red and blue no longer agree there.
  bool split = false;
  for (int x = 0; x < kWidth / 2; ++x) {
    const uint8_t* p = image.at(x, kHeight / 2);
    split = split || p[0] != p[2];
  }
  EXPECT_TRUE(split);
}

TEST_F(RenderGolden, UnturnedSpritesOnEveryRowPath) {
  // Unturned sprites drawn along rows: a picture scaled up and down, a
  // sheet's frame, flipped each way, mirrored by a negative scale, tinted
  // and faded, cut by each edge of the screen, over a backdrop; then the
  // effect cameras' looks over it all. Every pixel lands where the texel
  // under its centre says, whichever way the row is drawn.
  Load(R"({"scene": "Test", "assets": [
    {"type": "Sprite", "name": "Meadow", "fields": {"file": "art/meadow.png", "pixelsPerUnit": 27}},
    {"type": "Sprite", "name": "Fox", "fields": {"file": "art/fox.png", "pixelsPerUnit": 16}},
    {"type": "Sprite", "name": "Small", "fields": {"file": "art/fox.png", "pixelsPerUnit": 37}},
    {"type": "Sprite", "name": "Tovelandra", "fields": {"file": "art/tovelandra.png", "pixelsPerUnit": 41}},
    {"type": "SpriteSheet", "name": "Lamps", "fields": {"file": "art/lamps.png", "frames": {
      "green": {"x": 24, "y": 0, "width": 24, "height": 24}}}},
    {"type": "Sprite", "name": "Lamp", "fields": {"sheet": "Lamps", "frame": "green", "pixelsPerUnit": 9}}],
   "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0.13, 0.07, -10], "components": [{"type": "Camera"}]},
    {"name": "Warm", "position": [0.13, 0.07, -10], "components": [
      {"type": "Camera", "fields": {"clearFlags": "Depth", "depth": 1}}]},
    {"name": "Cold", "position": [0.13, 0.07, -10], "components": [
      {"type": "Camera", "fields": {"clearFlags": "Depth", "depth": 2, "rect": {"x": 0.5, "y": 0, "width": 0.5, "height": 1}}}]},
    {"name": "Backdrop", "position": [0, 0, 5], "components": [{"type": "SpriteRenderer", "fields": {
      "sprite": "Meadow", "sortingLayerName": "Background"}}]},
    {"name": "Big", "position": [-6.4, 1.1, 0], "components": [{"type": "SpriteRenderer", "fields": {"sprite": "Fox"}}]},
    {"name": "Flipped", "position": [-2.31, 2.2, 0], "components": [{"type": "SpriteRenderer", "fields": {
      "sprite": "Small", "flipX": true}}]},
    {"name": "Upside", "position": [-0.77, 2.2, 0], "components": [{"type": "SpriteRenderer", "fields": {
      "sprite": "Small", "flipY": true}}]},
    {"name": "Mirrored", "position": [0.93, 2.2, 0], "scale": [-1.3, 1, 1], "components": [{"type": "SpriteRenderer", "fields": {
      "sprite": "Small"}}]},
    {"name": "Tinted", "position": [2.6, 2.1, 0], "components": [{"type": "SpriteRenderer", "fields": {
      "sprite": "Small", "color": [1, 0.5, 0.3, 0.7]}}]},
    {"name": "Person", "position": [-1.6, -1.9, 0], "components": [{"type": "SpriteRenderer", "fields": {
      "sprite": "Tovelandra", "sortingOrder": 2}}]},
    {"name": "Lamp", "position": [3.3, -1.2, 0], "components": [{"type": "SpriteRenderer", "fields": {"sprite": "Lamp"}}]},
    {"name": "Right Edge", "position": [9.1, -0.4, 0], "components": [{"type": "SpriteRenderer", "fields": {"sprite": "Fox"}}]},
    {"name": "Top Edge", "position": [5.2, 4.6, 0], "components": [{"type": "SpriteRenderer", "fields": {"sprite": "Small"}}]},
    {"name": "Bottom Edge", "position": [1.7, -4.85, 0], "components": [{"type": "SpriteRenderer", "fields": {
      "sprite": "Fox", "flipX": true}}]}]})");
  e.Find("Warm")->GetComponent<engine::Camera>()->SetReplacementShader(engine::Shader::Find("Custom/Camera 1"),
                                                                      "RenderType");
  e.Find("Cold")->GetComponent<engine::Camera>()->SetReplacementShader(engine::Shader::Find("Custom/Camera 2"),
                                                                      "RenderType");
  engine::Shader::SetGlobalFloat("_Coconut", 0.35f);
  engine::Shader::SetGlobalFloat("_Banana", 0.65f);
  ExpectGolden(Draw(), "unturned_sprite_rows");
  // The main camera alone: the plain rows without any look.
  engine::Shader::SetGlobalFloat("_Coconut", 0.f);
  engine::Shader::SetGlobalFloat("_Banana", 0.f);
  ExpectGolden(Draw(), "unturned_sprite_rows_plain");
}

TEST_F(RenderGolden, ASpriteScaledToAlmostNothingShowsNothing) {
  // A thousandth of a millionth of its width: one pixel would span billions
  // of texels, more than the row's fixed-point steps hold.
  Load(R"({"scene": "Test", "assets": [
    {"type": "Sprite", "name": "Fox", "fields": {"file": "art/fox.png", "pixelsPerUnit": 16}}],
   "objects": [
    {"name": "Camera", "position": [0, 0, -10], "components": [{"type": "Camera", "fields": {"backgroundColor": [0, 0, 0, 1]}}]},
    {"name": "Thin", "position": [0.03, 0, 0], "scale": [1e-9, 3, 1], "components": [{"type": "SpriteRenderer", "fields": {
      "sprite": "Fox"}}]}]})");
  const Image image = Draw();
  for (size_t i = 0; i < image.rgba.size(); i += 4) ASSERT_EQ(image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2], 0);
}

TEST_F(RenderGolden, QuadsTurnedByRightAnglesAreDrawn) {
  // A wide bar turned by 0, 90, 180 and 270 degrees: turned by a right angle
  // it stands tall (the row bounds of such quads once overflowed).
  struct Case {
    float degrees;
    bool tall;
  };
  for (const Case c : {Case{0.f, false}, Case{90.f, true}, Case{180.f, false}, Case{270.f, true}, Case{-90.f, true}}) {
    Engine fresh;
    testing_support::LoadBesideDemo(fresh, R"({"scene": "Test", "assets": [
      {"type": "Sprite", "name": "Bar", "fields": {"width": 60, "height": 6, "pixelsPerUnit": 10}}],
     "objects": [{"name": "Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
                 {"name": "Bar", "rotation": [0, 0, )" + std::to_string(c.degrees) + R"(], "components": [
                   {"type": "SpriteRenderer", "fields": {"sprite": "Bar"}}]}]})");
    const Image image = testing_support::DrawGoldenFrame(fresh);
    const auto lit = [&](int x, int y) { return image.at(x, y)[0] > 128; };
    EXPECT_TRUE(lit(kWidth / 2, kHeight / 2)) << c.degrees;
    EXPECT_EQ(lit(kWidth / 2, kHeight / 2 - 25), c.tall) << c.degrees;  // 2.3 units up
    EXPECT_EQ(lit(kWidth / 2 + 25, kHeight / 2), !c.tall) << c.degrees;
  }
}

TEST_F(RenderGolden, TextLabelsOnSceneObjectsAreDrawnInTheWorld) {
  // A label outside any canvas shows at its object, one point a hundredth of a unit;
  // inside a canvas it is the canvas's, and a disabled one shows nothing.
  Load(R"({"scene": "Test", "objects": [
    {"name": "Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
    {"name": "Left", "position": [-4, 0, 0], "components": [{"type": "TextLabel", "fields": {"text": "WWW", "fontSize": 100}}]},
    {"name": "Right", "position": [4, 0, 0], "components": [{"type": "TextLabel", "enabled": false, "fields": {"text": "WWW", "fontSize": 100}}]}]})");
  const Image image = Draw();
  const auto litAround = [&](int cx, int cy) {
    int lit = 0;
    for (int y = cy - 6; y <= cy + 6; ++y)
      for (int x = cx - 15; x <= cx + 15; ++x) lit += image.at(x, y)[0] > 128;
    return lit;
  };
  const int perUnit = kHeight / 10;
  EXPECT_GT(litAround(kWidth / 2 - 4 * perUnit, kHeight / 2), 0);
  EXPECT_EQ(litAround(kWidth / 2 + 4 * perUnit, kHeight / 2), 0);
}

// ------------------------------------------------------------------ fonts

TEST(RenderFonts, MissingOrUndecodableFontsAreRefusedNamingFileAndField) {
  const fs::path dir = fs::temp_directory_path() / ("vq_fonts_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "notes.ttf") << "not a font, just text that is long enough";
  struct Case {
    const char* file;
    const char* says;
  };
  for (const Case& c : {Case{"notes.ttf", "is not a TrueType font"}, Case{"missing.ttf", "does not exist"},
                        Case{"../outside.ttf", "leads out of"}}) {
    Engine fresh;
    engine::Diagnostics problems;
    const auto data = nlohmann::json::parse(std::string(R"({"assets": [{"type": "Font", "name": "F", "fields": {"file": ")") +
                                            c.file + R"("}}]})");
    engine::LoadResources(fresh, data, dir, (dir / "game.json").string(), problems);
    ASSERT_EQ(problems.size(), 1u) << c.file;
    const std::string text = problems[0].Text();
    EXPECT_EQ(problems[0].field, "file") << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
  }
  fs::remove_all(dir);
}

// --------------------------------------------------------- save screenshots

TEST(RenderSaveScreenshot, ShowsTheSceneScaledToTheSlotPicture) {
  // Red on the left half, blue on the right: the slot picture must show both halves.
  testing_support::TempGame game;
  game.Write("s.scene.json", R"({"scene": "S", "assets": [
    {"type": "Sprite", "name": "Half", "fields": {"width": 100, "height": 100, "pixelsPerUnit": 10}}],
   "objects": [
    {"name": "Camera", "position": [0, 0, -10], "components": [{"type": "Camera", "fields": {"backgroundColor": [0, 0, 1, 1]}}]},
    {"name": "Red", "position": [-5, 0, 0], "components": [{"type": "SpriteRenderer", "fields": {"sprite": "Half", "color": [1, 0, 0, 1]}}]}]})");
  game.Start(game.Write("game.json", R"({"scenes": ["s.scene.json"], "startScene": "S"})"));
  game.Step();
  ASSERT_TRUE(framework::SaveStore::Current().Save(1, "one"));
  const fs::path shot = game.dataDir / "saves" / framework::SaveStore::ScreenshotNameFor(1);
  std::string error;
  const auto pixels = engine::ImageFile::Decode(shot, &error);
  ASSERT_NE(pixels, nullptr) << error;
  ASSERT_EQ(pixels->width, framework::SaveStore::kScreenshotWidth);
  ASSERT_EQ(pixels->height, framework::SaveStore::kScreenshotHeight);
  const auto at = [&](int x, int y) { return &pixels->rgba[(size_t(y) * size_t(pixels->width) + size_t(x)) * 4]; };
  struct Spot {
    int x, y, r, b;
  };
  const int w = pixels->width, h = pixels->height;
  for (const Spot& s : {Spot{w / 4, h / 2, 255, 0}, Spot{3 * w / 4, h / 2, 0, 255}, Spot{w / 2 - 8, 2, 255, 0},
                        Spot{w / 2 + 8, h - 3, 0, 255}}) {
    EXPECT_EQ(at(s.x, s.y)[0], s.r) << s.x << ", " << s.y;
    EXPECT_EQ(at(s.x, s.y)[2], s.b) << s.x << ", " << s.y;
  }
}

TEST(RenderSaveScreenshot, TakingItLeavesTheFollowingFramesAlone) {
  // The movie blur keeps the previous frame; a screenshot between two frames must not count as one.
  const std::string scene = R"({"scene": "T", "assets": [
    {"type": "Sprite", "name": "Block", "fields": {"width": 40, "height": 40, "pixelsPerUnit": 10}}],
   "objects": [
    {"name": "Camera", "position": [0, 0, -10], "components": [{"type": "Camera"},
      {"type": "MovieBlurFilter", "fields": {"radius": 10, "factor": 0.5}}]},
    {"name": "Block", "components": [{"type": "SpriteRenderer", "fields": {"sprite": "Block"}}]}]})";
  Image plain[2], withShot[2];
  for (int run = 0; run < 2; ++run) {
    Engine e;
    ASSERT_TRUE(testing_support::LoadScene(e, scene, "T").empty());
    Image* out = run == 0 ? plain : withShot;
    for (int frame = 0; frame < 2; ++frame) {
      e.Find("Block")->transform().SetPosition({float(frame) * 2.f, 0.f, 0.f});
      out[frame].Resize(kWidth, kHeight);
      engine::render::RenderFrame(e, out[frame]);
      if (run == 1 && frame == 0) engine::render::Snapshot(e, 16, 9);
    }
  }
  EXPECT_EQ(plain[1].rgba, withShot[1].rgba);
}

}  // namespace
