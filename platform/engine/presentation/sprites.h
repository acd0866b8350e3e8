#pragma once
// Sprites, shaders, materials and the renderers that show them. Nothing is
// drawn here: these hold the state a picture would be made from (which
// sprite, its tint and alpha, flips, drawing order, material values), so
// components can drive it and tests can read it. docs/presentation.md has
// the authored field names.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/asset.h"
#include "platform/engine/core/authored.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/math.h"

namespace engine {

// Values by name (material properties, shader tags), authored as a JSON
// object {"name": value, ...}.
template <class T>
struct NamedValues : std::map<std::string, T, std::less<>> {
  const T* Find(std::string_view name) const {
    auto it = this->find(name);
    return it == this->end() ? nullptr : &it->second;
  }
};

// An image file a sprite is cut from. Authored as a path relative to the
// folder of the file that defines the sprite; the size comes from the PNG
// header when the file can be read (nothing is decoded). A path that is
// absolute or leads out of that folder is refused; a missing file is not.
struct ImageFile {
  std::string path;  // as authored
  int width = 0;     // pixels, from the header; 0 when unknown
  int height = 0;

  // Width and height from a PNG file's header; nullopt when it is not one.
  static std::optional<glm::ivec2> ReadPngSize(const std::filesystem::path& file);
};

enum class SpriteShape { rect, circle };  // placeholder shapes, named as authored

// A picture: cut from an image file, or a placeholder defined by colour,
// size and shape. Sizes are in pixels; pixelsPerUnit turns them into world units.
class Sprite : public Asset {
 public:
  ImageFile file;                        // empty path: a placeholder
  int width = 0;                         // pixels; 0: the image's own width
  int height = 0;                        // pixels; 0: the image's own height
  float pixelsPerUnit = 100.f;           // pixels per world unit
  Vector2 pivot{0.5f, 0.5f};             // 0..1 of the size, from the bottom left
  SpriteShape shape = SpriteShape::rect;  // placeholder shape
  Color color = Color::White();          // placeholder colour

  bool IsPlaceholder() const { return file.path.empty(); }
  Vector2 pixelSize() const;  // authored size, else the image's (0 when unknown)
  Vector2 worldSize() const;  // pixelSize / pixelsPerUnit, world units
};

// A shader: only its name, its tags and the property names it declares
// matter here. Shader::Find always resolves a name: shaders the game's files
// do not define are made on demand, engine-wide, for the run.
class Shader : public Asset {
 public:
  NamedValues<std::string> tags;        // e.g. {"RenderType": "Opaque"}, matched by replacement shaders
  std::vector<std::string> properties;  // declared property names

  std::string GetTag(std::string_view tag) const;  // "" when the shader has no such tag
  bool HasProperty(std::string_view name) const;

  // The game's shader of that name, else the engine-wide one (made on first
  // use). Null only for an empty name or when no engine runs.
  static Shader* Find(std::string_view name);

  // Global shader floats: one table per engine, so every run starts empty.
  static void SetGlobalFloat(std::string_view name, float value);
  static float GetGlobalFloat(std::string_view name);  // 0 when never set
};

// Property values for a shader. Unset properties read as 0, white and (0, 0).
// Materials are assets (shared); a renderer makes its own copy on demand.
class Material : public Asset {
 public:
  static constexpr const char* kMainColor = "_Color";
  static constexpr const char* kMainTexture = "_MainTex";

  Ref<Shader> shader;
  NamedValues<float> floats;
  NamedValues<Color> colors;
  NamedValues<Vector2> textureOffsets;  // texture name -> offset in texture units

  // A new material of `shader` (not in the engine's resources: the caller owns it).
  static std::unique_ptr<Material> Create(Shader* shader, std::string name = {});
  // A copy with the same shader and values, named "<name> (Instance)".
  std::unique_ptr<Material> Clone() const;

  // Set on this material, or declared by its shader.
  bool HasProperty(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  void SetColor(std::string_view name, const Color& value);
  Color GetColor(std::string_view name) const;
  void SetTextureOffset(std::string_view name, const Vector2& offset);
  Vector2 GetTextureOffset(std::string_view name) const;

  // the main colour and main texture offset
  Color color() const { return GetColor(kMainColor); }
  void SetColor(const Color& value) { SetColor(kMainColor, value); }
  Vector2 mainTextureOffset() const { return GetTextureOffset(kMainTexture); }
  void SetMainTextureOffset(const Vector2& offset) { SetTextureOffset(kMainTexture, offset); }
};

// An axis-aligned box in world space.
struct Bounds {
  Vector3 center{0.f};
  Vector3 size{0.f};

  Vector3 extents() const { return size * 0.5f; }
  Vector3 min() const { return center - extents(); }
  Vector3 max() const { return center + extents(); }
  bool Contains(const Vector3& point) const;
};

// What every renderer shares: drawing order and a material. Abstract; its
// fields are authored on each concrete renderer. `enabled` (the component's
// flag) says whether it shows.
class Renderer : public Component {
 public:
  static constexpr const char* kDefaultShader = "Sprites/Default";

  Ref<Material> sharedMaterial;               // authored; null: the default material
  std::string sortingLayerName = "Default";   // drawing layer by name
  int sortingOrder = 0;                       // order within the layer, higher in front

  // The renderer's own material: made on first use as a copy of
  // sharedMaterial (or of a fresh material of "Sprites/Default"), owned by
  // the renderer and gone with it.
  Material* material();
  bool HasMaterialInstance() const { return instance_ != nullptr; }
  // Makes `own` this renderer's own material.
  void SetMaterial(std::unique_ptr<Material> own);
  // Points at a shared material and drops the own copy.
  void SetSharedMaterial(Material* shared);
  // The own copy when there is one, else the shared material (may be null).
  Material* currentMaterial() const;

  // World-space box of what is shown.
  virtual Bounds bounds() const = 0;

 private:
  std::unique_ptr<Material> instance_;
};

class SpriteRenderer : public Renderer {
 public:
  Ref<Sprite> sprite;
  Color color = Color::White();  // tint; alpha 0..1 is the opacity fades drive
  bool flipX = false;
  bool flipY = false;

  // The sprite's box under the transform (scale, rotation, pivot); an empty
  // box at the position without a sprite.
  Bounds bounds() const override;
};

// Shows or hides what is drawn behind it, where its sprite's alpha is above the cutoff.
class SpriteMask : public Renderer {
 public:
  Ref<Sprite> sprite;
  float alphaCutoff = 0.5f;  // 0..1

  Bounds bounds() const override;
};

// World box of a sprite placed by `transform` (shared by sprite renderers and masks).
Bounds SpriteBounds(const Sprite* sprite, const Transform& transform, bool flipX = false, bool flipY = false);

// The engine's shaders made on demand and the global shader floats.
class ShaderGlobals : public EngineService {
 public:
  explicit ShaderGlobals(Engine&) {}
  Shader* FindOrMake(std::string_view name);
  NamedValues<float> floats;

 private:
  std::map<std::string, std::unique_ptr<Shader>, std::less<>> made_;
};

// ------------------------------------------------------------------ codecs

template <class T>
struct Codec<NamedValues<T>> {
  static bool Read(const Json& j, NamedValues<T>& v, const ReadContext& c) {
    if (!j.is_object()) {
      c.Fail("expected an object of name: value, got " + JsonTypeName(j));
      return false;
    }
    NamedValues<T> out;
    bool ok = true;
    for (const auto& [key, value] : j.items()) {
      T item{};
      if (Codec<T>::Read(value, item, c.At(key)))
        out[key] = std::move(item);
      else
        ok = false;
    }
    if (ok) v = std::move(out);
    return ok;
  }
  static Json Write(const NamedValues<T>& v, const WriteContext& w) {
    Json o = Json::object();
    for (const auto& [key, value] : v) o[key] = Codec<T>::Write(value, w);
    return o;
  }
};

template <>
struct Codec<ImageFile> {
  static bool Read(const Json& j, ImageFile& v, const ReadContext& c);
  static Json Write(const ImageFile& v, const WriteContext&) { return v.path; }
};

// Shaders are found by name and made on demand, so every name resolves.
template <>
struct Codec<Ref<Shader>> {
  static bool Read(const Json& j, Ref<Shader>& v, const ReadContext& c);
  static Json Write(const Ref<Shader>& v, const WriteContext&);
};

}  // namespace engine

VQ_ENUM(engine::SpriteShape, rect, circle);
