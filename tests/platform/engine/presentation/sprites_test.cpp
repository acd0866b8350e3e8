// Sprites, image files, shaders and materials, renderers and their boxes.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_file.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/presentation/screen.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "platform/engine/render/png.h"
#include "tests/platform/engine/presentation/presentation_fixture.h"
#include "tests/support/test_scene.h"

using namespace engine;
using presentation_testing::ExpectNear;
using presentation_testing::PresentationTest;
using testing_support::LoadScene;
using testing_support::StepFrames;

namespace {

// ---------------------------------------------------------------- sprites

TEST_F(PresentationTest, PlaceholderSpriteHasItsAuthoredLook) {
  // At 32 pixels per unit, 64 by 32 pixels come out as 2 by 1 world units. The last two digits of
  // the colour are its alpha: hex 80 is 128, and 128 / 255 is about 0.502, hence the tolerance in
  // the check below.
  Load(R"({"assets": [{"type": "Sprite", "name": "Dot", "fields": {
             "width": 64, "height": 32, "pixelsPerUnit": 32, "shape": "circle", "color": "#ff000080"}}]})");
  const auto* dot = e.FindAsset<Sprite>("Dot");
  ASSERT_NE(dot, nullptr);
  EXPECT_TRUE(dot->IsPlaceholder());
  EXPECT_EQ(dot->shape, SpriteShape::circle);
  EXPECT_EQ(dot->pixelSize(), Vector2(64, 32));
  EXPECT_EQ(dot->worldSize(), Vector2(2, 1));
  EXPECT_FLOAT_EQ(dot->color.r, 1.f);
  EXPECT_NEAR(dot->color.a, 128.f / 255.f, 1e-6);
}

// Gives a test a folder of its own on disk, with an "art" folder in it, and an engine to load from
// there. Sprite paths in these tests are relative to that folder.
class PresentationImageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart, and the test name separates
    // tests within one process.
    dir = std::filesystem::temp_directory_path() /
          ("vq_sprites_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by a run that ended before TearDown could hold old pictures under the same
    // name, so it is cleared before it is made again.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "art");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A real PNG file of that size, filled with one colour.
  void WritePng(const std::string& rel, int width, int height) {
    // The pixels are RGBA bytes, so the fill below sets alpha to 200 as well as the three colours.
    engine::render::Image image(width, height);
    std::fill(image.rgba.begin(), image.rgba.end(), uint8_t(200));
    // A failed assertion here returns from this helper and marks the test failed, but the calling
    // test goes on with its next line.
    ASSERT_TRUE(engine::render::WritePng(dir / rel, image));
  }
  // Loads one Sprite asset and returns the texts of the problems found, so an empty result means
  // that it loaded. Both arguments are pasted into the JSON as they are and must not hold quotes
  // or backslashes.
  std::vector<std::string> LoadSprite(const std::string& file, const std::string& name = "S") {
    Diagnostics problems;
    const Json data = Json::parse(R"({"assets": [{"type": "Sprite", "name": ")" + name +
                                  R"(", "fields": {"file": ")" + file + R"("}}]})");
    // The game file's path is handed over, but this fixture writes no such file: the data is
    // already parsed.
    LoadResources(e, data, dir, (dir / "game.json").string(), problems);
    return problems.Texts();
  }

  std::filesystem::path dir;
  Engine e;
};

// The asset gives no size and no pixelsPerUnit. The pixel size therefore has to come from the
// decoded picture, and 300 by 150 pixels reading as 3 by 1.5 units shows a default of 100 pixels
// per unit.
TEST_F(PresentationImageFiles, ImagesAreDecodedWhenRead) {
  WritePng("art/fox.png", 300, 150);
  ASSERT_TRUE(LoadSprite("art/fox.png").empty());
  const auto* s = e.FindAsset<Sprite>("S");
  EXPECT_FALSE(s->IsPlaceholder());
  EXPECT_EQ(s->file.path, "art/fox.png");
  EXPECT_EQ(s->pixelSize(), Vector2(300, 150));
  EXPECT_EQ(s->worldSize(), Vector2(3, 1.5f));
  ASSERT_NE(s->image(), nullptr);
  // Four bytes a pixel: 300 * 150 * 4 = 180000.
  EXPECT_EQ(s->image()->rgba.size(), size_t(300 * 150 * 4));
  EXPECT_EQ(s->image()->rgba[0], 200);
}

TEST_F(PresentationImageFiles, MissingOrUndecodableImagesAreRefusedNamingFileAndField) {
  // The name ends in .png but the content is plain text, so the refusal has to come from reading
  // the file and not from its extension.
  std::ofstream(dir / "art/notes.png") << "not an image at all, just text";
  {
    // A PNG signature and header with nothing after it does not decode either.
    std::ofstream out(dir / "art/cut.png", std::ios::binary);
    const unsigned char head[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                    'I',  'H', 'D', 'R', 0,    0,    0,    8, 0, 0, 0, 8};
    // The stream closes at the end of this block, which puts the bytes on disk before the loader
    // opens the file.
    out.write(reinterpret_cast<const char*>(head), sizeof head);
  }
  for (const char* file : {"art/notes.png", "art/missing.png", "art/cut.png"}) {
    // A fresh engine and a fresh list for each file keep the cases apart, so the count of one
    // below belongs to this file alone.
    Engine fresh;
    Diagnostics errors;
    const Json data = Json::parse(R"({"assets": [{"type": "Sprite", "name": "S", "fields": {"file": ")" +
                                  std::string(file) + R"("}}]})");
    LoadResources(fresh, data, dir, (dir / "game.json").string(), errors);
    // This has to stop the test on failure, because the next line reads the first entry.
    ASSERT_EQ(errors.size(), 1u) << file;
    const std::string text = errors[0].Text();
    EXPECT_NE(text.find("field 'file'"), std::string::npos) << text;
    EXPECT_NE(text.find(file), std::string::npos) << text;
  }
}

TEST_F(PresentationImageFiles, PathsMayNotLeaveTheFolder) {
  // Three ways out: straight up, up after first going down, and an absolute path. The second one,
  // art/../../outside.png, steps into art, back to the folder and then above it, so looking at the
  // start of the path is not enough to catch it.
  for (const char* file : {"../outside.png", "art/../../outside.png", "/etc/hosts"}) {
    Engine fresh;
    Diagnostics problems;
    const Json data = Json::parse(std::string(R"({"assets": [{"type": "Sprite", "name": "S", "fields": {"file": ")") +
                                  file + R"("}}]})");
    LoadResources(fresh, data, dir, (dir / "game.json").string(), problems);
    ASSERT_EQ(problems.size(), 1u) << file;
    EXPECT_EQ(problems[0].field, "file") << problems[0].Text();
  }
}

// ------------------------------------------------------ shaders, materials

TEST_F(PresentationTest, ShadersResolveByNameEvenWhenNotDefined) {
  // "Custom/Grey" is defined as an asset, while "Custom/Camera 1" is merely named by the material
  // "Cam". The two halves of the test follow these two cases.
  Load(R"({"assets": [
    {"type": "Shader", "name": "Custom/Grey", "fields": {"tags": {"RenderType": "Opaque"}, "properties": ["_EffectAmount"]}},
    {"type": "Material", "name": "Grey", "fields": {"shader": "Custom/Grey", "floats": {"_EffectAmount": 0.25}}},
    {"type": "Material", "name": "Cam", "fields": {"shader": "Custom/Camera 1"}}]})");
  Shader* grey = Shader::Find("Custom/Grey");
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey, e.FindAsset<Shader>("Custom/Grey"));  // the game's own
  EXPECT_EQ(grey->GetTag("RenderType"), "Opaque");
  EXPECT_EQ(grey->GetTag("Queue"), "");

  // No asset has this name, yet the lookup gives a shader carrying it. The material and both
  // lookups must share that one object, so pointers are compared and not names.
  Shader* camera = Shader::Find("Custom/Camera 1");
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->name, "Custom/Camera 1");
  EXPECT_EQ(Shader::Find("Custom/Camera 1"), camera);  // made once
  EXPECT_EQ(e.FindAsset<Material>("Cam")->shader.get(), camera);
  EXPECT_EQ(Shader::Find(""), nullptr);

  const auto* mat = e.FindAsset<Material>("Grey");
  EXPECT_FLOAT_EQ(mat->GetFloat("_EffectAmount"), 0.25f);
  // A property counts as present once the material has a value for it, here from the authored
  // "floats".
  EXPECT_TRUE(mat->HasProperty("_EffectAmount"));
  EXPECT_FALSE(mat->HasProperty("_Other"));
}

TEST_F(PresentationTest, ShadersMadeOnDemandBelongToOneRun) {
  Ref<Shader> earlier;
  {
    // While this second engine lives it is the current one, so the static lookup below makes its
    // shader there and not in the fixture's engine.
    Engine run;
    earlier = Shader::Find("Hidden/Custom/VHS_Glitch");
    ASSERT_TRUE(earlier);
  }
  // The reference outlives its target on purpose: a Ref reads as empty once its object is
  // destroyed, where a plain pointer would dangle.
  EXPECT_FALSE(earlier);  // gone with its engine
  // With the inner engine gone, the lookup works on the fixture's engine and has to make the
  // shader anew.
  Shader* now = Shader::Find("Hidden/Custom/VHS_Glitch");
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->name, "Hidden/Custom/VHS_Glitch");
}

TEST_F(PresentationTest, MaterialPropertiesByName) {
  // The new material takes its name from the shader.
  auto m = Material::Create(Shader::Find("Unlit/Color"));
  EXPECT_EQ(m->name, "Unlit/Color");
  EXPECT_FLOAT_EQ(m->GetFloat("_Blend"), 0.f);                // unset properties read as 0,
  EXPECT_EQ(m->color(), Color::White());                       // white
  EXPECT_EQ(m->GetTextureOffset("_MainTex"), Vector2(0, 0));   // and (0, 0)
  EXPECT_FALSE(m->HasProperty("_Blend"));

  m->SetFloat("_Blend", 0.75f);
  // Setters without a property name write the well-known ones: this one writes "_Color" and the
  // next "_MainTex", as the reads by name below confirm. The clear colour differs from the default
  // white, so a lost write would show.
  m->SetColor(Color{0.f, 0.f, 0.f, 0.f});
  m->SetMainTextureOffset({0.5f, 0.f});
  m->SetColor("_Tint", Color{1.f, 0.f, 0.f, 1.f});
  EXPECT_TRUE(m->HasProperty("_Blend"));
  EXPECT_FLOAT_EQ(m->GetFloat("_Blend"), 0.75f);
  EXPECT_EQ(m->GetColor("_Color"), Color::Clear());
  EXPECT_EQ(m->GetColor("_Tint"), (Color{1.f, 0.f, 0.f, 1.f}));
  EXPECT_EQ(m->GetTextureOffset("_MainTex"), Vector2(0.5f, 0.f));

  // The clone takes over the values but keeps them apart from the original's: writing 0.1 to the
  // copy leaves 0.75 in the original. The shader itself is shared, not copied.
  auto copy = m->Clone();
  copy->SetFloat("_Blend", 0.1f);
  EXPECT_FLOAT_EQ(m->GetFloat("_Blend"), 0.75f);
  EXPECT_FLOAT_EQ(copy->GetFloat("_Blend"), 0.1f);
  EXPECT_EQ(copy->GetTextureOffset("_MainTex"), Vector2(0.5f, 0.f));
  EXPECT_EQ(copy->shader.get(), m->shader.get());
}

TEST_F(PresentationTest, GlobalShaderFloatsStartCleanEachRun) {
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Coconut"), 0.f);
  Shader::SetGlobalFloat("_Coconut", 0.5f);
  // A negative value comes back as it was set, without clamping.
  Shader::SetGlobalFloat("_Banana", -1.f);
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Coconut"), 0.5f);
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Banana"), -1.f);
  {
    // Global floats are kept per engine, so the new one starts at 0 although the name was just set
    // to 0.5 on the first.
    Engine next;
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Coconut"), 0.f);
  }
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Coconut"), 0.5f);  // back on the first engine
}

TEST_F(PresentationTest, RendererOwnsItsMaterialCopy) {
  // "A" has a shared material and "B" has none, which gives the two sources a renderer's own copy
  // can come from.
  Load(R"({"assets": [{"type": "Material", "name": "Shared", "fields": {"shader": "Custom/Grey", "floats": {"_EffectAmount": 1}}}],
           "objects": [{"name": "A", "components": [{"type": "SpriteRenderer", "fields": {"sharedMaterial": "Shared"}}]},
                       {"name": "B", "components": [{"type": "SpriteRenderer"}]}]})");
  auto* a = Get<SpriteRenderer>("A");
  auto* shared = e.FindAsset<Material>("Shared");
  EXPECT_FALSE(a->HasMaterialInstance());
  // Asking for the current material makes no copy. It gives the shared one until the first call to
  // material().
  EXPECT_EQ(a->currentMaterial(), shared);

  Material* own = a->material();
  ASSERT_NE(own, shared);
  EXPECT_EQ(a->material(), own);  // made once
  EXPECT_EQ(a->currentMaterial(), own);
  EXPECT_EQ(own->name, "Shared (Instance)");
  // The write goes to the copy, so the shared asset keeps its authored 1 for other renderers that
  // use it.
  own->SetFloat("_EffectAmount", 0.f);
  EXPECT_FLOAT_EQ(shared->GetFloat("_EffectAmount"), 1.f);

  // Without a shared material the copy is of the default sprite material.
  auto* b = Get<SpriteRenderer>("B");
  // Null here and a material on the next line: the default is made on request, not when the
  // component is added.
  EXPECT_EQ(b->currentMaterial(), nullptr);
  ASSERT_NE(b->material(), nullptr);
  EXPECT_EQ(b->material()->shader->name, Renderer::kDefaultShader);

  // The copy goes with the renderer.
  Ref<Material> ownRef = own;
  // From the step on, "a" and "own" point at destroyed objects, so the checks go through the Ref
  // and a new lookup by name.
  e.Destroy(a);
  StepFrames(e, 1);
  EXPECT_FALSE(ownRef);
  EXPECT_TRUE(e.FindAsset<Material>("Shared"));
}

TEST_F(PresentationTest, SettingASharedMaterialDropsTheCopy) {
  SceneObject* o = e.CreateObject("A");
  auto* r = o->AddComponent<SpriteRenderer>();
  auto made = Material::Create(Shader::Find("Unlit/Color"));
  // This first call makes the renderer's copy. The Ref watches it without keeping it alive.
  Ref<Material> first = r->material();
  // Ownership moves to the renderer, which uses this material as its own copy in place of the
  // earlier one. The local is empty afterwards.
  r->SetMaterial(std::move(made));
  EXPECT_FALSE(first);  // replaced, so gone
  EXPECT_EQ(r->material()->shader->name, "Unlit/Color");
  Ref<Material> second = r->material();
  // Even a null shared material drops the copy. The last check must not call material(), as that
  // would make a new one.
  r->SetSharedMaterial(nullptr);
  EXPECT_FALSE(second);
  EXPECT_FALSE(r->HasMaterialInstance());
}

TEST_F(PresentationTest, SpriteRendererFieldsFromTheScene) {
  // "enabled" stands beside "fields" because it belongs to the component as a whole. flipY is left
  // out and has to read as false.
  Load(R"({"assets": [{"type": "Sprite", "name": "Box", "fields": {"width": 200, "height": 100}}],
           "objects": [{"name": "A", "components": [{"type": "SpriteRenderer", "enabled": false, "fields": {
             "sprite": "Box", "color": [1, 0.5, 0.25, 0.4], "flipX": true, "sortingLayerName": "Front", "sortingOrder": -3}}]}]})");
  auto* r = Get<SpriteRenderer>("A");
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->enabled());
  EXPECT_EQ(r->sprite->name, "Box");
  EXPECT_FLOAT_EQ(r->color.a, 0.4f);
  EXPECT_TRUE(r->flipX);
  EXPECT_FALSE(r->flipY);
  EXPECT_EQ(r->sortingLayerName, "Front");
  EXPECT_EQ(r->sortingOrder, -3);
  // Any renderer can be reached through the base.
  EXPECT_EQ(e.Find("A")->GetComponent<Renderer>(), r);
}

// One placement of a 2 by 1 unit sprite and the world box expected from it. The name becomes part
// of the test's name, so it must be unique and made of letters, digits or underscores.
struct BoundsCase {
  const char* name;
  Vector2 pivot;
  Vector3 position, scale, euler;
  bool flipX;
  Vector3 center, size;
};

class PresentationSpriteBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(PresentationSpriteBounds, FollowTheTransform) {
  const BoundsCase& c = GetParam();
  Engine e;
  auto sprite = std::make_unique<Sprite>();
  sprite->name = "Box";
  sprite->width = 200;  // 2 x 1 world units
  sprite->height = 100;
  // The pivot is a fraction of the sprite's size: (0.5, 0.5) is the centre and (0, 0) the bottom
  // left corner.
  sprite->pivot = c.pivot;
  // The pointer is taken before the move, since the unique_ptr is empty afterwards. The engine
  // owns the sprite from then on.
  Sprite* box = sprite.get();
  e.AddAsset(std::move(sprite));
  SceneObject* o = e.CreateObject("A");
  o->transform().localPosition = c.position;
  o->transform().localScale = c.scale;
  o->transform().SetLocalEulerAngles(c.euler);
  auto* r = o->AddComponent<SpriteRenderer>();
  r->sprite = box;
  r->flipX = c.flipX;
  const Bounds b = r->bounds();
  // Compared with a tolerance, because the sine and cosine of a quarter turn are not exact in
  // floating point.
  ExpectNear(b.center, c.center);
  ExpectNear(b.size, c.size);
}

// With its pivot at the bottom left, the box spans x 0 to 2 and y 0 to 1, so its centre is (1,
// 0.5). Flipping mirrors x about the pivot, giving -2 to 0 and a centre of -1. Scaling by (2, 3)
// makes 2 by 1 into 4 by 3, and a quarter turn swaps the sides to 1 by 2.
INSTANTIATE_TEST_SUITE_P(
    Presentation, PresentationSpriteBounds,
    ::testing::Values(
        BoundsCase{"Centred", {0.5f, 0.5f}, {1, 2, 0}, {1, 1, 1}, {0, 0, 0}, false, {1, 2, 0}, {2, 1, 0}},
        BoundsCase{"Scaled", {0.5f, 0.5f}, {1, 2, 0}, {2, 3, 1}, {0, 0, 0}, false, {1, 2, 0}, {4, 3, 0}},
        BoundsCase{"BottomLeftPivot", {0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, false, {1, 0.5f, 0}, {2, 1, 0}},
        BoundsCase{"FlipMirrorsAboutThePivot", {0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, true, {-1, 0.5f, 0}, {2, 1, 0}},
        BoundsCase{"QuarterTurn", {0.5f, 0.5f}, {0, 0, 0}, {1, 1, 1}, {0, 0, 90}, false, {0, 0, 0}, {1, 2, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PresentationTest, RendererWithoutSpriteHasAnEmptyBox) {
  SceneObject* o = e.CreateObject("A");
  // The three coordinates differ, so a swapped or dropped one would show in the centre.
  o->transform().localPosition = {3, 4, 5};
  auto* mask = o->AddComponent<SpriteMask>();
  EXPECT_EQ(mask->bounds().center, Vector3(3, 4, 5));
  EXPECT_EQ(mask->bounds().size, Vector3(0.f));
  EXPECT_FLOAT_EQ(mask->alphaCutoff, 0.5f);
}

}  // namespace
