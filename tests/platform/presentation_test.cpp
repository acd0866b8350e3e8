// The presentation model: sprites, shaders and materials, renderers, the
// interface widgets and event system, and camera point mapping.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/engine/render/png.h"
#include "platform/engine/presentation/camera.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log.h"
#include "platform/engine/core/scene_file.h"
#include "platform/engine/presentation/screen.h"
#include "platform/engine/presentation/sprites.h"
#include "platform/engine/presentation/ui.h"
#include "tests/support/test_scene.h"

using namespace engine;
using testing_support::LoadScene;
using testing_support::StepFrames;

namespace {

// Compares each axis with an absolute tolerance, so the slack stays the same for large and small
// coordinates. The checks are non-fatal, so one call can report several wrong axes, and each
// failure prints both whole vectors.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << ToString(actual) << " vs " << ToString(expected);
  EXPECT_NEAR(actual.y, expected.y, tolerance) << ToString(actual) << " vs " << ToString(expected);
  EXPECT_NEAR(actual.z, expected.z, tolerance) << ToString(actual) << " vs " << ToString(expected);
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own empty
// engine. The static lookups used below, such as Shader::Find and Camera::main, take no engine
// argument and still answer from this one.
class PresentationTest : public ::testing::Test {
 protected:
  // Loads the scene and fails the test on any error.
  void Load(const std::string& json) {
    const auto errors = LoadScene(e, json);
    // The message operand is evaluated only when the assertion fails, so front() is not called on
    // an empty list. A failure returns from Load alone; the calling test body carries on.
    ASSERT_TRUE(errors.empty()) << errors.front();
  }
  // Returns null when the path names no object, so a test can assert on the result. A path walks
  // from parent to child, as in "Canvas/Panel".
  template <class T>
  T* Get(const std::string& path) {
    SceneObject* o = e.Find(path);
    return o ? o->GetComponent<T>() : nullptr;
  }

  Engine e;
};

// ---------------------------------------------------------------- sprites

TEST_F(PresentationTest, PlaceholderSpriteHasItsAuthoredLook) {
  Load(R"({"assets": [{"type": "Sprite", "name": "Dot", "fields": {
             "width": 64, "height": 32, "pixelsPerUnit": 32, "shape": "circle", "color": "#ff000080"}}]})");
  const auto* dot = e.FindAsset<Sprite>("Dot");
  ASSERT_NE(dot, nullptr);
  EXPECT_TRUE(dot->IsPlaceholder());
  EXPECT_EQ(dot->shape, SpriteShape::circle);
  EXPECT_EQ(dot->pixelSize(), Vector2(64, 32));
  // World size is pixels divided by pixelsPerUnit: 64 / 32 = 2 wide and 32 / 32 = 1 high.
  EXPECT_EQ(dot->worldSize(), Vector2(2, 1));
  EXPECT_FLOAT_EQ(dot->color.r, 1.f);
  // The last two hex digits of the colour are its alpha: 0x80 is 128, and 128 / 255 is about
  // 0.502.
  EXPECT_NEAR(dot->color.a, 128.f / 255.f, 1e-6);
}

// Gives each test a private folder on disk and an engine that loads sprites from it. LoadSprite
// resolves image paths against that folder, so a file has to be written before the sprite naming
// it is loaded.
class PresentationImageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name together keep tests running in parallel from sharing a folder.
    dir = std::filesystem::temp_directory_path() /
          ("vq_sprites_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids get reused, so a folder left by an interrupted run could have the same name; it
    // is emptied before use.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "art");
  }
  // GoogleTest calls this even when an assertion in the test body has failed, so the folder does
  // not stay behind.
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A real PNG file of that size, filled with one colour.
  void WritePng(const std::string& rel, int width, int height) {
    engine::render::Image image(width, height);
    // The buffer holds four bytes per pixel and the fill covers them all, so alpha is 200 as well
    // as red, green and blue.
    std::fill(image.rgba.begin(), image.rgba.end(), uint8_t(200));
    ASSERT_TRUE(engine::render::WritePng(dir / rel, image));
  }
  // Loads one sprite asset whose file field is the given path and returns the texts of the
  // problems found. An empty list means the load succeeded.
  std::vector<std::string> LoadSprite(const std::string& file, const std::string& name = "S") {
    Diagnostics problems;
    const Json data = Json::parse(R"({"assets": [{"type": "Sprite", "name": ")" + name +
                                  R"(", "fields": {"file": ")" + file + R"("}}]})");
    // The data is already parsed, so game.json is only passed on as a path; no test here creates a
    // file of that name.
    LoadResources(e, data, dir, (dir / "game.json").string(), problems);
    return problems.Texts();
  }

  std::filesystem::path dir;
  Engine e;
};

TEST_F(PresentationImageFiles, ImagesAreDecodedWhenRead) {
  WritePng("art/fox.png", 300, 150);
  ASSERT_TRUE(LoadSprite("art/fox.png").empty());
  const auto* s = e.FindAsset<Sprite>("S");
  EXPECT_FALSE(s->IsPlaceholder());
  EXPECT_EQ(s->file.path, "art/fox.png");
  EXPECT_EQ(s->pixelSize(), Vector2(300, 150));
  // No pixelsPerUnit is given, so the default of 100 applies: 300 / 100 = 3 and 150 / 100 = 1.5.
  EXPECT_EQ(s->worldSize(), Vector2(3, 1.5f));
  ASSERT_NE(s->image(), nullptr);
  // Four bytes for each of the 300 * 150 pixels gives 180000 bytes.
  EXPECT_EQ(s->image()->rgba.size(), size_t(300 * 150 * 4));
  EXPECT_EQ(s->image()->rgba[0], 200);
}

TEST_F(PresentationImageFiles, MissingOrUndecodableImagesAreRefusedNamingFileAndField) {
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before anything tries to load it.
  std::ofstream(dir / "art/notes.png") << "not an image at all, just text";
  {
    // A PNG signature and header with nothing after it does not decode either.
    std::ofstream out(dir / "art/cut.png", std::ios::binary);
    const unsigned char head[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                    'I',  'H', 'D', 'R', 0,    0,    0,    8, 0, 0, 0, 8};
    out.write(reinterpret_cast<const char*>(head), sizeof head);
  }
  for (const char* file : {"art/notes.png", "art/missing.png", "art/cut.png"}) {
    // A new engine for each file means the sprite name "S" cannot clash with one from an earlier
    // pass, so the single expected problem can only be about the image.
    Engine fresh;
    Diagnostics errors;
    const Json data = Json::parse(R"({"assets": [{"type": "Sprite", "name": "S", "fields": {"file": ")" +
                                  std::string(file) + R"("}}]})");
    LoadResources(fresh, data, dir, (dir / "game.json").string(), errors);
    // Exactly one problem is expected; the assertion also guards the errors[0] access that
    // follows.
    ASSERT_EQ(errors.size(), 1u) << file;
    const std::string text = errors[0].Text();
    EXPECT_NE(text.find("field 'file'"), std::string::npos) << text;
    EXPECT_NE(text.find(file), std::string::npos) << text;
  }
}

TEST_F(PresentationImageFiles, PathsMayNotLeaveTheFolder) {
  // Three ways out of the folder: climbing directly, climbing after first going down (art, back to
  // the folder, then to its parent), and an absolute path. The second shows that looking only at
  // the start of the path would not be enough.
  for (const char* file : {"../outside.png", "art/../../outside.png", "/etc/hosts"}) {
    Engine fresh;
    Diagnostics problems;
    const Json data = Json::parse(std::string(R"({"assets": [{"type": "Sprite", "name": "S", "fields": {"file": ")") +
                                  file + R"("}}]})");
    LoadResources(fresh, data, dir, (dir / "game.json").string(), problems);
    ASSERT_EQ(problems.size(), 1u) << file;
    // The problem carries the field name as data of its own, so it can be checked without
    // searching the message text.
    EXPECT_EQ(problems[0].field, "file") << problems[0].Text();
  }
}

// ------------------------------------------------------ shaders, materials

TEST_F(PresentationTest, ShadersResolveByNameEvenWhenNotDefined) {
  // Only "Custom/Grey" is defined as an asset. "Custom/Camera 1" is merely named by the "Cam"
  // material, which must still load without an error.
  Load(R"({"assets": [
    {"type": "Shader", "name": "Custom/Grey", "fields": {"tags": {"RenderType": "Opaque"}, "properties": ["_EffectAmount"]}},
    {"type": "Material", "name": "Grey", "fields": {"shader": "Custom/Grey", "floats": {"_EffectAmount": 0.25}}},
    {"type": "Material", "name": "Cam", "fields": {"shader": "Custom/Camera 1"}}]})");
  Shader* grey = Shader::Find("Custom/Grey");
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey, e.FindAsset<Shader>("Custom/Grey"));  // the game's own
  EXPECT_EQ(grey->GetTag("RenderType"), "Opaque");
  EXPECT_EQ(grey->GetTag("Queue"), "");

  Shader* camera = Shader::Find("Custom/Camera 1");
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->name, "Custom/Camera 1");
  EXPECT_EQ(Shader::Find("Custom/Camera 1"), camera);  // made once
  // The material's reference and the lookup by name lead to the same object, so a shader that was
  // not defined still has a single identity within the engine.
  EXPECT_EQ(e.FindAsset<Material>("Cam")->shader.get(), camera);
  EXPECT_EQ(Shader::Find(""), nullptr);

  const auto* mat = e.FindAsset<Material>("Grey");
  EXPECT_FLOAT_EQ(mat->GetFloat("_EffectAmount"), 0.25f);
  EXPECT_TRUE(mat->HasProperty("_EffectAmount"));
  // A property that neither the material nor its shader mentions is reported as absent.
  EXPECT_FALSE(mat->HasProperty("_Other"));
}

TEST_F(PresentationTest, ShadersMadeOnDemandBelongToOneRun) {
  // Ref does not keep its target alive: it tests false once the target has been destroyed, which
  // is how this test observes the shader's end.
  Ref<Shader> earlier;
  {
    // While this inner engine exists the static lookups serve it and not the fixture's engine, so
    // the shader found next belongs to it and dies at the closing brace.
    Engine run;
    earlier = Shader::Find("Hidden/Custom/VHS_Glitch");
    ASSERT_TRUE(earlier);
  }
  EXPECT_FALSE(earlier);  // gone with its engine
  // The fixture's engine is current again here, so the same name yields a new shader made for that
  // engine.
  Shader* now = Shader::Find("Hidden/Custom/VHS_Glitch");
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->name, "Hidden/Custom/VHS_Glitch");
}

TEST_F(PresentationTest, MaterialPropertiesByName) {
  auto m = Material::Create(Shader::Find("Unlit/Color"));
  // A material created from a shader takes the shader's name.
  EXPECT_EQ(m->name, "Unlit/Color");
  EXPECT_FLOAT_EQ(m->GetFloat("_Blend"), 0.f);                // unset properties read as 0,
  EXPECT_EQ(m->color(), Color::White());                       // white
  EXPECT_EQ(m->GetTextureOffset("_MainTex"), Vector2(0, 0));   // and (0, 0)
  // The reads above did not add the property; only a set does, as the check after SetFloat shows.
  EXPECT_FALSE(m->HasProperty("_Blend"));

  m->SetFloat("_Blend", 0.75f);
  // Without a name this writes "_Color", and the next call likewise writes the offset of
  // "_MainTex". The named getters below read the same values back.
  m->SetColor(Color{0.f, 0.f, 0.f, 0.f});
  m->SetMainTextureOffset({0.5f, 0.f});
  m->SetColor("_Tint", Color{1.f, 0.f, 0.f, 1.f});
  EXPECT_TRUE(m->HasProperty("_Blend"));
  EXPECT_FLOAT_EQ(m->GetFloat("_Blend"), 0.75f);
  EXPECT_EQ(m->GetColor("_Color"), Color::Clear());
  EXPECT_EQ(m->GetColor("_Tint"), (Color{1.f, 0.f, 0.f, 1.f}));
  EXPECT_EQ(m->GetTextureOffset("_MainTex"), Vector2(0.5f, 0.f));

  // The clone gets its own property values, so changing one material leaves the other alone, but
  // both point at the same shader object.
  auto copy = m->Clone();
  copy->SetFloat("_Blend", 0.1f);
  EXPECT_FLOAT_EQ(m->GetFloat("_Blend"), 0.75f);
  EXPECT_FLOAT_EQ(copy->GetFloat("_Blend"), 0.1f);
  EXPECT_EQ(copy->GetTextureOffset("_MainTex"), Vector2(0.5f, 0.f));
  EXPECT_EQ(copy->shader.get(), m->shader.get());
}

// Global floats are kept per engine. A nested engine starts with none set, and the values of the
// outer one are untouched when it becomes current again.
TEST_F(PresentationTest, GlobalShaderFloatsStartCleanEachRun) {
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Coconut"), 0.f);
  Shader::SetGlobalFloat("_Coconut", 0.5f);
  Shader::SetGlobalFloat("_Banana", -1.f);
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Coconut"), 0.5f);
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Banana"), -1.f);
  {
    Engine next;
    // The value 0.5 set on the outer engine is not visible here; an unset global reads as 0.
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Coconut"), 0.f);
  }
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Coconut"), 0.5f);  // back on the first engine
}

// A renderer starts by using the shared material directly. The first call to material() makes a
// private copy that later calls return, so changes made through it do not reach other users of the
// shared one.
TEST_F(PresentationTest, RendererOwnsItsMaterialCopy) {
  Load(R"({"assets": [{"type": "Material", "name": "Shared", "fields": {"shader": "Custom/Grey", "floats": {"_EffectAmount": 1}}}],
           "objects": [{"name": "A", "components": [{"type": "SpriteRenderer", "fields": {"sharedMaterial": "Shared"}}]},
                       {"name": "B", "components": [{"type": "SpriteRenderer"}]}]})");
  auto* a = Get<SpriteRenderer>("A");
  auto* shared = e.FindAsset<Material>("Shared");
  EXPECT_FALSE(a->HasMaterialInstance());
  // currentMaterial() reports what is in use without making a copy, so it can be called freely; it
  // has to be checked before material(), which changes the answer.
  EXPECT_EQ(a->currentMaterial(), shared);

  Material* own = a->material();
  ASSERT_NE(own, shared);
  EXPECT_EQ(a->material(), own);  // made once
  EXPECT_EQ(a->currentMaterial(), own);
  EXPECT_EQ(own->name, "Shared (Instance)");
  // The shared material was authored with 1, so it still reading 1 after this write proves that
  // the two hold separate values.
  own->SetFloat("_EffectAmount", 0.f);
  EXPECT_FLOAT_EQ(shared->GetFloat("_EffectAmount"), 1.f);

  // Without a shared material the copy is of the default sprite material.
  auto* b = Get<SpriteRenderer>("B");
  // With neither a shared material nor a copy there is nothing to report, until material() is
  // called on the next line.
  EXPECT_EQ(b->currentMaterial(), nullptr);
  ASSERT_NE(b->material(), nullptr);
  EXPECT_EQ(b->material()->shader->name, Renderer::kDefaultShader);

  // The copy goes with the renderer.
  Ref<Material> ownRef = own;
  e.Destroy(a);
  // The frame step lets the destruction be carried out before the check. Only the component was
  // destroyed, and the shared asset outlives it.
  StepFrames(e, 1);
  EXPECT_FALSE(ownRef);
  EXPECT_TRUE(e.FindAsset<Material>("Shared"));
}

TEST_F(PresentationTest, SettingASharedMaterialDropsTheCopy) {
  SceneObject* o = e.CreateObject("A");
  auto* r = o->AddComponent<SpriteRenderer>();
  auto made = Material::Create(Shader::Find("Unlit/Color"));
  // A weak reference to the default copy, taken before the replacement so that its end can be
  // seen.
  Ref<Material> first = r->material();
  // The renderer takes ownership of the material passed in, which is why it has to be moved.
  r->SetMaterial(std::move(made));
  EXPECT_FALSE(first);  // replaced, so gone
  EXPECT_EQ(r->material()->shader->name, "Unlit/Color");
  Ref<Material> second = r->material();
  // Setting the shared material drops the private copy even when the new value is null.
  r->SetSharedMaterial(nullptr);
  EXPECT_FALSE(second);
  // This must not be preceded by another material() call, which would make a fresh copy.
  EXPECT_FALSE(r->HasMaterialInstance());
}

TEST_F(PresentationTest, SpriteRendererFieldsFromTheScene) {
  // "enabled" sits beside "type" and not inside "fields", because it belongs to the component in
  // general. The colour is given as four numbers from 0 to 1 here, where other scenes use a hex
  // string.
  Load(R"({"assets": [{"type": "Sprite", "name": "Box", "fields": {"width": 200, "height": 100}}],
           "objects": [{"name": "A", "components": [{"type": "SpriteRenderer", "enabled": false, "fields": {
             "sprite": "Box", "color": [1, 0.5, 0.25, 0.4], "flipX": true, "sortingLayerName": "Front", "sortingOrder": -3}}]}]})");
  auto* r = Get<SpriteRenderer>("A");
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->enabled());
  EXPECT_EQ(r->sprite->name, "Box");
  EXPECT_FLOAT_EQ(r->color.a, 0.4f);
  EXPECT_TRUE(r->flipX);
  // flipY is not in the scene, so it keeps its default.
  EXPECT_FALSE(r->flipY);
  EXPECT_EQ(r->sortingLayerName, "Front");
  EXPECT_EQ(r->sortingOrder, -3);
  // Any renderer can be reached through the base.
  EXPECT_EQ(e.Find("A")->GetComponent<Renderer>(), r);
}

// One row of the table below: pivot, placement and flip are the inputs, and center and size are
// the world-space box expected from them.
struct BoundsCase {
  const char* name;
  Vector2 pivot;
  Vector3 position, scale, euler;
  bool flipX;
  Vector3 center, size;
};

// Has no members of its own; the test body builds an engine for each row.
class PresentationSpriteBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(PresentationSpriteBounds, FollowTheTransform) {
  const BoundsCase& c = GetParam();
  Engine e;
  auto sprite = std::make_unique<Sprite>();
  sprite->name = "Box";
  sprite->width = 200;  // 2 x 1 world units
  sprite->height = 100;
  sprite->pivot = c.pivot;
  // Ownership moves into the engine with AddAsset, so the plain pointer is taken first for the
  // renderer to use afterwards.
  Sprite* box = sprite.get();
  e.AddAsset(std::move(sprite));
  SceneObject* o = e.CreateObject("A");
  o->transform().localPosition = c.position;
  o->transform().localScale = c.scale;
  // The angles are in degrees: the QuarterTurn row passes 90.
  o->transform().SetLocalEulerAngles(c.euler);
  auto* r = o->AddComponent<SpriteRenderer>();
  r->sprite = box;
  r->flipX = c.flipX;
  const Bounds b = r->bounds();
  ExpectNear(b.center, c.center);
  ExpectNear(b.size, c.size);
}

// The sprite is 2 x 1 units and flat, so z size is 0. Scaling by (2, 3) gives 4 x 3. With the
// pivot at the bottom left, the centre lies (0.5 - 0) * 2 = 1 right and 0.5 up; flipping negates
// only the x offset, giving -1. A 90 degree turn about z swaps width and height.
INSTANTIATE_TEST_SUITE_P(
    Presentation, PresentationSpriteBounds,
    ::testing::Values(
        BoundsCase{"Centred", {0.5f, 0.5f}, {1, 2, 0}, {1, 1, 1}, {0, 0, 0}, false, {1, 2, 0}, {2, 1, 0}},
        BoundsCase{"Scaled", {0.5f, 0.5f}, {1, 2, 0}, {2, 3, 1}, {0, 0, 0}, false, {1, 2, 0}, {4, 3, 0}},
        BoundsCase{"BottomLeftPivot", {0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, false, {1, 0.5f, 0}, {2, 1, 0}},
        BoundsCase{"FlipMirrorsAboutThePivot", {0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, true, {-1, 0.5f, 0}, {2, 1, 0}},
        BoundsCase{"QuarterTurn", {0.5f, 0.5f}, {0, 0, 0}, {1, 1, 1}, {0, 0, 90}, false, {0, 0, 0}, {1, 2, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// With no sprite the bounds collapse to a point at the object's position, z included, so callers
// still get a usable centre.
TEST_F(PresentationTest, RendererWithoutSpriteHasAnEmptyBox) {
  SceneObject* o = e.CreateObject("A");
  o->transform().localPosition = {3, 4, 5};
  auto* mask = o->AddComponent<SpriteMask>();
  EXPECT_EQ(mask->bounds().center, Vector3(3, 4, 5));
  EXPECT_EQ(mask->bounds().size, Vector3(0.f));
  EXPECT_FLOAT_EQ(mask->alphaCutoff, 0.5f);
}

// -------------------------------------------------------------- interface

TEST_F(PresentationTest, AnchoredPositionIsTheLocalPosition) {
  // The panel is authored with both a position and an anchored position. The anchored one decides
  // x and y, while position still supplies z = 7.
  Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
             {"name": "Panel", "position": [0, 0, 7],
              "components": [{"type": "RectTransform", "fields": {"anchoredPosition": [120, -40], "sizeDelta": [300, 50]}}]}]}]})");
  auto* rect = Get<RectTransform>("Canvas/Panel");
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->anchoredPosition(), Vector2(120, -40));
  EXPECT_EQ(rect->transform().localPosition, Vector3(120, -40, 7));  // z left as authored
  EXPECT_EQ(rect->sizeDelta, Vector2(300, 50));
  EXPECT_EQ(rect->pivot, Vector2(0.5f, 0.5f));

  // The anchored position has no separate storage: writing the transform's x changes what it
  // reads, and setting it writes x and y of the transform.
  rect->transform().localPosition.x = 5;
  EXPECT_EQ(rect->anchoredPosition(), Vector2(5, -40));
  rect->SetAnchoredPosition({-1, 2});
  EXPECT_EQ(rect->transform().localPosition, Vector3(-1, 2, 7));

  // A copy keeps the position.
  SceneObject* copy = e.Clone(rect->object());
  EXPECT_EQ(copy->GetComponent<RectTransform>()->anchoredPosition(), Vector2(-1, 2));
}

// Values are clamped to 0..1 on each way in: from the scene (1.5 becomes 1), through the setter
// (-0.2 becomes 0) and through a call by name (7 becomes 1).
TEST_F(PresentationTest, ImageFillAmountIsClamped) {
  Load(R"({"objects": [{"name": "Fill", "components": [{"type": "Image", "fields": {"fillAmount": 1.5, "raycastTarget": false}}]},
                       {"name": "Plain", "components": [{"type": "Image"}]}]})");
  auto* fill = Get<Image>("Fill");
  EXPECT_FLOAT_EQ(fill->fillAmount(), 1.f);
  EXPECT_FALSE(fill->raycastTarget);
  fill->SetFillAmount(-0.2f);
  EXPECT_FLOAT_EQ(fill->fillAmount(), 0.f);
  fill->SetFillAmount(0.35f);
  EXPECT_FLOAT_EQ(fill->fillAmount(), 0.35f);
  // Call finds the operation by its name and takes JSON arguments, as authored events do, and
  // returns whether it ran.
  ASSERT_TRUE(fill->Call("SetFillAmount", {Json(7)}));
  EXPECT_FLOAT_EQ(fill->fillAmount(), 1.f);

  auto* plain = Get<Image>("Plain");
  EXPECT_FLOAT_EQ(plain->fillAmount(), 1.f);
  EXPECT_EQ(plain->color, Color::White());
  EXPECT_TRUE(plain->raycastTarget);
}

TEST_F(PresentationTest, TextsAndCanvasesFromTheScene) {
  // renderCamera is authored as an object name, and the reference resolves to the Camera component
  // on that object.
  Load(R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
    {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"renderCamera": "Main Camera", "sortingOrder": 4}}], "children": [
      {"name": "Old", "components": [{"type": "Text", "fields": {"text": "Hi", "fontSize": 20, "color": "#00ff00"}}]},
      {"name": "Rich", "components": [{"type": "TextLabel", "fields": {"text": "<b>Hi</b>", "fontSize": 42.5}}]}]}]})");
  auto* canvas = Get<Canvas>("Canvas");
  EXPECT_EQ(canvas->renderCamera.get(), Camera::main());
  EXPECT_EQ(canvas->sortingOrder, 4);
  auto* old = Get<Text>("Canvas/Old");
  EXPECT_EQ(old->text, "Hi");
  EXPECT_EQ(old->fontSize, 20);
  // Six hex digits carry no alpha, so the colour is fully opaque.
  EXPECT_EQ(old->color, (Color{0.f, 1.f, 0.f, 1.f}));
  auto* rich = Get<TextLabel>("Canvas/Rich");
  // The tags stay in the text as written; loading neither strips nor interprets them.
  EXPECT_EQ(rich->text, "<b>Hi</b>");
  EXPECT_FLOAT_EQ(rich->fontSize, 42.5f);
  EXPECT_TRUE(rich->enabled());
}

TEST_F(PresentationTest, NearestCanvasGroupIsOnTheObjectOrAbove) {
  SceneObject* top = e.CreateObject("Top");
  SceneObject* mid = e.CreateObject("Mid", top);
  SceneObject* leaf = e.CreateObject("Leaf", mid);
  // Without a group on the object or its ancestors the search ends with null.
  EXPECT_EQ(CanvasGroup::FindNearest(*leaf), nullptr);
  auto* outer = top->AddComponent<CanvasGroup>();
  EXPECT_EQ(CanvasGroup::FindNearest(*leaf), outer);
  auto* inner = mid->AddComponent<CanvasGroup>();
  // The search goes upwards and stops at the first group, so the one on Mid hides the one on Top
  // from Leaf.
  EXPECT_EQ(CanvasGroup::FindNearest(*leaf), inner);
  // The object itself is looked at first and its descendants are not, so Top finds its own group.
  EXPECT_EQ(CanvasGroup::FindNearest(*top), outer);
  EXPECT_FLOAT_EQ(inner->alpha, 1.f);
  EXPECT_TRUE(inner->interactable);
  EXPECT_TRUE(inner->blocksRaycasts);
}

// A scene with an event system, a button wired to a recorder, and a group above it.
class PresentationButtons : public PresentationTest {
 protected:
  void SetUp() override {
    // The authored event sets the fill of the button's own image to 0.25, so the fill amount shows
    // whether the authored listener has run.
    Load(R"({"objects": [
      {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
      {"name": "Panel", "components": [{"type": "CanvasGroup"}], "children": [
        {"name": "Go", "components": [{"type": "Image"}, {"type": "Button", "fields": {"onClick": [
          {"object": "Panel/Go", "component": "Image", "operation": "SetFillAmount", "args": [0.25]}]}}]}]}]})");
    button = Get<Button>("Panel/Go");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use button
    // without checking it.
    ASSERT_NE(button, nullptr);
    // The code listener only counts, which lets the tests tell a refused click from one that ran.
    button->onClick.AddListener([this] { ++clicks; });
  }
  Image* image() { return Get<Image>("Panel/Go"); }
  Button* button = nullptr;
  int clicks = 0;
};

TEST_F(PresentationButtons, ClickRunsAuthoredThenCodeListeners) {
  // Starts the fill away from 0.25, so that reading 0.25 afterwards can only come from the click.
  image()->SetFillAmount(1.f);
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(clicks, 1);
  EXPECT_FLOAT_EQ(image()->fillAmount(), 0.25f);
  // Reaching Click by name runs the same listeners as the direct call.
  EXPECT_TRUE(button->Call("Click"));
  EXPECT_EQ(clicks, 2);
}

TEST_F(PresentationButtons, ClickIsRefusedWhileTheButtonCannotBeUsed) {
  // Each case pairs one blocking change with its undoing, so a refusal can only be due to that
  // single cause.
  struct Case {
    const char* name;
    std::function<void()> block, unblock;
  };
  SceneObject* go = e.Find("Panel/Go");
  auto* group = Get<CanvasGroup>("Panel");
  auto* events = Get<EventSystem>("EventSystem");
  const std::vector<Case> cases = {
      {"not interactable", [&] { button->interactable = false; }, [&] { button->interactable = true; }},
      {"switched off", [&] { button->SetEnabled(false); }, [&] { button->SetEnabled(true); }},
      {"object inactive", [&] { go->SetActive(false); }, [&] { go->SetActive(true); }},
      {"group above not interactable", [&] { group->interactable = false; }, [&] { group->interactable = true; }},
      {"event system off", [&] { events->SetEnabled(false); }, [&] { events->SetEnabled(true); }},
  };
  for (const Case& c : cases) {
    c.block();
    EXPECT_FALSE(button->Click()) << c.name;
    // A refused click must also leave the listeners alone, not just return false.
    EXPECT_EQ(clicks, 0) << c.name;
    c.unblock();
  }
  // A switched-off group does not lock anything.
  group->interactable = false;
  group->SetEnabled(false);
  // The group is still marked not interactable, yet the click goes through because the component
  // is off. Success here also shows that the loop's unblock steps restored the button.
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(clicks, 1);
}

TEST_F(PresentationButtons, EventSystemKeepsTheSelectionAndSubmits) {
  auto* events = EventSystem::current();
  // Being the only event system in the scene, it is current without any further setup.
  ASSERT_EQ(events, Get<EventSystem>("EventSystem"));
  EXPECT_TRUE(EventSystem::AcceptsInput());
  EXPECT_EQ(events->selected(), nullptr);
  // With nothing selected there is nothing to submit, and the call says so by returning false.
  EXPECT_FALSE(events->Submit());

  events->SetSelected(e.Find("Panel/Go"));
  EXPECT_EQ(events->selected(), e.Find("Panel/Go"));
  // Submit clicks the button on the selected object, so the same listener counts it.
  EXPECT_TRUE(events->Submit());
  EXPECT_EQ(clicks, 1);

  // Selecting a destroyed object reads as nothing selected.
  e.Destroy(e.Find("Panel"));
  StepFrames(e, 1);
  EXPECT_EQ(events->selected(), nullptr);
}

TEST_F(PresentationButtons, TheMostRecentlyEnabledEventSystemIsCurrent) {
  auto* first = Get<EventSystem>("EventSystem");
  SceneObject* other = e.CreateObject("Other");
  auto* second = other->AddComponent<EventSystem>();
  // Adding the component enables it, and that alone makes it current in place of the first.
  EXPECT_EQ(EventSystem::current(), second);
  // Deactivating the object counts as disabling its event system, so the earlier one, still
  // enabled, takes over again.
  other->SetActive(false);
  EXPECT_EQ(EventSystem::current(), first);
  first->SetEnabled(false);
  EXPECT_EQ(EventSystem::current(), nullptr);
  EXPECT_FALSE(EventSystem::AcceptsInput());
  // Reactivating the object makes its event system current once more. The first stays off, so
  // destroying this one leaves none.
  other->SetActive(true);
  EXPECT_EQ(EventSystem::current(), second);
  e.Destroy(other);
  StepFrames(e, 1);
  EXPECT_EQ(EventSystem::current(), nullptr);
}

TEST_F(PresentationTest, DropdownShowsTheChosenOption) {
  // The scene asks for option 5 of three, and captionText names the child's Text that displays the
  // chosen option.
  Load(R"({"objects": [{"name": "Select", "components": [{"type": "Dropdown", "fields": {
             "value": 5, "options": ["Mainmenu", "Forest", "Zoo"], "captionText": "Select/Label"}}],
           "children": [{"name": "Label", "components": [{"type": "Text"}]}]}]})");
  auto* d = Get<Dropdown>("Select");
  auto* caption = Get<Text>("Select/Label");
  int changes = 0, carried = -1;
  d->onValueChanged.AddListener([&](int index) {
    ++changes;
    carried = index;
  });
  // The last valid index is 3 - 1 = 2, so 5 becomes 2 and the caption already shows it without any
  // call to SetValue.
  EXPECT_EQ(d->value(), 2);  // clamped into the options at creation
  EXPECT_EQ(caption->text, "Zoo");

  d->SetValue(0);
  EXPECT_EQ(caption->text, "Mainmenu");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(carried, 0);  // the event carries the new index
  d->SetValue(0);
  EXPECT_EQ(changes, 1);  // no change, no event
  // -4 is clamped to 0, which is already the value, so this too counts as no change.
  d->SetValue(-4);
  EXPECT_EQ(d->value(), 0);
  EXPECT_EQ(changes, 1);
  // Updates the value and caption like SetValue but does not raise the event, so the count stays
  // at 1.
  d->SetValueWithoutNotify(1);
  EXPECT_EQ(d->captionString(), "Forest");
  EXPECT_EQ(caption->text, "Forest");
  EXPECT_EQ(changes, 1);

  d->options.clear();
  d->SetValue(3);
  // With an empty option list there is no valid index to clamp to, so the value settles at 0 and
  // the caption goes blank.
  EXPECT_EQ(d->value(), 0);
  EXPECT_EQ(caption->text, "");
}

// ----------------------------------------------------------------- cameras

TEST_F(PresentationTest, MainCameraIsTheFirstUsableTaggedOne) {
  // The first three objects each fail one condition: camera disabled, object inactive, tag
  // missing. The last two qualify, and the earlier in scene order wins.
  Load(R"({"objects": [
    {"name": "Off", "tag": "MainCamera", "components": [{"type": "Camera", "enabled": false}]},
    {"name": "Hidden", "tag": "MainCamera", "active": false, "components": [{"type": "Camera"}]},
    {"name": "Untagged", "components": [{"type": "Camera"}]},
    {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
    {"name": "Later", "tag": "MainCamera", "components": [{"type": "Camera"}]}]})");
  EXPECT_EQ(Camera::main(), Get<Camera>("Main Camera"));
  // Nothing is remembered from the lookup above; switching the winner off lets the next camera in
  // line take over.
  e.Find("Main Camera")->SetActive(false);
  EXPECT_EQ(Camera::main(), Get<Camera>("Later"));
  Get<Camera>("Later")->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(PresentationTest, CameraFieldsAndReplacementShader) {
  // The mask 5 is binary 101, so bits 0 and 2 are set: layers 0 and 2 are drawn and layer 1 is
  // not.
  Load(R"({"objects": [{"name": "Cam", "components": [{"type": "Camera", "fields": {
             "orthographic": false, "fieldOfView": 40, "nearClipPlane": 0.1, "farClipPlane": 50, "cullingMask": 5,
             "depthTextureMode": "Depth", "backgroundColor": [0, 0, 0, 0], "depth": 2, "targetTexture": "Left"}}]}]})");
  auto* cam = Get<Camera>("Cam");
  EXPECT_FALSE(cam->orthographic);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 40.f);
  EXPECT_EQ(cam->depthTextureMode, DepthTextureMode::Depth);
  EXPECT_EQ(cam->targetTexture, "Left");
  EXPECT_TRUE(cam->DrawsLayer(0));
  EXPECT_FALSE(cam->DrawsLayer(1));
  EXPECT_TRUE(cam->DrawsLayer(2));
  // The mask holds layers 0 to 31, so 32 has no bit and reads as not drawn.
  EXPECT_FALSE(cam->DrawsLayer(32));

  cam->cullingMask = -1;
  // -1 has all 32 bits set, so this reaches the sign bit, which stands for layer 31.
  EXPECT_TRUE(cam->DrawsLayer(31));
  cam->cullingMask = ~(1 << 1);  // everything but layer 1
  EXPECT_FALSE(cam->DrawsLayer(1));
  EXPECT_TRUE(cam->DrawsLayer(31));

  EXPECT_EQ(cam->replacementShader(), nullptr);
  cam->SetReplacementShader(Shader::Find("Custom/Camera 2"), "RenderType");
  EXPECT_EQ(cam->replacementShader()->name, "Custom/Camera 2");
  EXPECT_EQ(cam->replacementTag(), "RenderType");
  // Clears the shader and the tag together, leaving the camera as it was before the replacement
  // was set.
  cam->ResetReplacementShader();
  EXPECT_EQ(cam->replacementShader(), nullptr);
  EXPECT_EQ(cam->replacementTag(), "");
}

TEST_F(PresentationTest, CameraPictureIsTheScreenSize) {
  auto* cam = e.CreateObject("Cam")->AddComponent<Camera>();
  EXPECT_EQ(cam->pixelWidth(), 1920);
  EXPECT_EQ(cam->pixelHeight(), 1080);
  // The camera already exists when the resolution changes and reports the new size at once, so it
  // reads the screen each time and keeps no copy.
  Screen::SetResolution(1280, 720, false);
  EXPECT_EQ(cam->pixelWidth(), 1280);
  EXPECT_FLOAT_EQ(cam->aspect(), 1280.f / 720.f);
}

// A camera at (3, 1, -10) looking along +z, orthographic size 5 on 1920x1080:
// the view spans 5 * 16/9 units either side of x = 3 and 5 either side of y = 1.
struct MappingCase {
  // The z of a viewport point is the distance from the camera along its view direction, not a 0..1
  // value.
  const char* name;
  Vector3 world;
  Vector3 viewport;
};

class PresentationCameraOrthographic : public ::testing::TestWithParam<MappingCase> {
 protected:
  // Sets only the position; the orthographic mode and the size of 5 are the camera's defaults, and
  // the expected values below depend on them.
  PresentationCameraOrthographic() {
    SceneObject* o = e.CreateObject("Cam");
    o->transform().localPosition = {3, 1, -10};
    cam = o->AddComponent<Camera>();
  }
  Engine e;
  Camera* cam = nullptr;
};

// Half the view's height is 5, so half its width is 5 * 1920 / 1080, about 8.89 units.
constexpr float kHalfWidth = 5.f * 1920.f / 1080.f;

TEST_P(PresentationCameraOrthographic, MapsExactlyBothWays) {
  const MappingCase& c = GetParam();
  ExpectNear(cam->WorldToViewportPoint(c.world), c.viewport, 1e-6f);
  ExpectNear(cam->ViewportToWorldPoint(c.viewport), c.world, 1e-5f);
  // Screen points are viewport points multiplied by the picture size in pixels, with the distance
  // in z passed through unchanged.
  const Vector3 screen(c.viewport.x * 1920.f, c.viewport.y * 1080.f, c.viewport.z);
  // The tolerance is looser here because the values are pixels, reaching into the thousands, where
  // float rounding is coarser.
  ExpectNear(cam->WorldToScreenPoint(c.world), screen, 1e-3f);
  ExpectNear(cam->ScreenToWorldPoint(screen), c.world, 1e-5f);
  // Rays leave the near plane straight ahead, through the point.
  const Ray ray = cam->ViewportPointToRay(c.viewport);
  ExpectNear(ray.direction, {0, 0, 1}, 1e-6f);
  ExpectNear(ray.origin, {c.world.x, c.world.y, -10.f + cam->nearClipPlane}, 1e-5f);
  // The ray starts at the near plane while z is measured from the camera, so the near distance is
  // taken off. For the point behind the camera the distance is negative and the ray is followed
  // backwards.
  ExpectNear(ray.GetPoint(c.viewport.z - cam->nearClipPlane), c.world, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Presentation, PresentationCameraOrthographic,
    ::testing::Values(MappingCase{"Centre", {3, 1, 0}, {0.5f, 0.5f, 10}},
                      MappingCase{"TopRight", {3 + kHalfWidth, 6, 0}, {1, 1, 10}},
                      MappingCase{"BottomLeft", {3 - kHalfWidth, -4, 0}, {0, 0, 10}},
                      MappingCase{"DepthDoesNotScale", {3 + kHalfWidth / 2, 1, 90}, {0.75f, 0.5f, 100}},
                      MappingCase{"BehindTheCamera", {3, 3.5f, -12}, {0.5f, 0.75f, -2}},
                      MappingCase{"OutsideTheView", {3 - 2 * kHalfWidth, 11, 0}, {-0.5f, 1.5f, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PresentationTest, OrthographicSizeAndRotationChangeTheMapping) {
  SceneObject* o = e.CreateObject("Cam");
  auto* cam = o->AddComponent<Camera>();
  cam->orthographicSize = 2.f;
  // With size 2 the top edge is at y = 2. The point is level with the camera, so its depth is 0,
  // and an orthographic view can still place it.
  ExpectNear(cam->WorldToViewportPoint({0, 2, 0}), {0.5f, 1.f, 0.f});
  // Turned half round about y it looks along -z, with +x on its left.
  o->transform().SetLocalEulerAngles({0, 180, 0});
  // 2 * 16 / 9 is half the view's width, so the point at +x lands exactly on the left edge, 4
  // units in front of the turned camera.
  ExpectNear(cam->WorldToViewportPoint({2.f * 16.f / 9.f, 0, -4}), {0.f, 0.5f, 4.f});
  ExpectNear(cam->ViewportPointToRay({0.5f, 0.5f, 0}).direction, {0, 0, -1});
  // Scale is ignored.
  o->transform().localScale = {3, 3, 3};
  ExpectNear(cam->WorldToViewportPoint({2.f * 16.f / 9.f, 0, -4}), {0.f, 0.5f, 4.f});
}

TEST_F(PresentationTest, PerspectiveMapping) {
  SceneObject* o = e.CreateObject("Cam");
  auto* cam = o->AddComponent<Camera>();
  cam->orthographic = false;
  // The angle is vertical and tan(45) is 1, so at distance d the view reaches d up and d * 16 / 9
  // sideways.
  cam->fieldOfView = 90.f;  // half height = distance
  const float aspect = 16.f / 9.f;
  ExpectNear(cam->WorldToViewportPoint({0, 0, 4}), {0.5f, 0.5f, 4});
  ExpectNear(cam->WorldToViewportPoint({0, 4, 4}), {0.5f, 1.f, 4});
  ExpectNear(cam->WorldToViewportPoint({-2 * aspect, -2, 2}), {0.f, 0.f, 2});
  // At distance 1 the half height is 1, so y = 0.5 is halfway from centre to top: 0.5 + 0.25 =
  // 0.75.
  ExpectNear(cam->WorldToViewportPoint({aspect, 0.5f, 1}), {1.f, 0.75f, 1});
  ExpectNear(cam->ViewportToWorldPoint({1.f, 1.f, 10}), {10 * aspect, 10, 10});
  // A round trip through a point off both axes checks that the two mappings undo each other.
  ExpectNear(cam->ViewportToWorldPoint(cam->WorldToViewportPoint({1.5f, -0.5f, 3})), {1.5f, -0.5f, 3});
  // A point level with the camera has no place on screen: it maps to the centre, not to infinity.
  ExpectNear(cam->WorldToViewportPoint({1, 1, 0}), {0.5f, 0.5f, 0});

  const Ray centre = cam->ViewportPointToRay({0.5f, 0.5f, 0});
  ExpectNear(centre.origin, {0, 0, cam->nearClipPlane});
  ExpectNear(centre.direction, {0, 0, 1});
  const Ray corner = cam->ViewportPointToRay({1, 1, 0});
  ExpectNear(corner.direction, glm::normalize(Vector3(aspect, 1, 1)));
  // The target (5 * aspect, 5, 5) lies 5 * |(aspect, 1, 1)| from the camera. The ray starts on the
  // near plane along that same line, so the length of its origin is subtracted first.
  ExpectNear(corner.GetPoint(glm::length(Vector3(aspect, 1, 1)) * 5.f - glm::length(corner.origin)),
             {5 * aspect, 5, 5}, 1e-3f);

  // The field of view at 60 degrees: tan(30) of the distance above the centre is the top.
  cam->fieldOfView = 60.f;
  // 10 * tan(30) is about 5.77, the height of the top edge at distance 10.
  const float top = 10.f * std::tan(glm::radians(30.f));
  ExpectNear(cam->WorldToViewportPoint({0, top, 10}), {0.5f, 1.f, 10});
}

}  // namespace
