#pragma once
// Sprites, shaders, materials and the renderers that show them. These hold
// the state a picture is made from (which sprite, its tint and alpha, flips,
// drawing order, mask interaction, material values), so components can drive
// it and tests can read it; platform/engine/render/ draws it.
// docs/presentation.md has the authored field names.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <cstdint>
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

// Decoded pixels: row-major, top row first, 4 bytes a pixel (RGBA, straight alpha).
struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// An image file a sprite is cut from. Authored as a path relative to the
// folder of the file that defines the sprite, and decoded when the file is
// read (PNG, also the other formats stb_image reads). A path that is absolute
// or leads out of that folder, a missing file and one that does not decode
// are refused, naming the file and the field. The same file read twice is
// decoded once (while either copy lives).
struct ImageFile {
  std::string path;  // as authored
  int width = 0;     // pixels; 0 when not decoded
  int height = 0;
  std::shared_ptr<const Pixels> pixels;  // null when not decoded

  // Width and height from a PNG file's header; nullopt when it is not one.
  static std::optional<glm::ivec2> ReadPngSize(const std::filesystem::path& file);
  // The decoded file, shared with earlier reads of the same unchanged file;
  // null with `error` set when it is missing or does not decode.
  static std::shared_ptr<const Pixels> Decode(const std::filesystem::path& file, std::string* error = nullptr);
  // An image file of `file`, decoded (pixels null when it cannot be).
  static ImageFile Load(const std::filesystem::path& file);
};

// A rectangle of an image, in pixels from the image's top left.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

enum class SpriteShape { rect, circle };  // placeholder shapes, named as authored

// Named rectangles of one image file (animation frames, a font of digits):
// sprites cut from it name the sheet and a frame.
class SpriteSheet : public Asset {
 public:
  ImageFile file;
  NamedValues<PixelRect> frames;  // frame name -> rectangle of the file

  void Validate(const ReadContext& ctx) const override;  // every frame lies inside the image
};

// A picture: cut from an image file (or a sheet's frame), shown from a
// render texture, or a placeholder defined by colour, size and shape. Sizes
// are in pixels; pixelsPerUnit turns them into world units.
class Sprite : public Asset {
 public:
  ImageFile file;                        // empty path (and no sheet or render texture): a placeholder
  Ref<SpriteSheet> sheet;                // with `frame`: cut from the sheet's image
  std::string frame;                     // frame name in `sheet`
  PixelRect rect;                        // part of `file` shown; empty: from (0, 0), width x height
  std::string renderTexture;             // shows what the camera drawing into that texture drew
  int width = 0;                         // pixels; 0: the image's (or rectangle's) own width
  int height = 0;                        // pixels; 0: the image's (or rectangle's) own height
  float pixelsPerUnit = 100.f;           // pixels per world unit
  Vector2 pivot{0.5f, 0.5f};             // 0..1 of the size, from the bottom left
  SpriteShape shape = SpriteShape::rect;  // placeholder shape
  Color color = Color::White();          // placeholder colour

  bool IsPlaceholder() const { return file.path.empty() && !sheet && renderTexture.empty(); }
  // The decoded pixels shown (the sheet's or the file's); null for placeholders and render textures.
  const Pixels* image() const;
  // The part of image() shown, clipped to it.
  PixelRect sourceRect() const;
  Vector2 pixelSize() const;  // authored size, else the rectangle's or image's (0 when unknown)
  void Validate(const ReadContext& ctx) const override;  // a named frame exists in the sheet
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
  NamedValues<Vector4> vectors;         // vector properties (set by code, not authored)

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
  void SetVector(std::string_view name, const Vector4& value) { vectors[std::string(name)] = value; }
  Vector4 GetVector(std::string_view name) const {  // (0, 0, 0, 0) when unset
    const Vector4* v = vectors.Find(name);
    return v ? *v : Vector4(0.f);
  }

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

// How a sprite renderer meets the sprite masks of its camera.
enum class SpriteMaskInteraction { None, VisibleInsideMask, VisibleOutsideMask };

class SpriteRenderer : public Renderer {
 public:
  Ref<Sprite> sprite;
  SpriteMaskInteraction maskInteraction = SpriteMaskInteraction::None;
  Color color = Color::White();  // tint; alpha 0..1 is the opacity fades drive
  bool flipX = false;
  bool flipY = false;

  // The sprite's box under the transform (scale, rotation, pivot); an empty
  // box at the position without a sprite.
  Bounds bounds() const override;
};

// Marks where sprite renderers with a mask interaction show (inside) or
// hide (outside): the area where its sprite's alpha is above the cutoff. A
// mask is not drawn itself.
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
VQ_ENUM(engine::SpriteMaskInteraction, None, VisibleInsideMask, VisibleOutsideMask);
VQ_RECORD(engine::PixelRect);
