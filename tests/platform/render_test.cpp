// The software renderer on pixels: golden frames of small scenes (a sprite
// with a mask, a canvas with text and a filled image, the two effect cameras
// at a blend, a post-processing pass), fonts refused when they cannot be
// used, and a save's screenshot showing the scene.
//
// Golden frames live in tests/golden/. Set VQ_UPDATE_GOLDEN=1 to write them
// again from what the renderer draws now (then look at them before committing).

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
#include "tests/support/temp_game.h"
#include "tests/support/test_scene.h"

namespace {

namespace fs = std::filesystem;
using engine::Engine;
using engine::render::Image;

constexpr int kWidth = 192, kHeight = 108;
// Largest difference allowed in any channel of any pixel: room for float
// rounding between compilers, far below what a changed picture gives.
constexpr int kTolerance = 3;

fs::path GoldenDir() { return fs::path(VQ_SOURCE_DIR) / "tests" / "golden"; }

// Compares the picture with its golden frame; rewrites the golden frame instead when asked to.
void ExpectGolden(const Image& image, const std::string& name) {
  const fs::path file = GoldenDir() / (name + ".png");
  if (const char* update = std::getenv("VQ_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    fs::create_directories(GoldenDir());
    ASSERT_TRUE(engine::render::WritePng(file, image)) << file;
    return;
  }
  std::string error;
  const auto golden = engine::ImageFile::Decode(file, &error);
  ASSERT_NE(golden, nullptr) << file << ": " << error;
  ASSERT_EQ(golden->width, image.width) << name;
  ASSERT_EQ(golden->height, image.height) << name;
  int worst = 0, worstX = 0, worstY = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      for (int c = 0; c < 4; ++c) {
        const size_t i = (size_t(y) * size_t(image.width) + size_t(x)) * 4 + size_t(c);
        const int d = std::abs(int(golden->rgba[i]) - int(image.rgba[i]));
        if (d > worst) worst = d, worstX = x, worstY = y;
      }
  if (worst > kTolerance) {
    const fs::path seen = fs::temp_directory_path() / ("vq_seen_" + name + ".png");
    engine::render::WritePng(seen, image);
    ADD_FAILURE() << name << ": pixel (" << worstX << ", " << worstY << ") differs by " << worst
                  << " from the golden frame; the frame drawn is in " << seen;
  }
}

// An engine with a scene whose file sits beside the demo's game file, so
// "art/..." names the demo's own pictures.
class RenderGolden : public ::testing::Test {
 protected:
  void Load(const std::string& json) {
    engine::Diagnostics problems;
    const std::string file = std::string(VQ_SOURCE_DIR) + "/scenes/demo/test.scene.json";
    auto data = engine::ParseJson(json, file, problems);
    ASSERT_TRUE(data) << problems.Texts().front();
    engine::LoadResources(e, *data, fs::path(file).parent_path(), file, problems);
    engine::SceneData scene{"Test", *data, file};
    engine::ValidateScene(e, scene, problems);
    ASSERT_TRUE(problems.empty()) << problems.Texts().front();
    e.AddScene(std::move(scene));
    e.LoadSceneNow("Test");
  }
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
