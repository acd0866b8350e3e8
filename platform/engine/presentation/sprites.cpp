#include "platform/engine/presentation/sprites.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <limits>
#include <utility>

#include "platform/engine/core/scene_object.h"

namespace engine {

// ------------------------------------------------------------------ images

std::optional<glm::ivec2> ImageFile::ReadPngSize(const std::filesystem::path& file) {
  // Signature (8 bytes), then the IHDR chunk: length, "IHDR", width, height (big-endian).
  static constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 24> head{};
  if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return std::nullopt;
  if (!std::equal(kSignature.begin(), kSignature.end(), head.begin())) return std::nullopt;
  if (head[12] != 'I' || head[13] != 'H' || head[14] != 'D' || head[15] != 'R') return std::nullopt;
  const auto word = [&](size_t at) {
    return int64_t(head[at]) << 24 | int64_t(head[at + 1]) << 16 | int64_t(head[at + 2]) << 8 | int64_t(head[at + 3]);
  };
  const int64_t w = word(16), h = word(20);
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return std::nullopt;
  return glm::ivec2(int(w), int(h));
}

bool Codec<ImageFile>::Read(const Json& j, ImageFile& v, const ReadContext& c) {
  std::string path;
  if (!Codec<std::string>::Read(j, path, c)) return false;
  ImageFile out;
  out.path = path;
  if (!path.empty()) {
    const std::filesystem::path relative(path);
    if (relative.is_absolute()) {
      c.Fail("image path \"" + path + "\" must be relative to the file's folder");
      return false;
    }
    const std::filesystem::path normal = relative.lexically_normal();
    if (!normal.empty() && *normal.begin() == "..") {
      c.Fail("image path \"" + path + "\" leads out of the file's folder");
      return false;
    }
    const std::filesystem::path folder = std::filesystem::path(c.file).parent_path();
    if (const auto size = ImageFile::ReadPngSize(folder / normal)) {
      out.width = size->x;
      out.height = size->y;
    }
  }
  v = std::move(out);
  return true;
}

Vector2 Sprite::pixelSize() const {
  return {float(width > 0 ? width : file.width), float(height > 0 ? height : file.height)};
}

Vector2 Sprite::worldSize() const {
  return pixelsPerUnit > 0.f ? pixelSize() / pixelsPerUnit : Vector2(0.f);
}

// ----------------------------------------------------------------- shaders

std::string Shader::GetTag(std::string_view tag) const {
  const std::string* value = tags.Find(tag);
  return value ? *value : std::string();
}

bool Shader::HasProperty(std::string_view name) const {
  return std::find(properties.begin(), properties.end(), name) != properties.end();
}

Shader* ShaderGlobals::FindOrMake(std::string_view name) {
  auto it = made_.find(name);
  if (it != made_.end()) return it->second.get();
  auto shader = std::make_unique<Shader>();
  shader->name = std::string(name);
  Shader* raw = shader.get();
  made_.emplace(std::string(name), std::move(shader));
  return raw;
}

Shader* Shader::Find(std::string_view name) {
  Engine* engine = Engine::TryCurrent();
  if (!engine || name.empty()) return nullptr;
  if (Shader* own = engine->FindAsset<Shader>(name)) return own;
  return engine->Service<ShaderGlobals>().FindOrMake(name);
}

void Shader::SetGlobalFloat(std::string_view name, float value) {
  if (Engine* engine = Engine::TryCurrent()) engine->Service<ShaderGlobals>().floats[std::string(name)] = value;
}

float Shader::GetGlobalFloat(std::string_view name) {
  Engine* engine = Engine::TryCurrent();
  if (!engine) return 0.f;
  const ShaderGlobals* globals = engine->FindService<ShaderGlobals>();
  const float* value = globals ? globals->floats.Find(name) : nullptr;
  return value ? *value : 0.f;
}

bool Codec<Ref<Shader>>::Read(const Json& j, Ref<Shader>& v, const ReadContext& c) {
  if (j.is_null()) {
    v.Reset();
    return true;
  }
  std::string name;
  if (!Codec<std::string>::Read(j, name, c)) return false;
  Asset* own = c.resolver ? c.resolver->ResolveAsset(name) : nullptr;
  if (own && !dynamic_cast<Shader*>(own)) {
    c.Fail("resource \"" + name + "\" is not a shader");
    return false;
  }
  Shader* shader = own ? static_cast<Shader*>(own) : Shader::Find(name);
  if (!shader) {
    c.Fail("no shader named \"" + name + "\"");
    return false;
  }
  v = shader;
  return true;
}

Json Codec<Ref<Shader>>::Write(const Ref<Shader>& v, const WriteContext&) {
  const Shader* shader = v.get();
  return shader ? Json(shader->name) : Json();
}

// --------------------------------------------------------------- materials

std::unique_ptr<Material> Material::Create(Shader* shader, std::string name) {
  auto m = std::make_unique<Material>();
  m->shader = shader;
  m->name = name.empty() && shader ? shader->name : std::move(name);
  return m;
}

std::unique_ptr<Material> Material::Clone() const {
  auto m = std::make_unique<Material>();
  m->name = name + " (Instance)";
  m->shader = shader;
  m->floats = floats;
  m->colors = colors;
  m->textureOffsets = textureOffsets;
  return m;
}

bool Material::HasProperty(std::string_view name) const {
  if (floats.Find(name) || colors.Find(name) || textureOffsets.Find(name)) return true;
  const Shader* s = shader.get();
  return s && s->HasProperty(name);
}

void Material::SetFloat(std::string_view name, float value) { floats[std::string(name)] = value; }

float Material::GetFloat(std::string_view name) const {
  const float* value = floats.Find(name);
  return value ? *value : 0.f;
}

void Material::SetColor(std::string_view name, const Color& value) { colors[std::string(name)] = value; }

Color Material::GetColor(std::string_view name) const {
  const Color* value = colors.Find(name);
  return value ? *value : Color::White();
}

void Material::SetTextureOffset(std::string_view name, const Vector2& offset) {
  textureOffsets[std::string(name)] = offset;
}

Vector2 Material::GetTextureOffset(std::string_view name) const {
  const Vector2* value = textureOffsets.Find(name);
  return value ? *value : Vector2(0.f);
}

// --------------------------------------------------------------- renderers

bool Bounds::Contains(const Vector3& point) const {
  const Vector3 lo = min(), hi = max();
  return point.x >= lo.x && point.y >= lo.y && point.z >= lo.z && point.x <= hi.x && point.y <= hi.y &&
         point.z <= hi.z;
}

Material* Renderer::material() {
  if (!instance_) {
    if (const Material* shared = sharedMaterial.get()) {
      instance_ = shared->Clone();
    } else {
      instance_ = Material::Create(Shader::Find(kDefaultShader));
      instance_->name += " (Instance)";
    }
  }
  return instance_.get();
}

void Renderer::SetMaterial(std::unique_ptr<Material> own) { instance_ = std::move(own); }

void Renderer::SetSharedMaterial(Material* shared) {
  sharedMaterial = shared;
  instance_.reset();
}

Material* Renderer::currentMaterial() const { return instance_ ? instance_.get() : sharedMaterial.get(); }

Bounds SpriteBounds(const Sprite* sprite, const Transform& transform, bool flipX, bool flipY) {
  if (!sprite) return {transform.position(), Vector3(0.f)};
  const Vector2 size = sprite->worldSize();
  // Local corners about the pivot; a flip mirrors the picture about it.
  float x0 = -sprite->pivot.x * size.x, x1 = (1.f - sprite->pivot.x) * size.x;
  float y0 = -sprite->pivot.y * size.y, y1 = (1.f - sprite->pivot.y) * size.y;
  if (flipX) x0 = -std::exchange(x1, -x0);
  if (flipY) y0 = -std::exchange(y1, -y0);
  Vector3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
  for (const Vector3& corner : {Vector3(x0, y0, 0.f), Vector3(x1, y0, 0.f), Vector3(x0, y1, 0.f), Vector3(x1, y1, 0.f)}) {
    const Vector3 world = transform.TransformPoint(corner);
    lo = glm::min(lo, world);
    hi = glm::max(hi, world);
  }
  return {(lo + hi) * 0.5f, hi - lo};
}

Bounds SpriteRenderer::bounds() const { return SpriteBounds(sprite.get(), transform(), flipX, flipY); }

Bounds SpriteMask::bounds() const { return SpriteBounds(sprite.get(), transform()); }

// ------------------------------------------------------------ registration

VQ_ASSET(Sprite) {
  t.Field("file", &Sprite::file);
  t.Field("width", &Sprite::width);
  t.Field("height", &Sprite::height);
  t.Field("pixelsPerUnit", &Sprite::pixelsPerUnit);
  t.Field("pivot", &Sprite::pivot);
  t.Field("shape", &Sprite::shape);
  t.Field("color", &Sprite::color);
}

VQ_ASSET(Shader) {
  t.Field("tags", &Shader::tags);
  t.Field("properties", &Shader::properties);
}

VQ_ASSET(Material) {
  t.Field("shader", &Material::shader);
  t.Field("floats", &Material::floats);
  t.Field("colors", &Material::colors);
  t.Field("textureOffsets", &Material::textureOffsets);
}

VQ_COMPONENT(Renderer) {
  t.Field("sharedMaterial", &Renderer::sharedMaterial);
  t.Field("sortingLayerName", &Renderer::sortingLayerName);
  t.Field("sortingOrder", &Renderer::sortingOrder);
}

VQ_COMPONENT(SpriteRenderer) {
  t.Inherit<Renderer>();
  t.Field("sprite", &SpriteRenderer::sprite);
  t.Field("color", &SpriteRenderer::color);
  t.Field("flipX", &SpriteRenderer::flipX);
  t.Field("flipY", &SpriteRenderer::flipY);
}

VQ_COMPONENT(SpriteMask) {
  t.Inherit<Renderer>();
  t.Field("sprite", &SpriteMask::sprite);
  t.Field("alphaCutoff", &SpriteMask::alphaCutoff);
}

}  // namespace engine
